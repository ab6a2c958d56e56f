// The load-plugin action's file dialogs, relocation, preset files, load errors and the hosted
// plug-in's editor window: its reuse across plug-ins, its position parameters, its title and the
// show-editor parameter.

#include "audio/pluginhost/LoadAudioPluginTestSupport.h"
#include "audio/pluginhost/PluginLoaderTestSupport.h"

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugingui/editor/GenericPluginEditor.h"
#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/files/FileLoader.h"
#include "core/files/TempFolder.h"
#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "win/Dialogs.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tovik::Platform::Win::SAgentRequest;

// A preset file handler that records the paths it was given.
class CLoadPluginEditorPresetFiles : public Tovik::System::IFileLoader,
                                     public Tovik::System::IFileSaver {
public:
    // The filter pointer is stored as given, so the text must outlive the handler; the tests pass
    // string literals. The folder is moved into a member, which keeps the pointer from
    // GetDefaultFolder valid for the handler's life.
    CLoadPluginEditorPresetFiles(const char* filter, std::string folder)
        : m_filter(filter)
        , m_folder(std::move(folder)) {}
    const char* GetFileFilter() override { return m_filter; }
    const char* GetDefaultFolder() override { return m_folder.c_str(); }
    // Returning false makes the action see a failed load after the path was recorded, which is
    // what brings up the "Load Preset Error" box in the preset test.
    bool Load(const char* path) override {
        paths.push_back(path);
        return false;
    }
    bool Save(const char* path) override {
        paths.push_back(path);
        return false;
    }

    std::vector<std::string> paths;

private:
    const char* m_filter;
    std::string m_folder;
};

// The property's metadata: loaders by name, each giving what the test's function makes of the
// path; records the names asked.
class CLoadPluginEditorLoaders : public Tovik::Runtime::IClonableNamedObjectsFactory {
public:
    using Make = std::function<Objects::IDynamicPropertyValue*(const char*)>;

    class CLoader : public Objects::IDynamicPropertyValueLoader {
    public:
        // Takes its own copy of the function, so a loader keeps working if the makers map changes
        // after it was created.
        explicit CLoader(Make make)
            : m_make(std::move(make)) {}
        Objects::IDynamicPropertyValue* Load(const char* path) override { return m_make(path); }

    private:
        Make m_make;
    };

    // The name is recorded before the lookup, so names without a maker are recorded too. The
    // extension test relies on this: its makers map is empty, yet it checks which names were tried
    // and in what order.
    void* CreateObject(const char* name, const char* guid) override {
        asked.push_back(name);
        const auto found = makers.find(name);
        if (found == makers.end() || !Tovik::Core::StringUtils::AreEqual(
                                         guid, Objects::IDynamicPropertyValueLoader::InterfaceGUID))
            return nullptr;
        // The cast to the interface comes before the conversion to void*, because DestroyObject
        // casts the same void* back to that interface type. The two casts must stay paired.
        return static_cast<Objects::IDynamicPropertyValueLoader*>(new CLoader(found->second));
    }
    bool DestroyObject(void* object, const char*) override {
        delete static_cast<Objects::IDynamicPropertyValueLoader*>(object);
        return true;
    }
    Tovik::Containers::IConstValueIterator<const char*>* CreateNamesIterator() override {
        return nullptr;
    }
    IClonableNamedObjectsFactory* Clone() const override { return nullptr; }

    std::map<std::string, Make> makers;
    std::vector<std::string> asked;
};

// Adds to the base fixture the parameters, loaders and recording editors that the editor window
// tests share. A test links the action through Linked, then brings in a plug-in either through a
// file dialog (LoadVST3) or straight through the property (SetHolding, LinkHoldingVST2Gain), and
// pumps messages before it checks the window.
class LoadAudioPluginEditorTest : public LoadAudioPluginActionTest {
protected:
    LoadAudioPluginEditorTest() {
        Tovik::Testing::PluginTestProgramsFolder();
        // These ids must match the ones EditorAttributes hands to the action. The three colour
        // parameters share the stem "color", which is all the attribute names.
        for (const char* id : {"show", "hpos", "vpos", "top", "color.r", "color.g", "color.b"})
            params[id] = AddParam(id, 0.0);
        // Zero would be a real position at the screen's origin, so the two position parameters
        // start from the value that means no position.
        for (const char* id : {"hpos", "vpos"})
            params[id]->SetValue(PH::CLoadAudioPluginAction::kNoEditorPosition);
        property->m_info.AttachObjectsFactory(&loaders, false);
        // The tests compare exact numbers of requests, so nothing may be left over in the agent
        // when a test starts.
        driver.Agent().Reset();
    }
    // The window closes its editor when it goes: before the editors do.
    ~LoadAudioPluginEditorTest() override {
        // Members of this class are destroyed before those of the base, so an action left to the
        // base destructor would still hold a window on editors that no longer exist. The pointer
        // is tested because a test may end without an action.
        if (action)
            action->Unlink();
        action.reset();
    }

