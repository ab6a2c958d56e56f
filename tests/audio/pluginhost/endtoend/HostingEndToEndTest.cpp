// Hosting end to end: the plug-in editor over a test instance whose skin (data/pluginhost/e2e)
// hosts the VST2 test gain and the VST3 test module in two slots, driven as a user would: the
// file dialogs answered by the scripted agent, the hosted editor's own gestures, copy and paste,
// the instance's state saved and restored into a new editor, hostile libraries and the impulse
// capture. Each step the hosted-plug-in menu offers is one helper below.

#include "appengine/skin/actions/CustomActionWrapper.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/PluginGUIFactory.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/AudioPluginWrapper.h"
#include "audio/pluginhost/CapturedWave.h"
#include "audio/pluginhost/HostedTestBlock.h"
#include "audio/pluginhost/PluginLoaderTestSupport.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/capture/CapturePluginAsImpulseAction.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/MTEventProvider.h"
#include "core/files/TempFolder.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "datamodel/info/Action.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "support/FunctionCommand.h"
#include "support/StaticSettingsDouble.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The record the test modules count their "InitDll" and "ExitDll" calls in (exported by the
// link option --export-dynamic-symbol).
extern "C" __attribute__((visibility("default")))
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;

namespace HostingEndToEnd {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
namespace PH = Tovik::Audio::PluginHost;
namespace Objects = Tovik::DataModel::Objects;
namespace Vst3Test = Tovik::Testing::Vst3;
using Tovik::Platform::Win::SAgentRequest;

// The test instance: the run filter's parameters and three hosting properties, the first two
// loading VST2 libraries and VST3 modules by extension, the third the slots' mapping table.
class CHostingEndToEndFilter : public Tovik::Testing::CRunFilter {
public:
    CHostingEndToEndFilter() {
        InputPropertiesInfo().SetSize(3, false);
        Objects::CMTSharedMetadata loaders;
        loaders.AddRuntimeObjectFactory("dll_file_loader",
                                        Tovik::Audio::VSTHost::CVSTPluginPropertyLoader::ClassGUID);
        loaders.AddRuntimeObjectFactory(
            "vst3_file_loader", Tovik::Audio::VST3Host::CVST3PluginPropertyLoader::ClassGUID);
        for (int i = 0; i < 2; ++i)
            InputPropertiesInfo()[i].SetObjectsFactory(&loaders);
    }
};

std::string HostingEndToEndSkin(const char* name = "TwoSlots.xml") {
    const char* data = std::getenv("TOVIK_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/pluginhost/e2e/" + name;
}

// The control function of the VST3 test module while something holds it.
std::intptr_t HostingEndToEndVst3Command(Steinberg::int32 command, std::intptr_t value) {
    void* module = dlopen(TOVIK_TEST_VST3_GAIN_ONLY, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return -1;
    auto control =
        reinterpret_cast<Vst3Test::ControlProc>(dlsym(module, Vst3Test::kControlProcName));
    dlclose(module);
    return control != nullptr ? control(command, value, nullptr) : -1;
}

// The instance's files as the product's static settings give them: the model folder holds the
// global model, which gives the skin its "global" objects, and the user's data.
class CHostingEndToEndStatics : public Tovik::Testing::CStaticSettingsDouble {
public:
    explicit CHostingEndToEndStatics(const std::string& modelFolder) {
        paths.modelFile = modelFolder + "/model.model";
        paths.sharedModelFile = modelFolder + "/shared.model";
        paths.globalModelFile = modelFolder + "/global.model";
        paths.userDataFolder = modelFolder + "/user/";
        paths.productIdentifier = "Maker_Hosting_Test";
    }
};

// One instance of the test plug-in with its own editor, the one the product's editor maker
// makes, open on the two-slot skin in the parent.
class CHostingEndToEndEditor {
public:
    CHostingEndToEndEditor(Win::HWND parent, const std::string& modelFolder,
                           const std::string& skin = HostingEndToEndSkin())
        : statics(modelFolder)
        , gui(MadeEditor())
        , host({}, new CHostingEndToEndFilter, &gui, &statics) {
        host.Init();
        // What a host's reconnection of the editor hands it again.
        connections = host.internals->GetGUIConnections(host.params.get(), nullptr);
        gui.ChangeSkinFile(skin.c_str());
        opened = gui.Open(parent);
    }
    ~CHostingEndToEndEditor() { gui.Close(); }

    Tovik::Runtime::IDynamicObject* Object(const char* id) {
        return gui.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(id);
    }
    // The skin's load-plugin action of the id.
    PH::CLoadAudioPluginAction* Slot(const char* id) {
        Tovik::Runtime::IDynamicObject* object = Object(id);
        auto* action =
            object ? Tovik::Runtime::QueryInterface<Objects::IConstAction>(*object) : nullptr;
        auto* wrapper = dynamic_cast<const Tovik::AppEngine::CCustomActionWrapper*>(action);
        return wrapper ? dynamic_cast<PH::CLoadAudioPluginAction*>(wrapper->GetCustomAction())
                       : nullptr;
    }
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        Tovik::Runtime::IDynamicObject* object = Object(id);
        return object ? Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureParam>(*object)
                      : nullptr;
    }
    std::string String(const char* id) {
        Tovik::Runtime::IDynamicObject* object = Object(id);
        auto* text =
            object ? Tovik::Runtime::QueryInterface<Tovik::DataModel::IConstCaptureString>(*object)
                   : nullptr;
        return text ? text->GetValue() : "<none>";
    }
    // The plug-in hosted in the instance's property of the index (null: none).
    Plugin::IAudioPlugin* Hosted(int index) {
        const std::string id = "dsp.input_property" + std::to_string(index);
        Tovik::Runtime::IDynamicObject* object = Object(id.c_str());
        auto* property =
            object
                ? Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureCustomProperty>(*object)
                : nullptr;
        if (!property)
            return nullptr;
        const auto* value = static_cast<const PH::IAudioPluginPropertyValue*>(
            property->GetValue().GetConstInterface(PH::IAudioPluginPropertyValue::InterfaceGUID));
        return value && value->GetPlugin() ? value->GetPlugin()->Get() : nullptr;
    }
    double HostedValue(int slot, int param) {
        Plugin::IAudioPlugin* plugin = Hosted(slot);
        return plugin ? plugin->GetAudioProcessor()->GetParams()->GetItem(param)->GetValue() : -1;
    }
    std::string State() {
        Plugin::CPluginStateDocument state;
        if (!host.internals->Serialize(state))
            return "";
        char* text = nullptr;
        state.ToString(text);
        const std::unique_ptr<char[]> owned(text);
        return text ? text : "";
    }
    // The host's restore: the instance brackets it for its editor.
    bool Restore(const std::string& text) {
        Plugin::CPluginStateDocument state;
        return state.Parse(text.c_str()) && host.internals->DeSerialize(state);
    }

    CHostingEndToEndStatics statics;
    // Owned by the instance.
    Plugin::CAudioPluginSkinGUI& gui;
    Tovik::Testing::CPluginTestHost host;
    Plugin::CGUIConnections connections;
    bool opened = false;

private:
    static Plugin::CAudioPluginSkinGUI& MadeEditor() {
        auto* editor = dynamic_cast<Plugin::CAudioPluginSkinGUI*>(Plugin::CreatePluginGUI());
        if (editor == nullptr)
            std::abort();
        return *editor;
    }
};

class HostingEndToEndTest : public Tovik::Testing::CPluginLoaderFixture {
protected:
    HostingEndToEndTest() {
        // The default VST2 folder is the first of its candidates that exists when asked.
        std::filesystem::create_directories(Tovik::Testing::PluginTestProgramsFolder() /
                                            "VstPlugins");
        driver.Agent().Reset();
        // The preferences name the default VST2 folder as the one search folder.
        folder.MakeFile("model/global.model", std::string("<MODEL id='global'><EXPOSED_OBJECTS "
                                                          "object_ids='vst_plugins_paths'/><STRING "
                                                          "id='vst_plugins_paths' default='") +
                                                  Tovik::Audio::VSTHost::GetDefaultVST2Folder() +
                                                  "'/></MODEL>");
        editor = std::make_unique<CHostingEndToEndEditor>(owner, folder / "model");
    }
    ~HostingEndToEndTest() override {
        editor.reset();
        driver.Pump();
    }

    // The hosted-plug-in menu's entries, one helper each: the user opens the slot's menu and
    // chooses the entry by its caption (what the entry opens is answered before).
    void ChooseFromMenu(PH::CLoadAudioPluginAction& slot, const std::string& caption) {
        driver.Agent().QueueMenuLabel(caption);
        slot.Execute();
        driver.Pump();
        EXPECT_EQ(driver.Agent().UnusedAnswers(), 0u) << "no entry or no question: " << caption;
    }
    void MenuLoadVST(PH::CLoadAudioPluginAction& slot, const std::string& path) {
        driver.Agent().QueueFile(path);
        ChooseFromMenu(slot, "Load VST...");
    }
    void MenuLoadVST3(PH::CLoadAudioPluginAction& slot, const std::string& path) {
        driver.Agent().QueueFile(path);
        ChooseFromMenu(slot, "Load VST3...");
    }
    void MenuCopy(PH::CLoadAudioPluginAction& slot) { ChooseFromMenu(slot, "Copy"); }
    void MenuPasteWithMap(PH::CLoadAudioPluginAction& slot) {
        ChooseFromMenu(slot, "Paste with Map");
    }
    void MenuOversampling(PH::CLoadAudioPluginAction& slot, double ratio) {
        Tovik::Runtime::IDynamicObject* object = editor->Object("dsp.sample_rate");
        ASSERT_NE(object, nullptr);
        auto* rate = Tovik::Runtime::QueryInterface<Tovik::DataModel::IConstCaptureParam>(*object);
        ASSERT_NE(rate, nullptr);
        char caption[64];
        if (ratio == 1.0)
            std::snprintf(caption, sizeof caption, "None (%.0f Hz)", rate->GetValue());
        else
            std::snprintf(caption, sizeof caption, "%.0fx (%.0f Hz)", ratio,
                          rate->GetValue() * ratio);
        ChooseFromMenu(slot, caption);
    }
    void MenuToggleSuspendOnSilence(PH::CLoadAudioPluginAction& slot) {
        ChooseFromMenu(slot, "Suspend On Silence");
    }
    void MenuToggleLearn(PH::CLoadAudioPluginAction& slot) {
        ChooseFromMenu(slot, slot.IsLearnMode() ? "Learn Mode (On)" : "Learn Mode (Off)");
    }
    // The editor entry: "More Info" for a plug-in that did not load, else "Show Editor" or
    // "Hide Editor".
    void MenuToggleEditor(PH::CLoadAudioPluginAction& slot) {
        const char* caption = !slot.IsPluginLoaded()     ? "More Info"
                              : slot.IsEditorRequested() ? "Hide Editor"
                                                         : "Show Editor";
        ChooseFromMenu(slot, caption);
    }

    // Both slots loaded through their dialogs, the gain library copied into the test's folder.
    void LoadBothSlots() {
        gainPath = folder / "Gain.dll";
        std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, gainPath);
        ASSERT_TRUE(editor->opened);
        ASSERT_EQ(TakeBoxes(), std::vector<std::string>());
        slotA = editor->Slot("slotA");
        slotB = editor->Slot("slotB");
        ASSERT_TRUE(slotA && slotB);
        MenuLoadVST(*slotA, gainPath);
        MenuLoadVST3(*slotB, TOVIK_TEST_VST3_GAIN_ONLY);
    }
    // Blocks of the hosted plug-in run on a test audio thread, as the instance's processing
    // would run them: the parameter changes made since reach the plug-in's own state.
    static void RunAudioBlocks(Plugin::IAudioPlugin& plugin, int blocks) {
        std::thread audio([&] {
            const Tovik::System::CMTEventProvider::CNeverWaitScope audioThread;
            Tovik::Testing::CVstTestBlock block(2, 2, 64);
            for (int i = 0; i < blocks; ++i)
                plugin.GetAudioProcessor()->Process(block.data);
        });
        audio.join();
    }
    // The control function of the VST2 test library that slot A holds, bound to slot A's effect;
    // empty when the slot holds none. The slot keeps the library loaded.
    std::function<VstIntPtr(VstInt32 command, VstInt32 index, VstIntPtr value)> SlotAVst2Control() {
        Plugin::IAudioPlugin* vst2 = editor->Hosted(0);
        auto* wrapper = dynamic_cast<PH::CAudioPluginWrapper*>(vst2);
        auto* adapter = dynamic_cast<Tovik::Audio::VSTHost::CVSTPluginAdapter*>(
            wrapper ? &wrapper->GetInnerPlugin() : vst2);
        void* gain = adapter ? dlopen(gainPath.c_str(), RTLD_NOW | RTLD_NOLOAD) : nullptr;
        if (gain == nullptr)
            return {};
        auto control = reinterpret_cast<Tovik::Testing::Vst2::ControlProc>(
            dlsym(gain, Tovik::Testing::Vst2::kControlProcName));
        dlclose(gain);
        if (control == nullptr)
            return {};
        return [control, effect = adapter->GetEffect()](VstInt32 command, VstInt32 index,
                                                        VstIntPtr value) {
            return control(effect, command, index, value, nullptr);
        };
    }
    // Lets queued posts and the actions' timers run.
    void Settle() {
        for (int i = 0; i < 5; ++i) {
            driver.AdvanceTime(100);
            driver.Pump();
        }
    }
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> boxes;
        for (const SAgentRequest& request : driver.Agent().TakeRequests())
            if (request.kind == SAgentRequest::EKind::MessageBox)
                boxes.push_back(request.messageBox.caption + ": " + request.messageBox.text);
        return boxes;
    }

