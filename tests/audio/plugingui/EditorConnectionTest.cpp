#include "../../appengine/actions/ActionTestSupport.h"
#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/LoadPresetAction.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "products/wah/WahProduct.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace EditorConnectionTests {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Plugin::CAudioPluginSkinGUI;
using EditorConnectionCall = Tovik::Testing::CFunctionCommand;

// A hosting action type of the tests: makes no action.
class CHostTypeFactory : public Tovik::AppEngine::CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CHostTypeFactory; }
    Tovik::AppEngine::ICustomAction*
    CreateAction(const Tovik::Containers::IConstNamedAttributes&) override {
        return nullptr;
    }
};

// What the registrar of the tests saw at each connect: whether every type name could be added
// (it could not, were the last connect's still registered), and what it was handed.
struct SRegistrarCalls {
    std::vector<bool> allAdded;
    Tovik::AppEngine::ISkinUI* skinUI = nullptr;
    Tovik::Core::ICommand* refresh = nullptr;
};
SRegistrarCalls g_registrarCalls;

void RegisterHostTypesOfTheTests(Tovik::AppEngine::ICustomAppModel& registry,
                                 Tovik::AppEngine::ISkinUI& skinUI,
                                 Tovik::Core::ICommand& refresh) {
    bool all = true;
    for (const char* type : CAudioPluginSkinGUI::kPluginHostActionTypes)
        all = registry.AddCustomActionFactory(type, new CHostTypeFactory, true) && all;
    g_registrarCalls.allAdded.push_back(all);
    g_registrarCalls.skinUI = &skinUI;
    g_registrarCalls.refresh = &refresh;
}