    // Extends the linked attributes with the ids of the parameters made in the constructor. The
    // display prefix "P: " is what the tests look for at the start of the window's title.
    static CNamedAttributes EditorAttributes() {
        CNamedAttributes attributes = LinkedAttributes();
        attributes.SetAttribute("plugin_show_editor_param_id", "show");
        attributes.SetAttribute("plugin_editor_h_position_param_id", "hpos");
        attributes.SetAttribute("plugin_editor_v_position_param_id", "vpos");
        attributes.SetAttribute("always_on_top_param_id", "top");
        attributes.SetAttribute("plugin_color_id", "color");
        attributes.SetAttribute("display_prefix", "P: ");
        return attributes;
    }

    // A value holding a new plug-in with the given editor.
    Objects::IDynamicPropertyValue* MakeValue(Tovik::Audio::Plugin::IPluginEditor* editor) {
        // The caller owns the returned value. The editor may be null, which gives a plug-in
        // without an editor of its own; otherwise it is a member of the fixture and must not be
        // deleted by anyone else.
        auto* value = new PH::CBuiltInPluginPropertyValue;
        value->InstallPlugin(new CLoadPluginEditorTestPlugin(editor), "test");
        return value;
    }
    // The value made here is deleted on return, so tests reach the plug-in afterwards through
    // HeldPlugin, which asks the property.
    void SetHolding(Tovik::Audio::Plugin::IPluginEditor* editor) {
        const std::unique_ptr<Objects::IDynamicPropertyValue> value(MakeValue(editor));
        property->SetValue(*value);
    }
    Tovik::Audio::Plugin::IAudioPlugin* HeldPlugin() const {
        // Nothing is checked for null on the way, so call this only while the property holds a
        // value with a plug-in. The static_cast is right only because the GUID asked for belongs
        // to the same interface.
        return static_cast<const PH::IAudioPluginPropertyValue*>(
                   property->GetValue().GetConstInterface(
                       PH::IAudioPluginPropertyValue::InterfaceGUID))
            ->GetPlugin()
            ->Get();
    }
    // Links the action (editor attributes) and sets the property to a value holding a copy of
    // the VST2 gain plug-in in the test's folder; the copy's path.
    std::string LinkHoldingVST2Gain() {
        // The copy lies in this test's own temporary folder, and its path is returned so that a
        // test can open the very same library file again.
        const std::string gain = folder / "Gain.dll";
        std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, gain);
        // Linking comes before the property is set, so the action is already listening when the
        // plug-in arrives.
        Linked(EditorAttributes());
        Tovik::Audio::VSTHost::CVSTPluginPropertyValue value;
        EXPECT_TRUE(value.Load(gain.c_str(), 0));
        property->SetValue(value);
        return gain;
    }
    // "Load VST3..." answered with the path; the file requests asked.
    std::vector<SAgentRequest> LoadVST3(const std::string& path) {
        // The answer has to be queued first, because the dialog is asked for during the call to
        // the action. Pumping afterwards handles the messages the load left behind. Taking the
        // requests empties the list, so consecutive calls each return just their own.
        driver.Agent().QueueFile(path);
        action->OpenVST3PluginFile();
        driver.Pump();
        return driver.Agent().TakeRequests();
    }
    Win::HWND EditorHandle() const {
        PH::CPluginEditorWindow* window = action->GetEditorWindow();
        return window ? window->GetHandle() : nullptr;
    }
    static std::string Title(Win::HWND window) {
        // The zeroed buffer gives an empty string if the call fails. Titles longer than 255
        // characters would be cut.
        char text[256] = {};
        Win::GetWindowTextA(window, text, sizeof text);
        return text;
    }
    static Win::RECT WindowRect(Win::HWND window) {
        // In screen coordinates, and all zero if the handle is not a window.
        Win::RECT rect{};
        Win::GetWindowRect(window, &rect);
        return rect;
    }

    // Must stay above noScanner, whose initializer builds a path from this folder.
    Tovik::Tests::CTempFolder folder;
    // Libraries load in this process, without asking a scanner program.
    std::optional<Tovik::Tests::CScopedEnvironment> noScanner{std::in_place, "TOVIK_PLUGIN_SCANNER",
                                                              (folder / "no-scanner").c_str()};
    CLoadPluginEditorLoaders loaders;
    // Both editors below write their open and close events here, so it is declared before them and
    // outlives them. One shared log is what lets a test check the order of events across two
    // editors.
    std::vector<std::string> log;
    CLoadPluginEditorTestEditor first{log, "first"};
    CLoadPluginEditorTestEditor second{log, "second"};
};