    // Libraries load in this process, without asking a scanner program.
    std::optional<Tovik::Tests::CScopedEnvironment> noScanner{std::in_place, "TOVIK_PLUGIN_SCANNER",
                                                              (folder / "no-scanner").c_str()};
    std::unique_ptr<CHostingEndToEndEditor> editor;
    PH::CLoadAudioPluginAction* slotA = nullptr;
    PH::CLoadAudioPluginAction* slotB = nullptr;
    std::string gainPath;
};

TEST_F(HostingEndToEndTest, BothSlotsLoadThroughTheirDialogsAndShowTheirEditors) {
    LoadBothSlots();
    // Each slot's menu, then the file dialog its entry opened.
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, SAgentRequest::EKind::Menu);
    EXPECT_EQ(requests[1].file.title, "Open VST (64-bit)");
    EXPECT_EQ(requests[2].kind, SAgentRequest::EKind::Menu);
    EXPECT_EQ(requests[3].file.title, "Open VST3 (64-bit)");
    EXPECT_EQ(editor->String("nameA"), "Tovik Test Gain");
    EXPECT_NE(editor->String("nameB"), "No Plug-in");
    EXPECT_EQ(editor->Param("loadedA")->GetValue(), 1.0);
    EXPECT_EQ(editor->Param("loadedB")->GetValue(), 1.0);
    EXPECT_EQ(editor->Param("errorB")->GetValue(), 0.0);
    // A hosting action of the skin follows the slot.
    EXPECT_EQ(editor->String("namesB").rfind("Gain", 0), 0u) << editor->String("namesB");

    // Each editor window is shown, and the VST3 view's own resize reaches its window.
    EXPECT_EQ(editor->Param("showB")->GetValue(), 1.0);
    ASSERT_NE(slotB->GetEditorWindow(), nullptr);
    const Win::HWND window = slotB->GetEditorWindow()->GetHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(window));
    EXPECT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlViewResize, (500 << 16) | 200),
              Steinberg::kResultOk);
    driver.Pump();
    Win::RECT client{};
    Win::GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 500);
    EXPECT_EQ(client.bottom - client.top, 200);
    EXPECT_TRUE(TakeBoxes().empty());
}