// A wah instance whose editor the instance connects itself, two preset folders ("A" and "B"),
// skins written on demand and a visible top-level window for the editor.
class CEditorConnectionTest : public GuiTest::CFixture {
protected:
    CEditorConnectionTest() {
        m_root = std::filesystem::temp_directory_path() /
                 ("editor-connection-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_root / "A");
        std::filesystem::create_directories(m_root / "B");
        Plugin::AudioPluginDescription description;
        description.filter = Tovik::Products::Wah::CreateFilter();
        editor = new CAudioPluginSkinGUI; // the instance's
        description.editor = editor;
        instance = std::make_unique<Plugin::CAudioPluginInternalsBase>(description, "AAX", nullptr);
        params = std::make_unique<Tovik::Testing::CHostParams>(instance->GetParamsInfo());
        instance->Connect(params.get(), nullptr, nullptr, nullptr);
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
    }
    ~CEditorConnectionTest() override {
        if (instance)
            instance->Shutdown();
        instance.reset();
        Win::DestroyWindow(top);
        std::filesystem::remove_all(m_root);
    }

    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

    // A skin that requires the names and holds the elements of its model.
    std::string Skin(const std::string& required, const std::string& elements = "") {
        const std::string path = Path("skin" + std::to_string(++m_skins) + ".timl");
        std::ofstream(path) << "<SKIN width='100' height='50'><MODEL>" << elements
                            << "<REQUIRED_OBJECTS object_ids='" << required << "'/></MODEL></SKIN>";
        return path;
    }

    bool OpenWithSkin(CAudioPluginSkinGUI& gui, const std::string& skin) {
        gui.ChangeSkinFile(skin.c_str());
        gui.Close();
        return gui.Open(top) && gui.GetSkinWidget().IsAlive();
    }

    template <class T>
    T* Find(CAudioPluginSkinGUI& gui, const char* name) {
        Tovik::Runtime::IDynamicObject* object =
            gui.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(name);
        return object ? Tovik::Runtime::QueryInterface<T>(*object) : nullptr;
    }

    std::string CurrentPreset() const {
        return static_cast<const char*>(
            Tovik::Core::CCharString(instance->GetCurrentPresetFilePath(), true));
    }

    // Saves the instance's state as a preset file under the root.
    void SavePreset(const std::string& relative) {
        ASSERT_TRUE(instance->SavePresetFile(Path(relative).c_str(), nullptr));
    }

    // A copy of the instance's connections, for an editor of the test's own.
    Plugin::CGUIConnections Connections() {
        return instance->GetGUIConnections(params.get(), nullptr);
    }

    CAudioPluginSkinGUI* editor = nullptr;
    std::unique_ptr<Plugin::CAudioPluginInternalsBase> instance;
    std::unique_ptr<Tovik::Testing::CHostParams> params;
    Win::HWND top = nullptr;

private:
    std::filesystem::path m_root;
    int m_skins = 0;
};

// A relative file is found under the first root folder that holds it; a string's value is read
// when the action runs, and the load waits for the model's thread, then the window's.
TEST_F(CEditorConnectionTest, TheLoadPresetActionLoadsFromTheFirstRootOrTheStringsValueWhenRun) {
    SavePreset("B/only.preset");
    SavePreset("A/both.preset");
    SavePreset("B/both.preset");
    SavePreset("B/other.preset");
    Plugin::CLoadPresetActionFactory factory(*editor);
    ASSERT_TRUE(OpenWithSkin(*editor, Skin(""))); // the window that runs the loads
    const std::string roots = Path("A") + ";" + Path("B/x/..");
    struct SCase {
        const char* filePath;
        const char* stringValue; // null: no string
        std::string loaded;
    };
    const SCase cases[] = {
        {"only.preset", nullptr, Path("B/only.preset")},
        {"./both.preset", nullptr, Path("A/both.preset")},
        {"missing.preset", nullptr, ""},
        {"", "other.preset", Path("B/other.preset")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.filePath);
        instance->SetCurrentPresetFilePath("");
        Tovik::Testing::CTestAppModel model;
        Tovik::DataModel::Objects::CCaptureString* text = nullptr;
        if (c.stringValue)
            text = model.AddString("file", "unused.preset");
        Tovik::Testing::SLinkedAction linked = Tovik::Testing::CreateAndLink(
            factory,
            Tovik::Testing::MakeAttributes({{"file_path", c.filePath},
                                            {"root_path", roots.c_str()},
                                            {"file_path_string_id", c.stringValue ? "file" : ""}}),
            model);
        ASSERT_TRUE(linked.linked);
        if (text)
            text->SetValue(c.stringValue);
        linked.action->Execute();
        EXPECT_EQ(CurrentPreset(), "") << "not before the model's thread runs it";
        model.invoker.RunAll();
        driver.Pump();
        EXPECT_EQ(CurrentPreset(), c.loaded);

        // Unlinked, it queues nothing.
        linked.action->Unlink();
        linked.action->Execute();
        EXPECT_EQ(model.invoker.RunAll(), 0);
    }
}

TEST_F(CEditorConnectionTest, AnUnknownOrWrongTypeStringFailsTheLinkInTheDictionarysWords) {
    Plugin::CLoadPresetActionFactory factory(*editor);
    Tovik::Testing::CTestAppModel model;
    EditorConnectionCall nothing([] {});
    model.AddAction("knob", &nothing);
    for (const char* id : {"nothing", "knob"})
        EXPECT_FALSE(
            Tovik::Testing::CreateAndLink(
                factory, Tovik::Testing::MakeAttributes({{"file_path_string_id", id}}), model)
                .linked);
    EXPECT_EQ(model.LogText(), "nothing: Unknown identifier (object does not exist).\n"
                               "knob: Unknown object identifier (wrong object type).\n");
}

// The instance's own connect gives the skin its undo and redo, the preset action type and the
// plug-in's objects; a gesture on a knob can be undone from the skin, on the window's thread.
TEST_F(CEditorConnectionTest, AKnobGestureIsUndoneFromTheSkinOnTheWindowsThread) {
    // An editor never needed makes nothing (no skin widget, whose fonts outlive the instance).
    EXPECT_EQ(editor->GetUndoAction(), nullptr);
    ASSERT_TRUE(OpenWithSkin(*editor, Skin("dsp.input1;Undo;Redo;Undo.enabled;load",
                                           "<ACTION type='LoadPresetFile' id='load'/>")));
    ASSERT_NE(editor->GetLastMIDIMessage(), nullptr);
    auto* knob = Find<Tovik::DataModel::ICaptureParam>(*editor, "dsp.input1");
    auto* undo = Find<Tovik::DataModel::Objects::IConstAction>(*editor, "Undo");
    auto* undoEnabled = Find<Tovik::DataModel::IConstCaptureParam>(*editor, "Undo.enabled");
    ASSERT_TRUE(knob && undo && undoEnabled);
    EXPECT_FALSE(undo->IsEnabled());
    const double before = knob->GetValue();
    const double after =
        before == knob->GetInfo().GetMax() ? knob->GetInfo().GetMin() : knob->GetInfo().GetMax();

    // The user's gesture, as the skin's knob makes it.
    Tovik::AppEngine::CGUISkinData& skinUI = editor->GetSkinWidget().GetSkinData();
    skinUI.BeginCapture();
    knob->BeginCapture();
    knob->SetValue(after);
    knob->EndCapture();
    skinUI.EndCapture();
    driver.RunFor(200);
    EXPECT_TRUE(undo->IsEnabled());
    EXPECT_EQ(undoEnabled->GetValue(), 1);

    undo->Execute();
    EXPECT_EQ(knob->GetValue(), after) << "posted to the window's thread";
    driver.RunFor(200);
    EXPECT_EQ(knob->GetValue(), before);
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_TRUE(Find<Tovik::DataModel::Objects::IConstAction>(*editor, "Redo")->IsEnabled());
}

// Connecting with null takes back everything a connect gave; without a presets manager there is
// no preset action type; the hosting types come and go through the hook, once per connect.
TEST_F(CEditorConnectionTest, EachConnectUndoesTheLastAndOffersWhatTheConnectionsHold) {
    CAudioPluginSkinGUI::SetPluginHostActionFactoriesRegistrar(&RegisterHostTypesOfTheTests);
    g_registrarCalls = {};
    CAudioPluginSkinGUI gui;
    const std::string presetSkin =
        Skin("load", "<ACTION type='LoadPresetFile' id='load' file_path='x.preset'/>");
    const std::string hostSkin =
        Skin("menu", "<ACTION type='PluginHost::ShowPluginMenu' id='menu'/>");

    Plugin::CGUIConnections connections = Connections();
    connections.GetTable().presetsManager = nullptr;
    gui.SetGUIConnections(&connections);
    EXPECT_FALSE(OpenWithSkin(gui, presetSkin));
    gui.SetGUIConnections(&connections);
    EXPECT_EQ(g_registrarCalls.allAdded, (std::vector<bool>{true, true}));
    EXPECT_EQ(g_registrarCalls.skinUI, &gui.GetSkinWidget().GetSkinData());
    EXPECT_EQ(g_registrarCalls.refresh, &gui.GetModelRefreshCommand());

    connections = Connections();
    gui.SetGUIConnections(&connections);
    EXPECT_TRUE(OpenWithSkin(gui, presetSkin));
    EXPECT_NE(gui.GetUndoAction(), nullptr);
    EXPECT_NE(gui.GetRedoAction(), nullptr);
    EXPECT_NE(gui.GetLastMIDIMessage(), nullptr);

    // Null: the window and the skin go, and with them the types, the actions and the proxy.
    gui.SetGUIConnections(nullptr);
    EXPECT_EQ(gui.GetWindowHandle(), nullptr);
    EXPECT_FALSE(gui.GetSkinWidget().IsAlive());
    EXPECT_EQ(gui.GetUndoAction(), nullptr);
    EXPECT_EQ(gui.GetRedoAction(), nullptr);
    EXPECT_EQ(gui.GetLastMIDIMessage(), nullptr);
    EXPECT_EQ(g_registrarCalls.allAdded.size(), 3u);
    EXPECT_FALSE(OpenWithSkin(gui, presetSkin));
    EXPECT_FALSE(OpenWithSkin(gui, hostSkin));

    CAudioPluginSkinGUI::SetPluginHostActionFactoriesRegistrar(nullptr);
    gui.SetGUIConnections(&connections);
    EXPECT_FALSE(OpenWithSkin(gui, hostSkin));
    EXPECT_TRUE(OpenWithSkin(gui, presetSkin));
    gui.SetGUIConnections(nullptr);
}

// The idle command runs on the window's timer every 100 ms while connected and open: never
// before the window exists, never after the disconnect or the editor's deletion.
TEST_F(CEditorConnectionTest, TheIdleCommandTicksOnlyWhileConnectedAndOpen) {
    int ticks = 0;
    EditorConnectionCall tick([&] { ++ticks; });
    Plugin::CGUIConnections connections = Connections();
    connections.GetTable().editorTickCommand = &tick;
    auto gui = std::make_unique<CAudioPluginSkinGUI>();
    gui->SetGUIConnections(&connections);
    driver.RunFor(300);
    EXPECT_EQ(ticks, 0);

    ASSERT_TRUE(OpenWithSkin(*gui, Skin("")));
    driver.RunFor(1000);
    EXPECT_EQ(ticks, 10);

    gui->SetGUIConnections(nullptr);
    driver.RunFor(500);
    EXPECT_EQ(ticks, 10);

    gui->SetGUIConnections(&connections);
    ASSERT_TRUE(OpenWithSkin(*gui, Skin("")));
    driver.RunFor(200);
    EXPECT_EQ(ticks, 12);
    gui.reset();
    driver.RunFor(500);
    EXPECT_EQ(ticks, 12);
}

// A load queued by the skin and the skin unloaded in the same turn: the load runs before the
// action goes, or not at all, never on the action afterwards.
TEST_F(CEditorConnectionTest, ALoadQueuedAsTheSkinUnloadsNeverOutlivesTheAction) {
    SavePreset("A/p.preset");
    instance->SetCurrentPresetFilePath("");
    const std::string element =
        "<ACTION type='LoadPresetFile' id='load' file_path='" + Path("A/p.preset") + "'/>";
    ASSERT_TRUE(OpenWithSkin(*editor, Skin("load", element)));
    Find<Tovik::DataModel::Objects::IConstAction>(*editor, "load")->Execute();
    const Plugin::CGUIConnections connections = Connections();
    editor->SetGUIConnections(&connections);
    const std::string atUnload = CurrentPreset();
    EXPECT_TRUE(atUnload == "" || atUnload == Path("A/p.preset")) << atUnload;
    driver.RunFor(300);
    EXPECT_EQ(CurrentPreset(), atUnload);
}

// The core shuts down under an open editor whose skin shows the plug-in's objects of every
// kind: the skin goes before them, and nothing of it ticks or listens afterwards.
TEST_F(CEditorConnectionTest, AShutdownUnderAnOpenEditorTakesTheSkinDownFirst) {
    ASSERT_TRUE(OpenWithSkin(
        *editor, Skin("dsp.input0;dsp.input1;dsp.output0;dsp.sample_rate;dsp.max_block_size;"
                      "dsp.latency;dsp.connected_inputs_count;dsp.connected_outputs_count;"
                      "dsp.input_busses_count;dsp.output_busses_count;Undo;Redo")));
    driver.RunFor(200);
    instance->Shutdown();
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);
    EXPECT_FALSE(editor->GetSkinWidget().IsAlive());
    EXPECT_EQ(editor->GetUndoAction(), nullptr);
    driver.RunFor(500);
    instance.reset();
    driver.RunFor(200);
}

} // namespace EditorConnectionTests