// No makers are registered, so each lookup fails and the action goes on to its next candidate,
// which exposes the full list of names it tries.
TEST_F(LoadAudioPluginEditorTest, TheLoaderIsNamedAfterTheFileNamesExtension) {
    Linked(EditorAttributes());
    // "Synth.VST3" asks for the lower-case extension first and then for the catch-all loader. In
    // "/my.plugins/Synth" the last dot belongs to a folder, so there is no extension, and "Synth."
    // has an empty one: neither asks for a loader.
    const struct {
        const char* path;
        std::vector<std::string> asked;
    } cases[] = {
        {"/plugins/Synth.VST3", {"vst3_file_loader", "ANY_file_loader"}},
        {"/plugins/Gain.dll", {"dll_file_loader", "ANY_file_loader"}},
        {"/my.plugins/Synth", {}},
        {"/plugins/Synth.", {}},
    };
    for (const auto& c : cases) {
        // The factory only appends, so names from the previous case have to be dropped.
        loaders.asked.clear();
        // The same VST3 command is used for the .dll path as well, which shows that the loader
        // follows the file chosen and not the menu command.
        const auto requests = LoadVST3(c.path);
        EXPECT_EQ(loaders.asked, c.asked) << c.path;
        ASSERT_EQ(requests.size(), 1u) << c.path;
        const auto& file = requests[0].file;
        EXPECT_EQ(file.title, "Open VST3 (64-bit)");
        ASSERT_EQ(file.filters.size(), 1u);
        EXPECT_EQ(file.filters[0].description, "VST3 Plug-In");
        EXPECT_EQ(file.filters[0].pattern, "*.vst3");
        EXPECT_TRUE(requests[0].owner == hostWindow || requests[0].owner == top);
    }
    // A cancelled dialog asks for no loader.
    loaders.asked.clear();
    driver.Agent().QueueFileCancel();
    action->OpenVSTPluginFile();
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file.title, "Open VST (64-bit)");
    EXPECT_EQ(requests[0].file.filters[0].pattern, "*.dll");
    EXPECT_TRUE(loaders.asked.empty());
    // Checked after the failed loads as well as the cancelled dialog, so it shows that none of
    // them put a plug-in into the property.
    EXPECT_EQ(std::string(name->GetValue()), "No Plug-in");
}