// A parameter of the VST3 plug-in learnt from its own editor, the control following the editor's
// gestures; the slot copied and pasted with its map into the other, which gives the copy's
// parameter the next free control; the instance's state restored into a new editor with both
// plug-ins, their values and the assignments.
TEST_F(HostingEndToEndTest, LearntAssignmentsFollowCopyPasteAndASavedState) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    ASSERT_TRUE(slotB->IsEditorRequested()) << "a loaded plug-in shows its editor";
    MenuToggleLearn(*slotB);
    ASSERT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlViewEdit, 750), 1);
    Settle();
    EXPECT_EQ(editor->String("k0Name"), "Gain");
    EXPECT_NEAR(editor->Param("k0")->GetValue(), 0.75, 1e-9);
    ASSERT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlViewEdit, 250), 1);
    Settle();
    EXPECT_NEAR(editor->Param("k0")->GetValue(), 0.25, 1e-9);
    EXPECT_EQ(editor->String("k1Name"), "") << "a second touch is no second assignment";
    MenuToggleLearn(*slotB);

    // Slot A's options and own value; the edits reach the VST3 plug-in's state through the
    // audio thread.
    MenuOversampling(*slotA, 2.0);
    MenuToggleSuspendOnSilence(*slotA);
    Plugin::IAudioPlugin* gain = editor->Hosted(0);
    ASSERT_NE(gain, nullptr);
    gain->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.625);
    RunAudioBlocks(*editor->Hosted(1), 4);
    const std::string saved = editor->State();

    // The VST3 plug-in pasted over slot A with its map.
    MenuCopy(*slotB);
    MenuPasteWithMap(*slotA);
    Settle();
    EXPECT_EQ(editor->String("nameA"), editor->String("nameB"));
    EXPECT_NE(editor->Hosted(0), editor->Hosted(1));
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), editor->HostedValue(1, 0));
    EXPECT_EQ(editor->String("k0Name"), "Gain");
    EXPECT_EQ(editor->String("k1Name"), "Gain");
    EXPECT_EQ(slotA->GetParameterMapping()->GetMappedParameterCount(), 1u);
    EXPECT_TRUE(TakeBoxes().empty());

    // The state from before the paste, restored into another editor of another instance.
    CHostingEndToEndEditor restored(owner, folder / "model");
    ASSERT_TRUE(restored.opened);
    ASSERT_TRUE(restored.Restore(saved));
    Settle();
    EXPECT_EQ(restored.String("nameA"), "Tovik Test Gain");
    EXPECT_EQ(restored.String("nameB"), editor->String("nameB"));
    EXPECT_DOUBLE_EQ(restored.HostedValue(0, 0), 0.625);
    EXPECT_DOUBLE_EQ(restored.HostedValue(1, 0), editor->HostedValue(1, 0));
    EXPECT_EQ(restored.String("k0Name"), "Gain");
    EXPECT_EQ(restored.String("k1Name"), "");
    const std::string again = restored.State();
    const std::size_t slotAState = again.find("<obj0 ");
    ASSERT_NE(slotAState, std::string::npos) << again;
    const std::string options = again.substr(slotAState, again.find("<obj1 ") - slotAState);
    EXPECT_NE(options.find("oversamplingRatio=\"2\""), std::string::npos) << options;
    EXPECT_NE(options.find("infiniteTail=\"1\""), std::string::npos) << options;
    // The restored assignment follows the restored plug-in's editor.
    PH::CLoadAudioPluginAction* restoredB = restored.Slot("slotB");
    ASSERT_NE(restoredB, nullptr);
    ASSERT_FALSE(restoredB->IsEditorRequested());
    MenuToggleEditor(*restoredB);
    ASSERT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlViewEdit, 500), 1);
    Settle();
    EXPECT_NEAR(restored.Param("k0")->GetValue(), 0.5, 1e-9);
    EXPECT_NEAR(editor->Param("k0")->GetValue(), 0.25, 1e-9) << "the first instance's is apart";
    EXPECT_TRUE(TakeBoxes().empty());
}

// A program chosen from the slot's Presets menu, and a preset file loaded with "Load Preset...",
// are each one undo step of the instance: Undo brings back the program and values from before the
// choice, Redo the choice, whatever the choice does to the plug-in's own state.
TEST_F(HostingEndToEndTest, AProgramOrPresetFileChoiceIsOneUndoStep) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    ASSERT_NE(editor->gui.GetUndoAction(), nullptr);
    const auto history = [this](bool undo) {
        (undo ? editor->gui.GetUndoAction() : editor->gui.GetRedoAction())->Execute();
        Settle();
    };
    ASSERT_DOUBLE_EQ(editor->HostedValue(0, 0), 0.5) << "the \"Unity\" program";
    ChooseFromMenu(*slotA, "Quiet");
    Settle();
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), 0.25);
    history(true);
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), 0.5);
    history(false);
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), 0.25);

    // A preset file of the "Loud" program's values, loaded over the "Unity" program.
    const std::string preset = folder / "Loud.fxp";
    ChooseFromMenu(*slotA, "Loud");
    driver.Agent().QueueFile(preset);
    ChooseFromMenu(*slotA, "Save Preset As...");
    ChooseFromMenu(*slotA, "Unity");
    Settle();
    ASSERT_DOUBLE_EQ(editor->HostedValue(0, 0), 0.5);
    driver.Agent().QueueFile(preset);
    ChooseFromMenu(*slotA, "Load Preset...");
    Settle();
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), 1.0);
    history(true);
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), 0.5);
    history(false);
    EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), 1.0);

    // A VST3 program whose choice leaves the plug-in's own state as it was (the test module keeps
    // its program out of it) is a step too.
    const auto program = [this] {
        Plugin::IAudioPluginParams* params = editor->Hosted(1)->GetAudioProcessor()->GetParams();
        for (int i = 0; i < params->GetCount(); ++i)
            if (std::string(params->GetItem(i)->GetInfo().GetName()) == "Program")
                return params->GetItem(i)->GetValue();
        return -1.0;
    };
    const double before = program();
    ChooseFromMenu(*slotB, "Loud");
    Settle();
    const double loud = program();
    ASSERT_NE(loud, before);
    history(true);
    EXPECT_DOUBLE_EQ(program(), before);
    history(false);
    EXPECT_DOUBLE_EQ(program(), loud);
    EXPECT_TRUE(TakeBoxes().empty());
}