TEST_F(LoadAudioPluginEditorTest,
       ALoadedPluginReplacesTheEditorInTheSameWindowAndRemovalDeletesIt) {
    // The paths are only keys: "/a.vst3" gives the first editor, anything else the second. No file
    // is opened, so none has to exist.
    loaders.makers["vst3_file_loader"] = [this](const char* path) {
        return MakeValue(std::string(path) == "/a.vst3" ? &first : &second);
    };
    Linked(EditorAttributes());
    // Leftovers from an earlier plug-in. They differ from the reset values checked below; without
    // them those checks would pass even if the load reset nothing.
    customName->SetValue("Old");
    params["bypass"]->SetValue(1.0);
    params["color.g"]->SetValue(0.5);

    LoadVST3("/a.vst3");
    // Kept to compare with the window after the next load. The pointer stays usable through hiding
    // and showing, until the plug-in is removed.
    PH::CPluginEditorWindow* window = action->GetEditorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(window->GetEditor(), &first);
    EXPECT_EQ(params["show"]->GetValue(), 1.0);
    EXPECT_EQ(params["bypass"]->GetValue(), 0.0);
    EXPECT_EQ(params["color.g"]->GetValue(), 0.0);
    EXPECT_EQ(std::string(customName->GetValue()), "");
    EXPECT_EQ(std::string(name->GetValue()), "Pass-through");
    EXPECT_EQ(Title(EditorHandle()), "P: Pass-through");
    EXPECT_TRUE(Win::IsWindowVisible(EditorHandle()));
    // Windows keeps an owned window above its owner, so the editor does not disappear behind the
    // main window.
    EXPECT_EQ(Win::GetWindow(EditorHandle(), Win::GW_OWNER), top);

    // The same window shows the next plug-in's editor after the first editor closed.
    LoadVST3("/b.vst3");
    EXPECT_EQ(action->GetEditorWindow(), window);
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(window->GetEditor(), &second);
    // The first editor has to be closed before the second opens, since both use the same window.
    EXPECT_EQ(log, (std::vector<std::string>{"first open", "first close", "second open"}));
    EXPECT_EQ(params["show"]->GetValue(), 1.0);

    // The file the property already holds loads again: hosted values never compare equal.
    LoadVST3("/b.vst3");
    // Three entries so far, plus a close and an open of the second editor, make five. A load
    // skipped because the value looked unchanged would leave three.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(log.back(), "second open");
    EXPECT_EQ(window->GetEditor(), &second);

    // A custom name goes between the prefix and the product name.
    customName->SetValue("Lead");
    EXPECT_EQ(std::string(name->GetValue()), "Lead");
    // The name parameter shows the custom name alone, while the title joins it to the product name
    // with a slash.
    EXPECT_EQ(Title(EditorHandle()), "P: Lead / Pass-through");

    // The user hides the editor through the parameter, then shows it again.
    params["show"]->SetValue(0.0);
    // Hiding destroys the system window but keeps the object, so the same pointer can be asked
    // again after the parameter goes back to 1.
    EXPECT_FALSE(window->IsCreated());
    params["show"]->SetValue(1.0);
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(action->IsEditorRequested(), true);

    // Removing the plug-in deletes the window and forgets its position.
    params["hpos"]->SetValue(100.0);
    SetEmpty();
    // From here on the local window pointer refers to a deleted object and must not be used.
    EXPECT_EQ(action->GetEditorWindow(), nullptr);
    EXPECT_EQ(params["hpos"]->GetValue(), 9999999.0);
    EXPECT_EQ(params["vpos"]->GetValue(), 9999999.0);
    EXPECT_EQ(params["show"]->GetValue(), 0.0);
    EXPECT_EQ(std::string(name->GetValue()), "No Plug-in");
    EXPECT_EQ(log.back(), "second close");
}

TEST_F(LoadAudioPluginEditorTest, PositionParametersPlaceTheWindowAndAMoveByHandIsWrittenBack) {
    Linked(EditorAttributes());
    // Puts the owner at a known place: 200 + 600 / 2 and 150 + 400 / 2 give a centre of (500,
    // 350). The z-order flag makes the null second argument irrelevant.
    Win::SetWindowPos(top, nullptr, 200, 150, 600, 400, Win::SWP_NOZORDER);
    // Asked for before there is a plug-in; the request is kept, and the window opens once the
    // property is set.
    params["show"]->SetValue(1.0);
    SetHolding(&first);
    driver.Pump();
    const Win::HWND handle = EditorHandle();
    ASSERT_NE(handle, nullptr);

    // No position: centred over the owner.
    const auto centre = [](const Win::RECT& rect) {
        return std::pair<int, int>((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    const auto ownerCentre = centre(WindowRect(top));
    const auto editorCentre = centre(WindowRect(handle));
    EXPECT_NEAR(editorCentre.first, ownerCentre.first, 2);
    EXPECT_NEAR(editorCentre.second, ownerCentre.second, 2);

    // A real position is taken; one off the screens is brought back onto them.
    params["hpos"]->SetValue(40.4);
    params["vpos"]->SetValue(30.5);
    driver.Pump();
    EXPECT_EQ(action->GetEditorWindow()->GetPosition(), Tovik::Core::C2DPoint(40, 31));
    params["hpos"]->SetValue(-100000.0);
    driver.Pump();
    const Tovik::Core::C2DPoint kept = action->GetEditorWindow()->GetPosition();
    EXPECT_GE(kept.x, -100);
    // The window is corrected but the parameter is not: it keeps the value it was set to.
    EXPECT_EQ(params["hpos"]->GetValue(), -100000.0);

    // A position beyond the int range centres the window.
    for (const double bad : {1e12, -1e12}) {
        // Going back to an ordinary position makes each bad value a change from a real one.
        params["hpos"]->SetValue(50.0);
        params["vpos"]->SetValue(50.0);
        params["hpos"]->SetValue(bad);
        driver.Pump();
        const auto moved = centre(WindowRect(handle));
        // Only the horizontal centre is compared, as only the horizontal parameter holds the bad
        // value.
        EXPECT_NEAR(moved.first, ownerCentre.first, 2) << bad;
    }

    // Moved by hand: both parameters follow and the window stays where it was put.
    Win::SetWindowPos(handle, nullptr, 70, 80, 0, 0,
                      Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    driver.Pump();
    const Tovik::Core::C2DPoint moved = action->GetEditorWindow()->GetPosition();
    // Compared with the position the window itself reports, not with 70 and 80.
    EXPECT_EQ(params["hpos"]->GetValue(), moved.x);
    EXPECT_EQ(params["vpos"]->GetValue(), moved.y);
    EXPECT_EQ(action->GetEditorWindow()->GetPosition(), moved);

    // Closed by the user: the show-editor parameter goes to 0 inside one editor change.
    editor.calls.clear();
    // The same system command that the title bar's close button sends, so the close takes the
    // user's path and not the parameter's.
    Win::SendMessageW(handle, Win::WM_SYSCOMMAND, Win::SC_CLOSE, 0);
    driver.Pump();
    EXPECT_EQ(params["show"]->GetValue(), 0.0);
    EXPECT_EQ(editor.calls, "[]");
    EXPECT_FALSE(action->GetEditorWindow()->IsCreated());
}

// The generic editor is built when a plug-in has none of its own and the attributes name a skin.
// The test asks twice for the same plug-in to see that the first one is reused, and then links
// without a skin to see null come back.
TEST_F(LoadAudioPluginEditorTest, APluginWithoutEditorGetsTheGenericEditorOncePerPlugin) {
    CNamedAttributes attributes = EditorAttributes();
    attributes.SetAttribute("generic_editor_skin_path", "/skins/generic.xml");
    Linked(attributes);
    SetHolding(nullptr);
    Tovik::Audio::Plugin::IAudioPlugin* plugin = HeldPlugin();
    Tovik::Audio::Plugin::IPluginEditor* editor = action->GetPluginEditor(plugin);
    ASSERT_NE(action->GetGenericEditor(), nullptr);
    EXPECT_EQ(editor, &action->GetGenericEditor()->GetEditor());
    // The generic editor is tied to this one plug-in, which is why it has to go when the property
    // is emptied.
    EXPECT_EQ(action->GetGenericEditor()->GetPlugin(), plugin);
    EXPECT_EQ(std::string(action->GetGenericEditor()->GetGUI().GetSkinFile()),
              "/skins/generic.xml");
    EXPECT_EQ(action->GetPluginEditor(plugin), editor);
    // The generic editor goes with its plug-in.
    SetEmpty();
    EXPECT_EQ(action->GetGenericEditor(), nullptr);

    // Without a skin there is no editor to show.
    Linked(EditorAttributes());
    SetHolding(nullptr);
    EXPECT_EQ(action->GetPluginEditor(HeldPlugin()), nullptr);
    EXPECT_EQ(action->GetGenericEditor(), nullptr);
}

TEST_F(LoadAudioPluginEditorTest, PresetDialogsStartFromTheLastFileAndProposeTheFiltersExtension) {
    Linked(EditorAttributes());
    // The plug-in is given raw pointers to these handlers, so they are declared before it and must
    // live as long as presets are opened or saved.
    CLoadPluginEditorPresetFiles fxp("*.fxp;*.fxb", folder.Path());
    CLoadPluginEditorPresetFiles vstpreset("*.vstpreset", folder.Path());
    auto* plugin = new CLoadPluginEditorTestPlugin(nullptr);
    plugin->SetPresetFileLoader(&fxp);
    plugin->SetPresetFileSaver(&fxp);
    {
        // The local value ends with this block while the plugin pointer is used below, so the test
        // depends on the property keeping this very plug-in alive and not a duplicate of it.
        PH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(plugin, "test");
        property->SetValue(value);
    }
    folder.MakeFile("kept.fxp", "x");
    const std::string kept = folder / "kept.fxp";

    driver.Agent().QueueFile(kept);
    action->OpenPresetFile();
    driver.Agent().QueueFileCancel();
    action->SavePresetFile();
    // With the saver changed, the second save dialog must propose the new filter's extension,
    // which shows that it is worked out anew for each dialog.
    plugin->SetPresetFileSaver(&vstpreset);
    driver.Agent().QueueFileCancel();
    action->SavePresetFile();
    const auto requests = driver.Agent().TakeRequests();
    // In order: the open dialog, the box for the failed load, and the two cancelled save dialogs.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].file.title, "Open Preset File");
    // The folder reaches the dialog in its path buffer.
    EXPECT_EQ(requests[0].file.initialFile, folder.Path() + "/.");
    ASSERT_EQ(requests[0].file.filters.size(), 1u);
    EXPECT_EQ(requests[0].file.filters[0].description, "*.fxp;*.fxb");
    EXPECT_EQ(requests[0].file.filters[0].pattern, "*.fxp;*.fxb");
    // The failed load is told, naming the file, and its file is where the next dialog starts.
    EXPECT_EQ(fxp.paths, std::vector<std::string>{kept});
    ASSERT_EQ(requests[1].kind, SAgentRequest::EKind::MessageBox);
    EXPECT_EQ(requests[1].messageBox.caption, "Load Preset Error");
    EXPECT_NE(requests[1].messageBox.text.find(kept), std::string::npos);
    EXPECT_EQ(requests[2].file.title, "Save Preset File");
    // Taken from the first pattern of the filter: "*.fxp;*.fxb" gives "fxp".
    EXPECT_EQ(requests[2].file.defaultExtension, "fxp");
    EXPECT_EQ(requests[2].file.initialFile, kept);
    EXPECT_EQ(requests[3].file.defaultExtension, "vstpreset");
    // The single path is the one from the load. A cancelled dialog must not reach the saver.
    EXPECT_EQ(fxp.paths.size() + vstpreset.paths.size(), 1u);
}

// A VST2 plug-in copied from one action and pasted into a second action of the same skin loads
// there with its state, without a load-error box.
TEST_F(LoadAudioPluginEditorTest, AVSTPluginPastedIntoAnotherActionLoadsWithItsState) {
    LinkHoldingVST2Gain();
    ASSERT_TRUE(action->IsPluginLoaded());
    // 0.625 is 5/8, which a float holds exactly, so the value can pass through single-precision
    // plug-in parameters and still compare equal as a double below.
    HeldPlugin()->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.625);
    action->CopyPlugin();

    // Not deleted here: it is handed to the model's object, and the raw pointer is kept to read
    // the pasted value later.
    auto* secondProperty = new Objects::CCaptureCustomProperty;
    model.objects.AddObject("dsp.input_property4",
                            model.factory.CreateCustomPropertyObject(secondProperty, true), true);
    PH::CLoadAudioPluginActionFactory factory(&editor, &editor);
    const std::unique_ptr<PH::CLoadAudioPluginAction> other(
        dynamic_cast<PH::CLoadAudioPluginAction*>(
            factory.CreateAction(MakeAttributes({{"plugin_property_id", "dsp.input_property4"}}))));
    // Set before linking so that the reason for a failed Link appears in the text the assertion
    // prints.
    other->SetMessageLog(&model.log);
    ASSERT_TRUE(other->Link(model)) << model.LogText();
    other->PastePlugin();
    EXPECT_TRUE(other->IsPluginLoaded());
    const auto* pasted = static_cast<const Tovik::Audio::VSTHost::CVSTPluginPropertyValue*>(
        secondProperty->GetValue().GetConstInterface(
            Tovik::Audio::VSTHost::CVSTPluginPropertyValue::ClassGUID));
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted->GetPlugin(), nullptr);
    Tovik::Audio::Plugin::IAudioPlugin* plugin = pasted->GetPlugin()->Get();
    ASSERT_NE(plugin, nullptr);
    // Two separate instances, so the equal parameter below means the state was carried over and
    // not merely shared.
    EXPECT_NE(plugin, HeldPlugin());
    EXPECT_DOUBLE_EQ(plugin->GetAudioProcessor()->GetParams()->GetItem(0)->GetValue(), 0.625);
    for (const SAgentRequest& request : driver.Agent().TakeRequests())
        EXPECT_NE(request.kind, SAgentRequest::EKind::MessageBox) << request.messageBox.caption;
    other->Unlink();
}

// A hosted VST2 plug-in raises its pins beyond what the host processes, and an Init on another
// thread (where nobody can be told) refuses them: the action's timer shows one error box naming
// the plug-in, however many refusing Inits and ticks follow; after a plausible Init, the next
// refusal is shown again.
TEST_F(LoadAudioPluginEditorTest, APinRefusalAtInitIsShownOnceNamingThePlugin) {
    namespace Vst2 = Tovik::Testing::Vst2;
    const std::string gain = LinkHoldingVST2Gain();
    ASSERT_TRUE(action->IsPluginLoaded());
    ASSERT_NE(action->GetTimerCommand(), nullptr);
    Tovik::Audio::Plugin::IAudioPlugin* plugin = HeldPlugin();
    // Hides the fixture's name parameter within this test. The text is needed to build the
    // expected message.
    const std::string name = plugin->GetProductInfo()->GetName();
    auto* adapter = dynamic_cast<Tovik::Audio::VSTHost::CVSTPluginAdapter*>(plugin);
    ASSERT_NE(adapter, nullptr);
    // Opens the library file the hosted plug-in came from, so that the control function can change
    // the pins of the effect that is already running.
    PH::ModuleHandle module = PH::LoadModule(gain.c_str(), nullptr);
    const auto control =
        reinterpret_cast<Vst2::ControlProc>(PH::GetModuleProc(module, Vst2::kControlProcName));
    ASSERT_NE(control, nullptr);
    Tovik::Audio::DSP::CAudioInitSettings settings;
    settings.maxBlockSize = 64;
    settings.inputChannels = -1;
    settings.outputChannels = -1;
    // The thread is joined at once, so Init has finished before the timer command runs and the two
    // do not race. What matters is only that Init does not run on the test's own thread.
    auto initElsewhere = [&] {
        std::thread([&] { plugin->GetAudioProcessor()->Init(44100.0, settings); }).join();
    };
    // The first case is one above the limit of 64 on both sides. In the second only the outputs
    // exceed it, which shows that one side is enough for a refusal.
    const struct {
        VstInt32 inputs;
        VstInt32 outputs;
    } refusals[] = {{65, 65}, {2, 1000000}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(testing::Message() << refusal.inputs << " x " << refusal.outputs);
        control(adapter->GetEffect(), Vst2::kControlPins, refusal.inputs, refusal.outputs, nullptr);
        // Two refusing Inits with two ticks each give four chances to show a box; exactly one is
        // expected.
        for (int init = 0; init < 2; ++init) {
            initElsewhere();
            action->GetTimerCommand()->Execute();
            action->GetTimerCommand()->Execute();
        }
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, SAgentRequest::EKind::MessageBox);
        EXPECT_EQ(requests[0].messageBox.caption, "Error Processing the Plug-In");
        EXPECT_EQ(requests[0].messageBox.text,
                  name + " declares " + std::to_string(refusal.inputs) + " inputs and " +
                      std::to_string(refusal.outputs) +
                      " outputs, more than the 64 the host processes: it stays silent until it "
                      "declares fewer.");
        EXPECT_EQ(requests[0].messageBox.owner, top);

        // Two by two is within the limit. This Init shows nothing itself but lets the next case be
        // reported again; without it the second round would find no box.
        control(adapter->GetEffect(), Vst2::kControlPins, 2, 2, nullptr);
        initElsewhere();
        action->GetTimerCommand()->Execute();
        EXPECT_TRUE(driver.Agent().TakeRequests().empty());
    }
    // A refusal that a plausible Init ends before the timer asks is not shown.
    control(adapter->GetEffect(), Vst2::kControlPins, 65, 65, nullptr);
    initElsewhere();
    control(adapter->GetEffect(), Vst2::kControlPins, 2, 2, nullptr);
    // No tick ran between the two Inits, so the refusal was still waiting when this one ended it.
    initElsewhere();
    action->GetTimerCommand()->Execute();
    EXPECT_TRUE(driver.Agent().TakeRequests().empty());
    // Released last, because the control function's address is valid only while the library stays
    // loaded.
    PH::FreeModule(module);
}

TEST_F(LoadAudioPluginEditorTest, AMissingVSTPluginIsReportedAndRelocatedUntilTheFileFits) {
    const std::string gain = folder / "Gain.dll";
    std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, gain);
    // Yields a value that knows which plug-in it is but has no running instance, which is the
    // state a missing library leaves behind.
    loaders.makers["dll_file_loader"] = [](const char* path) {
        auto* value = new Tovik::Audio::VSTHost::CVSTPluginPropertyValue;
        // The plug-in's library is gone by the time the property takes it.
        value->Load(path, 0);
        value->SetPlugin(nullptr, "/gone/Gain.dll", value->GetPluginID());
        return value;
    };
    Linked(EditorAttributes());
    driver.Agent().QueueFile(gain);
    // The error box opens during the call below, so its answer must be waiting already.
    driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    action->OpenVSTPluginFile();
    EXPECT_EQ(State(), "Plug-In Missing!|1|0");
    EXPECT_EQ(params["show"]->GetValue(), 0.0);
    auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].messageBox.caption, "Error Loading Tovik Test Gain");
    EXPECT_EQ(requests[1].messageBox.text,
              "Could not load the following plug-in:\n/gone/Gain.dll\n\nPlease check that your "
              "VST plug-in is properly installed and 64-bit Intel compatible.\n\nYou may also "
              "want to verify your VST plug-ins directory in the preferences.");
    EXPECT_EQ(requests[1].messageBox.owner, top);

    // Another plug-in's library does not fit: the error box, then the dialog again.
    driver.Agent().QueueFile(TOVIK_TEST_VST2_SYNTH);
    driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    driver.Agent().QueueFile(gain);
    action->RelocateVSTPlugin();
    requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 3u);
    // The name is still known although the value has no plug-in, so the user can be told what to
    // look for.
    EXPECT_EQ(requests[0].file.title, "Locate Tovik Test Gain (64-bit)");
    EXPECT_EQ(requests[0].file.filters[0].description, "VST Plug-In (64-bit)");
    EXPECT_EQ(requests[1].messageBox.caption, "Error Relocating the Plug-In");
    EXPECT_EQ(requests[1].messageBox.text, "Could not reload \"Tovik Test Gain (64-bit)\" from "
                                           "this file.\n\nPlease select a compatible "
                                           "plug-in.");
    EXPECT_EQ(requests[2].kind, SAgentRequest::EKind::File);
    EXPECT_EQ(std::string(params["loaded"]->GetValue() ? "loaded" : "missing"), "loaded");
    EXPECT_EQ(params["error"]->GetValue(), 0.0);
}