// The instance's state restored with the editor open is where Undo stops: a program chosen after
// it, undone, gives the restored slots and program back (not the state from before the restore,
// nor empty slots), and redone, the choice. So too when slot A's plug-in refuses its record (the
// slot's plug-in is made again, from its defaults, the record kept in its place): Undo never
// empties the slots nor gives the state from before the restore.
TEST_F(HostingEndToEndTest, UndoAfterARestoreStopsAtTheRestoredState) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    const auto history = [this](bool undo) {
        (undo ? editor->gui.GetUndoAction() : editor->gui.GetRedoAction())->Execute();
        Settle();
    };
    ChooseFromMenu(*slotA, "Quiet");
    const std::string saved = editor->State();
    const std::string id = "uniqueID=\"" + std::to_string(Tovik::Testing::Vst2::kGainId) + "\"";
    std::string refused = saved;
    ASSERT_NE(refused.find(id), std::string::npos) << refused;
    refused.replace(refused.find(id), id.size(), "uniqueID=\"12345\"");
    const struct {
        const char* what;
        const std::string& state;
        double restored;
        const char* chosen;
        double chosenValue;
        double undone;
    } restores[] = {{"a restore", saved, 0.25, "Unity", 0.5, 0.25},
                    // Undone, the record kept in place is refused again: the plug-in keeps the
                    // program chosen, not the one from before the restore.
                    {"a restore slot A refuses", refused, 0.5, "Quiet", 0.25, 0.25}};
    for (const auto& restore : restores) {
        SCOPED_TRACE(restore.what);
        ChooseFromMenu(*slotA, "Loud");
        Settle();
        ASSERT_DOUBLE_EQ(editor->HostedValue(0, 0), 1.0);
        ASSERT_TRUE(editor->Restore(restore.state));
        // The refusal is told.
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
        Settle();
        driver.Agent().Reset();
        ASSERT_DOUBLE_EQ(editor->HostedValue(0, 0), restore.restored);
        slotA = editor->Slot("slotA");
        ASSERT_NE(slotA, nullptr);
        ChooseFromMenu(*slotA, restore.chosen);
        Settle();
        ASSERT_DOUBLE_EQ(editor->HostedValue(0, 0), restore.chosenValue);

        history(true);
        EXPECT_EQ(editor->String("nameA"), "Tovik Test Gain");
        EXPECT_EQ(editor->Param("loadedB")->GetValue(), 1.0);
        EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), restore.undone);
        history(false);
        EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), restore.chosenValue);
        EXPECT_EQ(editor->Param("loadedB")->GetValue(), 1.0);
    }
}

// "Save Preset As..." that writes nothing (into a folder that is not there, or of a VST3 plug-in
// that keeps no state anywhere) and "Load Preset..." of a file that is no preset are each told in
// a box naming the file and the reason; the plug-ins keep their state. (Sound saves and loads,
// told nothing, are the other tests'.)
TEST_F(HostingEndToEndTest, APresetFileNotSavedOrNotLoadedIsToldWithTheFileAndTheReason) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    folder.MakeFile("Notes.fxp", "not a preset");
    folder.MakeFile("Notes.vstpreset", "not a preset either");
    struct SStateless {
        explicit SStateless(bool on)
            : on(on) {
            if (on)
                Set(Steinberg::kNotImplemented);
        }
        ~SStateless() {
            if (on)
                Set(Steinberg::kResultOk);
        }
        static void Set(std::intptr_t answer) {
            HostingEndToEndVst3Command(Vst3Test::kControlComponentState, answer);
            HostingEndToEndVst3Command(Vst3Test::kControlControllerState, answer);
        }
        const bool on;
    };
    const std::string missing = folder / "missing/Gain.fxp";
    const std::string stateless = folder / "Stateless.vstpreset";
    const std::string notesFxp = folder / "Notes.fxp";
    const std::string notesVst3 = folder / "Notes.vstpreset";
    const std::string noPreset =
        "The file is no preset of this plug-in, or the plug-in refused it.";
    const struct {
        const char* what;
        int slot;
        bool stateless;
        const char* entry;
        std::string file;
        std::string box;
    } cases[] = {
        {"a save into a folder that is not there", 0, false, "Save Preset As...", missing,
         "Save Preset Error: Could not save the preset file\n" + missing +
             "\n\nIts folder does not exist."},
        {"a save of a VST3 plug-in keeping no state", 1, true, "Save Preset As...", stateless,
         "Save Preset Error: Could not save the preset file\n" + stateless +
             "\n\nThe plug-in did not give a state to save."},
        {"a VST2 load of a file that is no preset", 0, false, "Load Preset...", notesFxp,
         "Load Preset Error: Could not load the preset file\n" + notesFxp + "\n\n" + noPreset},
        {"a VST3 load of a file that is no preset", 1, false, "Load Preset...", notesVst3,
         "Load Preset Error: Could not load the preset file\n" + notesVst3 + "\n\n" + noPreset},
    };
    const double gainA = editor->HostedValue(0, 0);
    const double gainB = editor->HostedValue(1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SStateless state(c.stateless);
        driver.Agent().QueueFile(c.file);
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
        ChooseFromMenu(c.slot == 0 ? *slotA : *slotB, c.entry);
        Settle();
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(std::filesystem::exists(c.file), std::string(c.entry) == "Load Preset...");
        EXPECT_DOUBLE_EQ(editor->HostedValue(0, 0), gainA);
        EXPECT_DOUBLE_EQ(editor->HostedValue(1, 0), gainB);
    }
}

// A VST3 plug-in whose component keeps no state of its own (the interface's base component's
// answer) and whose controller keeps it all: an edit in its editor is saved with the instance
// without a box and comes back restored into another editor, and "Save Preset As..." writes a
// file that "Load Preset..." takes.
TEST_F(HostingEndToEndTest, AVST3PluginWhoseControllerKeepsItsStateIsSavedWhole) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    struct SComponentState {
        SComponentState() {
            HostingEndToEndVst3Command(Vst3Test::kControlComponentState,
                                       Steinberg::kNotImplemented);
        }
        ~SComponentState() {
            HostingEndToEndVst3Command(Vst3Test::kControlComponentState, Steinberg::kResultOk);
        }
    } componentless;
    // 0.75 of the range from -60 dB to +12 dB.
    const double kEditedDb = -6.0;
    ASSERT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlViewEdit, 750), 1);
    Settle();
    ASSERT_NEAR(editor->HostedValue(1, 0), kEditedDb, 1e-9);
    const std::string preset = folder / "Gain.vstpreset";
    driver.Agent().QueueFile(preset);
    ChooseFromMenu(*slotB, "Save Preset As...");
    EXPECT_TRUE(std::filesystem::exists(preset));
    const std::string saved = editor->State();
    Settle();
    EXPECT_TRUE(TakeBoxes().empty());

    CHostingEndToEndEditor restored(owner, folder / "model");
    ASSERT_TRUE(restored.opened);
    ASSERT_TRUE(restored.Restore(saved));
    Settle();
    EXPECT_NEAR(restored.HostedValue(1, 0), kEditedDb, 1e-9);
    editor->Hosted(1)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(-30.0);
    Settle();
    ASSERT_NEAR(editor->HostedValue(1, 0), -30.0, 1e-9);
    driver.Agent().QueueFile(preset);
    ChooseFromMenu(*slotB, "Load Preset...");
    Settle();
    EXPECT_NEAR(editor->HostedValue(1, 0), kEditedDb, 1e-9);
    EXPECT_TRUE(TakeBoxes().empty());
}