TEST_F(LoadAudioPluginEditorTest, TheEditorFollowsTheHostWindowAndStaysHiddenWhileNotAlive) {
    Linked(EditorAttributes());
    params["show"]->SetValue(1.0);
    SetHolding(&first);
    driver.Pump();
    PH::CPluginEditorWindow* window = action->GetEditorWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsCreated());

    // The program's editor closes: the hosted editor goes with it and comes back with it.
    Win::DestroyWindow(hostWindow);
    EXPECT_FALSE(window->IsCreated());
    EXPECT_EQ(params["show"]->GetValue(), 1.0);
    // The fixture's handle is replaced because the old one was destroyed; the new window is made
    // for the same widget and parent.
    hostWindow =
        WidgetTest::CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    driver.Pump();
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(window->GetEditor(), &first);

    // While "alive" is 0 an editor opened again stays hidden; it shows when "alive" comes back.
    alive->SetValue(0.0);
    // Going through 0 and back to 1 closes the window and creates a new one while "alive" is 0.
    // Created and visible are therefore checked separately.
    params["show"]->SetValue(0.0);
    params["show"]->SetValue(1.0);
    driver.Pump();
    ASSERT_TRUE(window->IsCreated());
    EXPECT_FALSE(Win::IsWindowVisible(EditorHandle()));
    alive->SetValue(1.0);
    driver.Pump();
    EXPECT_TRUE(Win::IsWindowVisible(EditorHandle()));
}

TEST_F(LoadAudioPluginEditorTest, ALibraryTheScannerRefusedIsReportedWithTheReason) {
    // Ends the override made by the fixture, so this test alone lets the scanner program examine
    // the library.
    noScanner.reset();
    const std::string hostile = std::string(TOVIK_TEST_VST2_HOSTILE_DIR) + "/crash-entry.dll";
    loaders.makers["dll_file_loader"] = [](const char* path) {
        auto* value = new Tovik::Audio::VSTHost::CVSTPluginPropertyValue;
        // The result is ignored on purpose: the value is returned even after a failed load, so
        // that the action can report the path and the reason.
        value->Load(path, 0);
        return value;
    };
    Linked(EditorAttributes());
    driver.Agent().QueueFile(hostile);
    driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    action->OpenVSTPluginFile();
    EXPECT_EQ(State(), "Plug-In Missing!|1|0");
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& text = requests[1].messageBox.text;
    const std::string intro = "Could not load the following plug-in:\n" + hostile + "\n\n";
    const std::string outro = "verify your VST plug-ins directory in the preferences.\n\n";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the intro.
    EXPECT_EQ(text.rfind(intro, 0), 0u) << text;
    const std::size_t reason = text.find(outro);
    ASSERT_NE(reason, std::string::npos) << text;
    // Only the presence of some text after the general advice is required, not its wording. In the
    // missing-file test the message ends with that advice.
    EXPECT_GT(text.size(), reason + outro.size()) << text;
}

} // namespace