// A VST3 slot restored by a host from a thread of its own (a worker that serves no window and
// ends later) is edited by the user afterwards: the edit shows in its value and reaches its
// controller, as after a restore on the window's thread. The hosted plug-in's update thread is
// the editor's, however it was loaded.
TEST_F(HostingEndToEndTest, AVST3SlotRestoredFromAHostThreadTakesTheUsersEdits) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    // 0.75 of the range from -60 dB to +12 dB.
    const double kEditedDb = -6.0;
    ASSERT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlViewEdit, 750), 1);
    Settle();
    ASSERT_NEAR(editor->HostedValue(1, 0), kEditedDb, 1e-9);
    const std::string saved = editor->State();
    for (const bool hostThread : {false, true}) {
        SCOPED_TRACE(hostThread);
        CHostingEndToEndEditor restored(owner, folder / "model");
        ASSERT_TRUE(restored.opened);
        std::atomic<bool> read{false};
        std::atomic<bool> restoredThere{false};
        std::atomic<bool> workerEnds{false};
        std::thread worker;
        if (hostThread) {
            worker = std::thread([&] {
                read.store(restored.Restore(saved));
                restoredThere.store(true);
                while (!workerEnds.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Ending, it lets go of what the window system holds for it: the update
                // thread's window the plug-in made here moved to the editor's thread, and its
                // old one is closed by its last messages.
                Win::MSG message{};
                while (Win::PeekMessageW(&message, nullptr, 0, 0, Win::PM_REMOVE))
                    Win::DispatchMessageW(&message);
            });
            while (!restoredThere.load())
                driver.Pump();
        } else {
            read.store(restored.Restore(saved));
        }
        EXPECT_TRUE(read.load());
        Settle();
        EXPECT_NEAR(restored.HostedValue(1, 0), kEditedDb, 1e-9);
        restored.Hosted(1)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(-30.0);
        Settle();
        EXPECT_NEAR(restored.HostedValue(1, 0), -30.0, 1e-9);
        workerEnds.store(true);
        if (worker.joinable())
            worker.join();
    }
    EXPECT_TRUE(TakeBoxes().empty());
}

// A host that lets the editor go from a thread of its own (its shutdown) while the view is open,
// both slots loaded with their editors shown, learn mode on and a host thread saving meanwhile:
// the teardown runs on the window's thread while the host waits, nothing hangs, and the hosted
// editors' windows go with it there (ThreadSanitizer: no report).
TEST_F(HostingEndToEndTest, AShutdownFromAHostThreadWithTheViewOpen) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    MenuToggleLearn(*slotB);
    ASSERT_NE(slotB->GetEditorWindow(), nullptr);
    std::atomic<bool> done{false};
    std::thread host([&] {
        EXPECT_FALSE(editor->State().empty());
        editor->host.internals->Shutdown();
        done.store(true);
    });
    while (!done.load()) {
        driver.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host.join();
    Settle();
    EXPECT_EQ(editor->gui.GetWindowHandle(), nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
}

// A plug-in copied (or cut) and pasted, into its own slot or the other, then the instance
// closed as the host closes its project: the pasted value, connected to the skin's global objects
// (the global model names the VST2 search folders), lets them go without reading what the
// model's unload freed (AddressSanitizer).
TEST_F(HostingEndToEndTest, AnInstanceClosesCleanlyAfterAPasteOfEitherKind) {
    gainPath = folder / "Gain.dll";
    std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, gainPath);
    const struct {
        const char* from;
        const char* take;
        const char* to;
        const char* paste;
    } runs[] = {
        {"slotA", "Copy", "slotA", "Paste"},
        {"slotA", "Cut", "slotB", "Paste with Map"},
        {"slotB", "Copy", "slotA", "Paste with Map"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.from) + " " + run.take + ", " + run.to + " " + run.paste);
        editor = std::make_unique<CHostingEndToEndEditor>(owner, folder / "model");
        ASSERT_TRUE(editor->opened);
        slotA = editor->Slot("slotA");
        slotB = editor->Slot("slotB");
        ASSERT_TRUE(slotA && slotB);
        MenuLoadVST(*slotA, gainPath);
        MenuLoadVST3(*slotB, TOVIK_TEST_VST3_GAIN_ONLY);
        PH::CLoadAudioPluginAction& from = *editor->Slot(run.from);
        // A map on the clipboard, for "Paste with Map".
        ASSERT_TRUE(from.MapParameter(0));
        const bool fromA = std::string(run.from) == "slotA";
        const std::string name = editor->String(fromA ? "nameA" : "nameB");
        ChooseFromMenu(from, run.take);
        const bool toA = std::string(run.to) == "slotA";
        ChooseFromMenu(*editor->Slot(run.to), run.paste);
        Settle();
        EXPECT_NE(editor->Hosted(toA ? 0 : 1), nullptr);
        EXPECT_EQ(editor->String(toA ? "nameA" : "nameB"), name);
        EXPECT_TRUE(TakeBoxes().empty());
        driver.Agent().Reset();
        editor.reset();
        driver.Pump();
    }
}

// A VST2 plug-in whose own thread reports gestures of a parameter without pause, in learn mode
// with every control taken, so that each delivery is a failed attempt: the GUI thread's pumps
// return while it floods (the driver fails a pump that keeps finding messages), and when it stops
// the failure is told in the message and no assignment changed.
TEST_F(HostingEndToEndTest, AFloodingPluginThreadNeverHoldsTheGUIThread) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    ASSERT_TRUE(slotB->MapParameter(0));
    ASSERT_TRUE(slotA->MapParameter(1));
    MenuToggleLearn(*slotA);
    ASSERT_TRUE(slotA->IsLearnMode());
    const auto control = SlotAVst2Control();
    ASSERT_TRUE(control);
    const auto flood = [&](VstIntPtr value) {
        return control(Tovik::Testing::Vst2::kControlFloodGestures, 0, value);
    };
    const std::string k0 = editor->String("k0Name");
    const std::string k1 = editor->String("k1Name");
    ASSERT_EQ(flood(1), 1);
    for (int tick = 0; tick < 5; ++tick) {
        // Some gestures since the last pump, however slow this machine is.
        const VstIntPtr since = flood(2);
        while (flood(2) < since + 10)
            std::this_thread::yield();
        driver.Pump();
        driver.AdvanceTime(PH::CLoadAudioPluginAction::kTimerPeriodMs);
        driver.Pump();
    }
    EXPECT_GT(flood(0), 50);
    Settle();
    EXPECT_EQ(editor->String("message"), "Mapping failed: no control available.");
    EXPECT_EQ(editor->String("k0Name"), k0);
    EXPECT_EQ(editor->String("k1Name"), k1);
    EXPECT_EQ(slotA->GetParameterMapping()->GetMappedParameterCount(), 1u);
    EXPECT_TRUE(TakeBoxes().empty());
}

// A plug-in that ships no global model (the wah ships none): the hosting actions still find
// "global", the editor's named-objects factory, so the skin loads without an error and its
// slots load plug-ins.
TEST_F(HostingEndToEndTest, ASkinWithHostingActionsLoadsWithoutAGlobalModel) {
    editor.reset();
    const std::filesystem::path bare = folder / "bare-model";
    std::filesystem::create_directories(bare);
    editor = std::make_unique<CHostingEndToEndEditor>(owner, bare.string());
    ASSERT_TRUE(editor->opened);
    EXPECT_NE(editor->Object("global"), nullptr);
    LoadBothSlots();
    EXPECT_NE(editor->Hosted(0), nullptr);
    EXPECT_NE(editor->Hosted(1), nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
}

// The impulse response of the VST3 slot's plug-in, written into the user's documents.
TEST_F(HostingEndToEndTest, TheVST3SlotIsCapturedAsAnImpulseResponse) {
    const Tovik::Tests::CScopedEnvironment home("HOME", folder.Path().c_str());
    const Tovik::Tests::CScopedEnvironment documents("XDG_DOCUMENTS_DIR",
                                                     (folder / "Documents").c_str());
    LoadBothSlots();
    const int number = PH::CCapturePluginAsImpulseAction::GetCaptureCounter();
    slotB->GetCaptureAction().Execute();
    const std::filesystem::path capture =
        folder / ("Documents/IRCapture" + std::to_string(number) + ".wav");
    const std::optional<Tovik::Testing::SWave> wave = Tovik::Testing::ReadWave(capture.string());
    ASSERT_TRUE(wave);
    ASSERT_GT(wave->channels, 0);
    ASSERT_GE(wave->Frames(), 1);
    // The gain module at its default level (0 dB): the impulse itself, and silence after it.
    const double level =
        std::pow(10.0, (Vst3Test::kGainMinDb + Vst3Test::kGainRangeDb * 60.0 / 72.0) / 20.0);
    for (int channel = 0; channel < wave->channels; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_NEAR(wave->samples[std::size_t(channel)], level, 1e-5);
        for (std::int64_t i = 1; i < wave->Frames(); ++i)
            ASSERT_NEAR(wave->samples[std::size_t(i * wave->channels + channel)], 0.0, 1e-6) << i;
    }
    EXPECT_TRUE(TakeBoxes().empty());
}

// A library moved into a sub-folder of the search folders is found again when the state that
// named it is restored.
TEST_F(HostingEndToEndTest, AMovedLibraryIsFoundAgainBelowTheSearchFolders) {
    ASSERT_TRUE(editor->opened);
    const std::filesystem::path searched = Tovik::Audio::VSTHost::GetDefaultVST2Folder();
    ASSERT_FALSE(searched.empty());
    const std::filesystem::path original = searched / "EndToEndGain.dll";
    const std::filesystem::path moved = searched / "Moved" / "EndToEndGain.dll";
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::remove(moved);
    std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, original,
                               std::filesystem::copy_options::overwrite_existing);
    slotA = editor->Slot("slotA");
    ASSERT_NE(slotA, nullptr);
    MenuLoadVST(*slotA, original);
    ASSERT_NE(editor->Hosted(0), nullptr);
    editor->Hosted(0)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.375);
    const std::string saved = editor->State();
    EXPECT_NE(saved.find("path=\"EndToEndGain\""), std::string::npos) << saved;
    std::filesystem::rename(original, moved);

    CHostingEndToEndEditor restored(owner, folder / "model");
    ASSERT_TRUE(restored.opened);
    ASSERT_TRUE(restored.Restore(saved));
    Settle();
    EXPECT_EQ(restored.String("nameA"), "Tovik Test Gain");
    EXPECT_EQ(restored.Param("errorA")->GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(restored.HostedValue(0, 0), 0.375);
    for (const std::string& box : TakeBoxes())
        ADD_FAILURE() << box;
    std::filesystem::remove_all(moved.parent_path());
}

// A library that the scanner refuses, named by a restored state, is reported with the reason;
// its slot keeps the stored state, which the next save writes again.
TEST_F(HostingEndToEndTest, AHostileLibraryIsRefusedWithItsReasonAndItsSlotKeepsItsState) {
    const std::string library = folder / "Plugins/Gain.dll";
    std::filesystem::create_directories(folder / "Plugins");
    std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, library);
    LoadBothSlots();
    MenuLoadVST(*slotA, library);
    editor->Hosted(0)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.375);
    const std::string saved = editor->State();
    driver.Agent().TakeRequests();
    // The library is replaced by one that crashes when loaded; the scanner program finds out.
    // (A new file: the loaded library's pages stay those of the old one.)
    std::filesystem::remove(library);
    std::filesystem::copy_file(std::string(TOVIK_TEST_VST2_HOSTILE_DIR) + "/crash-entry.dll",
                               library);
    noScanner.reset();

    CHostingEndToEndEditor restored(owner, folder / "model");
    ASSERT_TRUE(restored.opened);
    ASSERT_TRUE(restored.Restore(saved));
    Settle();
    EXPECT_EQ(restored.Hosted(0), nullptr);
    EXPECT_EQ(restored.Param("errorA")->GetValue(), 1.0);
    EXPECT_EQ(restored.Param("loadedA")->GetValue(), 0.0);
    EXPECT_EQ(restored.String("nameB"), editor->String("nameB")) << "the other slot loads";
    EXPECT_TRUE(TakeBoxes().empty()) << "a restore asks nothing of the user";

    // "More Info" tells why.
    PH::CLoadAudioPluginAction* restoredA = restored.Slot("slotA");
    ASSERT_NE(restoredA, nullptr);
    driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    MenuToggleEditor(*restoredA);
    const std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Error Loading Tovik Test Gain: Could not load the following "
                             "plug-in:\n" +
                                 library,
                             0),
              0u)
        << boxes[0];
    const std::string outro = "verify your VST plug-ins directory in the preferences.\n\n";
    const std::size_t reason = boxes[0].find(outro);
    ASSERT_NE(reason, std::string::npos) << boxes[0];
    EXPECT_GT(boxes[0].size(), reason + outro.size()) << boxes[0];

    // Its stored state, plug-in values included, is written again.
    const std::string again = restored.State();
    const std::string kept = "path=\"" + folder.Path() + "/Plugins/Gain\" pluginID";
    EXPECT_NE(again.find(kept), std::string::npos) << again;
    EXPECT_NE(again.find("p0=\"0.375\""), std::string::npos) << again;
}

// The hosting action's menu, and the file dialogs of its "Load VST..." and "Load VST3..."
// entries, started from the skin's window as its button starts them; inside each the host
// reconnects the editor, closes its view, closes the instance in its usual order, or shuts the
// instance down with the view open. Each run ends without touching what went (AddressSanitizer),
// and an editor that stays opens again with its slots.
TEST_F(HostingEndToEndTest, TheHostingMenuAndDialogsEndCleanlyWhateverTheHostDoesInsideThem) {
    const struct {
        const char* name;
        const char* entry; // null: the step comes inside the menu
    } runs[] = {
        {"menu", nullptr}, {"Load VST...", "Load VST..."}, {"Load VST3...", "Load VST3..."}};
    enum class EStep { kReconnects, kClosesTheView, kClosesTheInstance, kShutsDownWithTheView };
    const std::pair<EStep, const char*> steps[] = {
        {EStep::kReconnects, "the editor reconnected"},
        {EStep::kClosesTheView, "the view closed"},
        {EStep::kClosesTheInstance, "the instance closed"},
        {EStep::kShutsDownWithTheView, "the instance shut down with the view open"},
    };
    for (const auto& run : runs) {
        for (const auto& [step, stepName] : steps) {
            SCOPED_TRACE(std::string(run.name) + ", " + stepName);
            if (!editor)
                editor = std::make_unique<CHostingEndToEndEditor>(owner, folder / "model");
            ASSERT_TRUE(editor->opened);
            // The skin's action, as its button runs it.
            Tovik::Runtime::IDynamicObject* object = editor->Object("slotA");
            auto* slot =
                object ? Tovik::Runtime::QueryInterface<Objects::IConstAction>(*object) : nullptr;
            ASSERT_NE(slot, nullptr);
            bool stepped = false;
            driver.OnRequest(run.entry ? 1 : 0, [&, step = step] {
                stepped = true;
                switch (step) {
                case EStep::kReconnects:
                    editor->gui.SetGUIConnections(&editor->connections);
                    break;
                case EStep::kClosesTheView:
                    editor->gui.Close();
                    break;
                case EStep::kClosesTheInstance:
                    editor.reset();
                    break;
                case EStep::kShutsDownWithTheView:
                    editor->host.internals->Shutdown();
                    editor.reset();
                    break;
                }
            });
            if (run.entry)
                driver.Agent().QueueMenuLabel(run.entry);
            ASSERT_TRUE(Tovik::System::InvokeAsyncOwned(
                editor->gui.GetSkinWidget().GetThreadInvoker(),
                std::make_unique<Tovik::Testing::CFunctionCommand>([slot] { slot->Execute(); })));
            driver.Pump();
            EXPECT_TRUE(stepped);
            driver.Agent().TakeRequests();
            driver.Agent().Reset();
            if (!editor)
                continue;
            if (step == EStep::kReconnects || step == EStep::kClosesTheView) {
                editor->gui.Close();
                ASSERT_TRUE(editor->gui.Open(owner));
                driver.Pump();
                EXPECT_TRUE(editor->gui.GetSkinWidget().IsAlive());
                EXPECT_NE(editor->Slot("slotA"), nullptr);
            }
            editor.reset();
            driver.Pump();
        }
    }
}

// A loaded slot's menu on a skin that links everything the menu offers (LoadedSlot.xml), each of
// its entries chosen as the user chooses it, and the host stepping in as in the test above:
// inside the menu, or inside what the entry opens (its file or colour dialog, its box, its own
// window). Each run ends without touching what went (AddressSanitizer).
TEST_F(HostingEndToEndTest, ALoadedSlotsEveryMenuEntryEndsCleanlyWhateverTheHostDoesInsideIt) {
    gainPath = folder / "Gain.dll";
    std::filesystem::copy_file(TOVIK_TEST_VST2_GAIN, gainPath);
    const std::string presets = folder / "presets";
    std::filesystem::create_directories(presets);
    const Tovik::DataModel::IConstCaptureParam* rate =
        Tovik::Runtime::QueryInterface<Tovik::DataModel::IConstCaptureParam>(
            *editor->Object("dsp.sample_rate"));
    ASSERT_NE(rate, nullptr);
    char twice[64];
    std::snprintf(twice, sizeof twice, "2x (%.0f Hz)", rate->GetValue() * 2.0);
    editor.reset();

    // The request inside which the host steps: the menu, or what the entry asks of the user.
    constexpr int kMenu = 0;
    constexpr int kAsked = 1;
    const auto file = [this](std::string path) {
        return [this, path] {
            driver.Agent().QueueFile(path);
        };
    };
    const std::function<void()> nothing = [] {
    };
    const struct {
        std::string entry;
        int request;
        std::function<void()> answer; // what the entry's request is answered with
    } runs[] = {
        {"Hide Editor", kMenu, nothing},
        {"Bypass", kMenu, nothing},
        {"Quiet", kMenu, nothing},
        {"Load Preset...", kMenu, nothing},
        {"Load Preset...", kAsked, file(presets + "/missing.fxp")},
        {"Save Preset As...", kAsked, file(presets + "/Saved.fxp")},
        {"Cut", kMenu, nothing},
        {"Copy", kMenu, nothing},
        {"Save As...", kAsked, file(presets + "/Saved.preset")},
        {"Center Editor", kMenu, nothing},
        {"Load VST...", kAsked, file(gainPath)},
        {"Load VST3...", kAsked, file(TOVIK_TEST_VST3_GAIN_ONLY)},
        {"Paste", kMenu, nothing},
        {"Remove Plug-in", kMenu, nothing},
        // One control for two parameters and no message string: the failure is a box.
        {"Map All Params", kAsked, nothing},
        {"Learn Mode (Off)", kMenu, nothing},
        {"Reset All Assignments", kMenu, nothing},
        {"Gain", kMenu, nothing},
        {twice, kMenu, nothing},
        {"Best Quality", kMenu, nothing},
        {"Suspend On Silence", kMenu, nothing},
        {"Select Color...", kAsked,
         [this] {
             driver.Agent().QueueColor({0x1E140A, 0x3C3228}, 0x5A5046);
         }},
        {"Track Undo", kMenu, nothing},
    };
    enum class EStep { kReconnects, kClosesTheView, kClosesTheInstance, kShutsDownWithTheView };
    const std::pair<EStep, const char*> steps[] = {
        {EStep::kReconnects, "the editor reconnected"},
        {EStep::kClosesTheView, "the view closed"},
        {EStep::kClosesTheInstance, "the instance closed"},
        {EStep::kShutsDownWithTheView, "the instance shut down with the view open"},
    };
    for (const auto& run : runs) {
        for (const auto& [step, stepName] : steps) {
            SCOPED_TRACE(run.entry + ", " + stepName);
            editor = std::make_unique<CHostingEndToEndEditor>(
                owner, folder / "model", HostingEndToEndSkin("LoadedSlot.xml"));
            ASSERT_TRUE(editor->opened);
            PH::CLoadAudioPluginAction* slot = editor->Slot("slot");
            ASSERT_NE(slot, nullptr);
            MenuLoadVST(*slot, gainPath);
            ASSERT_TRUE(slot->IsPluginLoaded());
            // The clipboard holds the slot, for "Paste".
            MenuCopy(*slot);
            driver.Agent().TakeRequests();
            bool stepped = false;
            const auto hostStep = [&, step = step] {
                stepped = true;
                switch (step) {
                case EStep::kReconnects:
                    editor->gui.SetGUIConnections(&editor->connections);
                    break;
                case EStep::kClosesTheView:
                    editor->gui.Close();
                    break;
                case EStep::kClosesTheInstance:
                    editor.reset();
                    break;
                case EStep::kShutsDownWithTheView:
                    editor->host.internals->Shutdown();
                    editor.reset();
                    break;
                }
            };
            driver.OnRequest(run.request, hostStep);
            driver.Agent().QueueMenuLabel(run.entry);
            run.answer();
            // The skin's action, as its button runs it.
            Tovik::Runtime::IDynamicObject* object = editor->Object("slot");
            auto* action =
                object ? Tovik::Runtime::QueryInterface<Objects::IConstAction>(*object) : nullptr;
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(
                Tovik::System::InvokeAsyncOwned(editor->gui.GetSkinWidget().GetThreadInvoker(),
                                                std::make_unique<Tovik::Testing::CFunctionCommand>(
                                                    [action] { action->Execute(); })));
            driver.Pump();
            EXPECT_TRUE(stepped);
            // A dialog whose owner went ends unanswered: the user confirms nothing there.
            driver.Agent().TakeRequests();
            driver.Agent().Reset();
            if (editor && (step == EStep::kReconnects || step == EStep::kClosesTheView)) {
                editor->gui.Close();
                ASSERT_TRUE(editor->gui.Open(owner));
                driver.Pump();
                EXPECT_TRUE(editor->gui.GetSkinWidget().IsAlive());
                EXPECT_NE(editor->Slot("slot"), nullptr);
            }
            editor.reset();
            driver.Pump();
        }
    }
}

// Hosted plug-ins that throw while they process and while they are let go: the instance lives,
// each slot's plug-in is silenced and named once in an error box with the call, the instance's
// state still saves (each failed slot keeps its path and name), and closing the editor (which
// lets both plug-ins go) returns.
TEST_F(HostingEndToEndTest, PlugInsThatThrowAreSilencedNamedOnceAndLetGo) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    Plugin::IAudioPlugin* vst2 = editor->Hosted(0);
    Plugin::IAudioPlugin* vst3 = editor->Hosted(1);
    ASSERT_TRUE(vst2 && vst3);
    auto* wrapper = dynamic_cast<PH::CAudioPluginWrapper*>(vst2);
    auto* adapter = dynamic_cast<Tovik::Audio::VSTHost::CVSTPluginAdapter*>(
        wrapper ? &wrapper->GetInnerPlugin() : vst2);
    ASSERT_NE(adapter, nullptr);
    void* gain = dlopen(gainPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(gain, nullptr);
    auto vst2Control = reinterpret_cast<Tovik::Testing::Vst2::ControlProc>(
        dlsym(gain, Tovik::Testing::Vst2::kControlProcName));
    void* module = dlopen(TOVIK_TEST_VST3_GAIN_ONLY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto vst3Control =
        reinterpret_cast<Vst3Test::ControlProc>(dlsym(module, Vst3Test::kControlProcName));
    ASSERT_TRUE(vst2Control && vst3Control);
    for (const VstInt32 call :
         {VstInt32{Tovik::Testing::Vst2::kCallProcessReplacing}, VstInt32{effClose}})
        vst2Control(adapter->GetEffect(), Tovik::Testing::Vst2::kControlThrowOn, call, 1, nullptr);
    for (const char* call : {"component.process", "component.terminate"})
        vst3Control(Vst3Test::kControlThrowOn, 0, const_cast<char*>(call));

    RunAudioBlocks(*vst2, 3);
    RunAudioBlocks(*vst3, 3);
    for (int i = 0; i < 2; ++i)
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    Settle();
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& [box, name] : {std::pair{boxes[0], editor->String("nameA")},
                                    std::pair{boxes[1], editor->String("nameB")}}) {
        EXPECT_EQ(box.rfind("Error Processing the Plug-In: " + name +
                                " failed while processing "
                                "audio",
                            0),
                  0u)
            << box;
    }
    Tovik::Testing::CVstTestBlock block(2, 2, 64);
    vst2->GetAudioProcessor()->Process(block.data);
    EXPECT_EQ(block.Out(0, 10), 0.0f);
    Settle();
    EXPECT_TRUE(TakeBoxes().empty()) << "told once";
    const std::string saved = editor->State();
    EXPECT_NE(saved.find("pluginName=\"" + editor->String("nameA") + "\""), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("pluginName=\"" + editor->String("nameB") + "\""), std::string::npos)
        << saved;

    editor.reset();
    driver.Pump();
    vst3Control(Vst3Test::kControlThrowOn, 0, nullptr);
    dlclose(module);
    dlclose(gain);
}

// One slot whose plug-in failed, answers an error as it saves, or refuses the record restored
// into it costs the instance nothing: the state saves, and restored into another editor the
// other slot, the mapping and the instance's own parameter come back with the slot's plug-in
// and the record it last knew (a refused record is written back as it was).
TEST_F(HostingEndToEndTest, AFailedOrRefusingSlotCostsTheInstanceNothingOfItsState) {
    LoadBothSlots();
    driver.Agent().TakeRequests();
    ASSERT_TRUE(slotA->MapParameter(0));
    ASSERT_TRUE(slotB->MapParameter(0));
    // The instance's own parameter, as the host sets it.
    Tovik::DataModel::ICaptureParam* own = editor->host.params->GetItem(1);
    ASSERT_NE(own, nullptr);
    own->SetValue(own->GetInfo().GetMax());
    const double ownValue = own->GetValue();
    ASSERT_NE(ownValue, own->GetInfo().GetDefault());
    editor->Hosted(0)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.375);
    const std::string good = editor->State();
    ASSERT_NE(good, "");
    const std::string id = "uniqueID=\"" + std::to_string(Tovik::Testing::Vst2::kGainId) + "\"";
    ASSERT_NE(good.find(id), std::string::npos) << good;

    // What comes back of a state, in another editor; the state it saves then.
    const auto expectRestored = [&](const std::string& saved, bool refusedA) {
        CHostingEndToEndEditor restored(owner, folder / "model");
        ASSERT_TRUE(restored.opened);
        ASSERT_TRUE(restored.Restore(saved));
        for (int i = 0; i < 2; ++i)
            driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
        Settle();
        driver.Agent().Reset();
        EXPECT_EQ(restored.String("nameA"), "Tovik Test Gain");
        EXPECT_EQ(restored.String("nameB"), editor->String("nameB"));
        EXPECT_EQ(restored.String("k0Name"), "Gain");
        EXPECT_EQ(restored.String("k1Name"), "Gain");
        Tovik::DataModel::ICaptureParam* restoredOwn = restored.host.params->GetItem(1);
        ASSERT_NE(restoredOwn, nullptr);
        EXPECT_DOUBLE_EQ(restoredOwn->GetValue(), ownValue);
        EXPECT_DOUBLE_EQ(restored.HostedValue(0, 0), refusedA ? 0.5 : 0.375);
        const std::string again = restored.State();
        EXPECT_EQ(again.find(id) == std::string::npos, refusedA) << again;
    };

    {
        SCOPED_TRACE("slot B's plug-in answers an error as it saves");
        ASSERT_EQ(HostingEndToEndVst3Command(Vst3Test::kControlFailComponentState, 1), 1);
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
        const std::string saved = editor->State();
        Settle();
        const std::vector<std::string> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("could not save its state"), std::string::npos) << boxes[0];
        HostingEndToEndVst3Command(Vst3Test::kControlFailComponentState, 0);
        expectRestored(saved, false);
    }
    {
        SCOPED_TRACE("slot A's record is another plug-in's");
        std::string refused = good;
        refused.replace(refused.find(id), id.size(), "uniqueID=\"12345\"");
        expectRestored(refused, true);
    }
    {
        SCOPED_TRACE("slot A's plug-in failed");
        Plugin::IAudioPlugin* vst2 = editor->Hosted(0);
        ASSERT_NE(vst2, nullptr);
        const auto control = SlotAVst2Control();
        ASSERT_TRUE(control);
        control(Tovik::Testing::Vst2::kControlThrowOn, Tovik::Testing::Vst2::kCallProcessReplacing,
                1);
        RunAudioBlocks(*vst2, 2);
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
        Settle();
        EXPECT_EQ(TakeBoxes().size(), 1u);
        const std::string saved = editor->State();
        EXPECT_NE(saved.find(id), std::string::npos) << "the record last known: " << saved;
        expectRestored(saved, false);
    }
}

} // namespace HostingEndToEnd
