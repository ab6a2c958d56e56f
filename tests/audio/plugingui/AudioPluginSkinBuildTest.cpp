#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../appengine/skinui/SkinCommandBox.h"
#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "../../support/RecordingHistory.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "audio/plugin/FolderPluginModel.h"
#include "audio/plugin/PluginTestHost.h"
#include "core/files/TempFolder.h"
#include "core/runtime/DynamicObject.h"
#include "core/text/ConstValueIterator.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "products/wah/WahProduct.h"
#include "serialization/MemDataObject.h"
#include "support/DataPathDouble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using SkinBuildCall = Tovik::Testing::CFunctionCommand;

// An editor whose one action the skins know as "TestAction", as the editor's own actions join
// the build.
class CSkinBuildEditor : public Plugin::CAudioPluginSkinGUI {
public:
    void RunCommand(const std::function<void()>& command) {
        CCommandScope scope(*this);
        command();
    }
    Tovik::DataModel::Objects::CAction action;

protected:
    void AddSkinActions(const Tovik::AppEngine::ISkinModelExposure& used,
                        SkinActionsMap& actions) override {
        CAudioPluginSkinGUI::AddSkinActions(used, actions);
        actions["TestAction"] = &action;
    }
};

// A skin that refers to the given names; its size follows the scale.
std::string SkinBuildSkinText(const std::string& ids) {
    return "<SKIN width=\"100\" height=\"50\"><MODEL><REQUIRED_OBJECTS object_ids=\"" + ids +
           "\"/></MODEL></SKIN>";
}

// An editor opened in a visible top-level window with a skin of the test's, and a count of the
// skin loads.
class CSkinBuildTest : public GuiTest::CFixture {
protected:
    CSkinBuildTest() {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        editor = std::make_unique<CSkinBuildEditor>();
        editor->GetSkinWidget().GetAliveChangedEvent().AddListener(&m_aliveChanged);
    }
    ~CSkinBuildTest() override {
        editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
        editor.reset();
        Win::DestroyWindow(top);
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    std::string WriteSkin(const std::string& name, const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("plugin-skin-build-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path) << text;
        m_files.push_back(path.string());
        return path.string();
    }
    // Opens the editor on a skin referring to the names.
    bool OpenWith(const std::string& ids) {
        skin = WriteSkin("skin" + std::to_string(m_files.size()) + ".timl", SkinBuildSkinText(ids));
        editor->ChangeSkinFile(skin.c_str());
        return editor->Open(top);
    }

    Tovik::AppEngine::ISkinModel& Model() {
        return editor->GetSkinWidget().GetSkinData().GetModel();
    }
    template <class I>
    I* Find(const char* id) {
        Tovik::Runtime::IDynamicObject* object = Model().GetObjects().GetObject(id);
        return object ? Tovik::Runtime::QueryInterface<I>(*object) : nullptr;
    }
    // Every name of the model that begins with the prefix.
    std::vector<std::string> NamesStartingWith(const std::string& prefix) {
        std::vector<std::string> names;
        const std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> it(
            Model().GetObjects().CreateNamesIterator());
        for (it->First(); !it->IsEnd(); it->Next()) {
            const std::string name = it->GetValue();
            // The export keeps the last MIDI message whatever the skin says (its period is set
            // through the dictionary).
            if (name.rfind(prefix, 0) == 0 && name != "midi.last_message")
                names.push_back(name);
        }
        return names;
    }

    Win::HWND top = nullptr;
    std::string skin;
    std::unique_ptr<CSkinBuildEditor> editor;
    int loads = 0;

private:
    SkinBuildCall m_aliveChanged{[this] {
        loads += editor && editor->GetSkinWidget().IsAlive() ? 1 : 0;
    }};
    std::vector<std::string> m_files;
};

TEST_F(CSkinBuildTest, ZoomWrittenByTheSkinReloadsOnceAndRecordsOneUndoPoint) {
    Tovik::Testing::CRecordingHistory history;
    Plugin::CGUIConnections connections;
    connections.GetTable().historyManager = &history;
    editor->SetGUIConnections(&connections);
    ASSERT_TRUE(OpenWith("gui.zoom"));
    ASSERT_EQ(loads, 1);
    history.records = 0;
    auto* zoom = Find<Tovik::DataModel::ICaptureParam>("gui.zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetValue(), 100.0);
    EXPECT_EQ(zoom->GetInfo().GetMin(), 70.0);
    EXPECT_EQ(zoom->GetInfo().GetMax(), 200.0);
    EXPECT_STREQ(zoom->GetInfo().GetUnit(), "%");

    zoom->SetValue(150);
    EXPECT_EQ(editor->GetZoomPercent(), 150.0);
    driver.Pump();
    EXPECT_EQ(history.records, 1);
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.5));

    // The current value, and values that scale nothing, change nothing.
    zoom = Find<Tovik::DataModel::ICaptureParam>("gui.zoom");
    ASSERT_NE(zoom, nullptr);
    for (double refused :
         {150.0, std::nan(""), 0.0, -50.0, std::numeric_limits<double>::infinity()}) {
        zoom->SetValue(refused);
        driver.Pump();
        EXPECT_EQ(editor->GetZoomPercent(), 150.0) << refused;
        EXPECT_EQ(loads, 2) << refused;
        EXPECT_EQ(history.records, 1) << refused;
    }

    // Far past the published range: kept, the skin built at the bounded scale.
    zoom->SetValue(1e9);
    driver.Pump();
    EXPECT_EQ(editor->GetZoomPercent(), 1e9);
    EXPECT_EQ(loads, 3);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 8.0));
    editor->SetGUIConnections(nullptr);
}

TEST_F(CSkinBuildTest, OnlyTheNamesTheSkinRefersToAreRegistered) {
    ASSERT_TRUE(OpenWith("gui.skin_file;NextPreset.enabled;current_preset.name"));
    EXPECT_EQ(Model().GetObjects().GetObject("gui.zoom"), nullptr);
    EXPECT_NE(Find<Tovik::DataModel::ICaptureString>("gui.skin_file"), nullptr);
    // No presets manager: neither the preset action nor the preset's name.
    EXPECT_EQ(Model().GetObjects().GetObject("NextPreset"), nullptr);
    EXPECT_EQ(Model().GetObjects().GetObject("current_preset.name"), nullptr);
    EXPECT_EQ(Model().GetObjects().GetObject("NextPreset.enabled"), nullptr);
    // An action of the editor that the skin does not name stays out.
    EXPECT_EQ(Model().GetObjects().GetObject("TestAction"), nullptr);
}

TEST_F(CSkinBuildTest, TheSettingsActionsJoinUnderTheirSkinNames) {
    ASSERT_TRUE(OpenWith("OpenPresetSettings;OpenGlobalSettings;ResetPresetMIDISettings;"
                         "SavePresetMIDISettingsAsGlobal;OpenGlobalSettings.enabled"));
    const std::pair<const char*, const char*> rows[] = {
        {"OpenPresetSettings", "Preset Settings..."},
        {"OpenGlobalSettings", "Global Settings..."},
        {"ResetPresetMIDISettings", "Use Global Control Settings"},
        {"SavePresetMIDISettingsAsGlobal", "Save As Global Control Settings"},
    };
    for (const auto& [name, caption] : rows) {
        SCOPED_TRACE(name);
        auto* action = Find<Tovik::DataModel::Objects::IConstAction>(name);
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->GetInfo().GetName(), caption);
        // Without a MIDI controller and global settings each does nothing.
        action->Execute();
    }
    driver.Pump();
    auto* enabled = Find<Tovik::DataModel::IConstCaptureParam>("OpenGlobalSettings.enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->GetValue(), 1.0);
}

TEST_F(CSkinBuildTest, AnEnabledViewFollowsItsActionAndLeavesItWhenTheSkinGoes) {
    ASSERT_TRUE(OpenWith("TestAction;TestAction.enabled"));
    EXPECT_NE(Find<Tovik::DataModel::Objects::IConstAction>("TestAction"), nullptr);
    auto* enabled = Find<Tovik::DataModel::IConstCaptureParam>("TestAction.enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->GetValue(), 1.0);
    EXPECT_EQ(enabled->GetInfo().GetMax(), 1.0);
    char* text = nullptr;
    enabled->GetInfo().GetValueToText()->ValueToText(0, text);
    EXPECT_STREQ(text, "disabled");
    delete[] text;
    editor->action.SetEnabled(false);
    EXPECT_EQ(enabled->GetValue(), 0.0);
    editor->action.SetEnabled(true);
    EXPECT_EQ(enabled->GetValue(), 1.0);

    // Gone with the skin: a later change reaches no freed view.
    editor->GetSkinWidget().UnloadSkin();
    editor->action.SetEnabled(false);
    editor->action.SetEnabled(true);
}

TEST_F(CSkinBuildTest, TheSameSkinAtTheSameScaleIsNotRebuiltAndAnUnreadableOneFails) {
    ASSERT_TRUE(OpenWith("gui.zoom"));
    ASSERT_EQ(loads, 1);
    EXPECT_TRUE(editor->LoadSkin());
    EXPECT_EQ(loads, 1);
    // A forced reload rebuilds the same skin at the same scale.
    editor->ReloadSkin();
    driver.Pump();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(editor->LoadSkin());
    EXPECT_EQ(loads, 2);

    int sizeNotes = 0;
    SkinBuildCall sized([&] { ++sizeNotes; });
    editor->GetSizeChangedEvent()->AddListener(&sized);
    const std::string broken = WriteSkin("broken.timl", "<SKIN><COLUMN></SKIN>");
    editor->ChangeSkinFile(broken.c_str());
    EXPECT_FALSE(editor->LoadSkin());
    EXPECT_FALSE(editor->GetSkinWidget().IsAlive());
    // The build ended as a build: the host hears of the next resize at once.
    EXPECT_EQ(sizeNotes, 0);
    editor->SetRect({0, 0, 120, 60});
    EXPECT_EQ(sizeNotes, 1);
    editor->GetSizeChangedEvent()->RemoveListener(&sized);
}

// The current preset as a skin sees and names it, over the plug-in's presets manager and the
// test's preset folders.
TEST_F(CSkinBuildTest, TheCurrentPresetObjectsFollowAndSetThePreset) {
    Tovik::Tests::CTempFolder factory;
    Tovik::Tests::CTempFolder user;
    std::filesystem::create_directories(factory.Path());
    std::filesystem::create_directories(user.Path() + "/sub");
    const std::string userFile = user.Path() + "/sub/U.preset";
    const std::string factoryFile = factory.Path() + "/F.preset";
    std::ofstream(userFile) << "user";
    std::ofstream(factoryFile) << "factory";
    Tovik::Testing::CDataPathDouble paths;
    paths.factoryPresetsFolder = factory.Path() + "/";
    paths.userPresetsFolder = user.Path() + "/";
    Tovik::Testing::CPluginTestHost host;
    Plugin::CGUIConnections connections =
        host.internals->GetGUIConnections(host.params.get(), nullptr);
    connections.GetTable().dataPaths = &paths;
    editor->SetGUIConnections(&connections);
    ASSERT_TRUE(OpenWith("current_preset.name;current_preset.absolute_path;current_preset.path;"
                         "current_preset.modified;SaveCurrentPreset.enabled;SaveCurrentPreset"));
    editor->SetModified(false);

    auto* name = Find<Tovik::DataModel::IConstCaptureString>("current_preset.name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->GetInfo().GetDefault(), "No Name");
    auto* absolute = Find<Tovik::DataModel::ICaptureString>("current_preset.absolute_path");
    auto* relative = Find<Tovik::DataModel::ICaptureString>("current_preset.path");
    auto* modified = Find<Tovik::DataModel::IConstCaptureParam>("current_preset.modified");
    auto* canSave = Find<Tovik::DataModel::IConstCaptureParam>("SaveCurrentPreset.enabled");
    ASSERT_TRUE(absolute && relative && modified && canSave);
    EXPECT_EQ(modified->GetInfo().GetMax(), 1.0);
    EXPECT_EQ(modified->GetValue(), 0.0);
    int modifiedNotes = 0;
    SkinBuildCall noteModified([&] { ++modifiedNotes; });
    modified->GetValueChangedEvent().AddListener(&noteModified);

    // Found in the user folder only: that file becomes the preset, "Save" writes to it, and a
    // skin showing the flag hears of it.
    relative->SetValue("sub/U.preset");
    EXPECT_STREQ(editor->GetCurrentPresetFile(), userFile.c_str());
    EXPECT_STREQ(absolute->GetValue(), userFile.c_str());
    EXPECT_STREQ(relative->GetValue(), "sub/U.preset");
    EXPECT_EQ(modified->GetValue(), 1.0);
    EXPECT_EQ(modifiedNotes, 1);
    EXPECT_EQ(canSave->GetValue(), 1.0);
    EXPECT_TRUE(
        editor->GetPresetAction(Plugin::CAudioPluginSkinGUI::EPresetAction::kRevert)->IsEnabled());

    // Found nowhere: refused.
    relative->SetValue("gone.preset");
    EXPECT_STREQ(editor->GetCurrentPresetFile(), userFile.c_str());

    // An absolute path is normalised; a factory preset is never saved over.
    absolute->SetValue((factory.Path() + "/./x/../F.preset").c_str());
    EXPECT_STREQ(editor->GetCurrentPresetFile(), factoryFile.c_str());
    EXPECT_STREQ(relative->GetValue(), "F.preset");
    EXPECT_EQ(canSave->GetValue(), 0.0);
    modified->GetValueChangedEvent().RemoveListener(&noteModified);
    editor->Close();
    editor->SetGUIConnections(nullptr);
}

// A host reads a state on its own thread while the skin shows the modified flag and whether
// "Revert" is enabled: the flag is stored at once, and its change reaches the skin on the
// window's thread, with the state's other steps, never on the host's (ThreadSanitizer).
TEST_F(CSkinBuildTest, AStateReadOnAnotherThreadTellsTheModifiedFlagOnTheWindowThread) {
    Tovik::Tests::CTempFolder user;
    std::filesystem::create_directories(user.Path());
    const std::string file = user.Path() + "/U.preset";
    std::ofstream(file) << "user";
    Tovik::Testing::CDataPathDouble paths;
    paths.userPresetsFolder = user.Path() + "/";
    Tovik::Testing::CPluginTestHost host;
    Plugin::CGUIConnections connections =
        host.internals->GetGUIConnections(host.params.get(), nullptr);
    connections.GetTable().dataPaths = &paths;
    editor->SetGUIConnections(&connections);
    ASSERT_TRUE(OpenWith("current_preset.absolute_path;current_preset.modified;"
                         "RevertCurrentPreset.enabled;RevertCurrentPreset"));
    auto* absolute = Find<Tovik::DataModel::ICaptureString>("current_preset.absolute_path");
    auto* modified = Find<Tovik::DataModel::IConstCaptureParam>("current_preset.modified");
    auto* canRevert = Find<Tovik::DataModel::IConstCaptureParam>("RevertCurrentPreset.enabled");
    ASSERT_TRUE(absolute && modified && canRevert);
    absolute->SetValue(file.c_str());
    editor->SetModified(false);
    Tovik::Serialization::CMemDataObject unmodified;
    ASSERT_TRUE(editor->Serialize(unmodified));
    editor->SetModified(true);
    ASSERT_EQ(canRevert->GetValue(), 1.0);

    std::vector<std::thread::id> heardOn;
    SkinBuildCall hear([&] { heardOn.push_back(std::this_thread::get_id()); });
    modified->GetValueChangedEvent().AddListener(&hear);
    canRevert->GetValueChangedEvent().AddListener(&hear);
    std::thread([&] { editor->DeSerialize(unmodified); }).join();
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(heardOn.empty());
    driver.Pump();
    EXPECT_EQ(heardOn, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    EXPECT_EQ(modified->GetValue(), 0.0);
    EXPECT_EQ(canRevert->GetValue(), 0.0);
    modified->GetValueChangedEvent().RemoveListener(&hear);
    canRevert->GetValueChangedEvent().RemoveListener(&hear);
    editor->Close();
    editor->SetGUIConnections(nullptr);
}

// A skin whose one setting, "gain", is stored with the editor's state.
constexpr const char* kPersistentGainSkin =
    "<SKIN width=\"100\" height=\"50\"><MODEL><PARAM id=\"gain\" min=\"0\" "
    "max=\"1\" default=\"0.5\" persistent=\"true\"/><REQUIRED_OBJECTS "
    "object_ids=\"gain\"/></MODEL></SKIN>";

// A host saves the state on its own thread while the editor is open and the user moves a
// control: the skin's state is taken on the window's thread (ThreadSanitizer watches the model),
// and a window thread that waits for the host meanwhile only delays the save, which then writes
// the state the last save took.
TEST_F(CSkinBuildTest, AHostThreadSavesWhileTheEditorIsOpen) {
    skin = WriteSkin("saved.timl", kPersistentGainSkin);
    editor->ChangeSkinFile(skin.c_str());
    ASSERT_TRUE(editor->Open(top));
    auto* gain = Find<Tovik::DataModel::ICaptureParam>("gain");
    ASSERT_NE(gain, nullptr);
    const auto savedGain = [&](const Tovik::Serialization::CMemDataObject& document) {
        gain->SetValue(0.5);
        editor->DeSerialize(document);
        return gain->GetValue();
    };

    Tovik::Serialization::CMemDataObject document;
    std::atomic<bool> saved{false};
    std::thread saving([&] {
        editor->Serialize(document);
        saved = true;
    });
    for (int move = 0; !saved.load(); ++move) {
        gain->SetValue(move % 2 == 0 ? 0.25 : 0.75);
        driver.Pump();
    }
    saving.join();
    const double first = savedGain(document);
    EXPECT_TRUE(first == 0.25 || first == 0.75) << first;

    gain->SetValue(first == 0.25 ? 0.75 : 0.25);
    Tovik::Serialization::CMemDataObject unanswered;
    std::thread([&] { editor->Serialize(unanswered); }).join();
    driver.Pump();
    EXPECT_EQ(savedGain(unanswered), first);
}

// A host's save from its own thread that the window's thread does not answer in time, with no
// answered save before it, writes the skin's settings as the last load left them: the state the
// editor opened with, then the one a restore from the host's thread applied. An empty state
// would put every setting back to its default at the next restore.
TEST_F(CSkinBuildTest, AFirstUnansweredHostSaveWritesTheStateTheSkinLoaded) {
    skin = WriteSkin("unanswered.timl", kPersistentGainSkin);
    editor->ChangeSkinFile(skin.c_str());
    ASSERT_TRUE(editor->Open(top));
    auto* gain = Find<Tovik::DataModel::ICaptureParam>("gain");
    ASSERT_NE(gain, nullptr);
    const auto stateWithGain = [&](double value) {
        auto document = std::make_unique<Tovik::Serialization::CMemDataObject>();
        gain->SetValue(value);
        EXPECT_TRUE(editor->Serialize(*document));
        return document;
    };
    const auto opened = stateWithGain(0.25);
    const auto restored = stateWithGain(0.75);
    const auto unansweredSave = [&] {
        Tovik::Serialization::CMemDataObject document;
        std::thread([&] { editor->Serialize(document); }).join();
        driver.Pump();
        gain = Find<Tovik::DataModel::ICaptureParam>("gain");
        gain->SetValue(0.5);
        editor->DeSerialize(document);
        return gain->GetValue();
    };

    editor->Close();
    editor->DeSerialize(*opened);
    ASSERT_TRUE(editor->Open(top));
    driver.Pump();
    gain = Find<Tovik::DataModel::ICaptureParam>("gain");
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->GetValue(), 0.25);
    EXPECT_EQ(unansweredSave(), 0.25);

    std::thread([&] { editor->DeSerialize(*restored); }).join();
    driver.Pump();
    ASSERT_EQ(gain->GetValue(), 0.75);
    EXPECT_EQ(unansweredSave(), 0.75);
}

// A skin's own control picks another skin: the skin stays until the control's command has
// returned, then the new one is built once; the undo point is posted, as the zoom's is, not
// recorded inside the command.
TEST_F(CSkinBuildTest, ASkinFileWrittenByTheSkinsOwnCommandRebuildsAfterIt) {
    Tovik::Testing::CRecordingHistory history;
    Plugin::CGUIConnections connections;
    connections.GetTable().historyManager = &history;
    editor->SetGUIConnections(&connections);
    ASSERT_TRUE(OpenWith("gui.skin_file"));
    history.records = 0;
    const std::string other = WriteSkin("other.timl", SkinBuildSkinText("gui.zoom"));
    bool keptInside = false;
    int recordsInside = -1;
    SkinBuildCall pick([&] {
        auto* file = Find<Tovik::DataModel::ICaptureString>("gui.skin_file");
        ASSERT_NE(file, nullptr);
        file->SetValue(other.c_str());
        recordsInside = history.records;
        driver.Pump();
        keptInside = editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0);
    });
    SkinUITest::RightClickRunning(driver, editor->GetSkinWidget(), pick);
    EXPECT_TRUE(keptInside);
    EXPECT_EQ(recordsInside, 0);
    editor->GetSkinWidget().SetRightClickAction(nullptr, false);
    driver.Pump();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(history.records, 1);
    EXPECT_STREQ(editor->GetSkinFile(), other.c_str());
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(other.c_str(), 1.0));
    EXPECT_NE(Model().GetObjects().GetObject("gui.zoom"), nullptr);
    editor->SetGUIConnections(nullptr);
}

TEST_F(CSkinBuildTest, TheScreenScaleIsTheEditorsWindowsDPI) {
    if (!HasDpiTable())
        GTEST_SKIP() << "no DPI table";
    Win::DestroyWindow(top);
    driver.SetMonitors({{{0, 0, 2880, 1620}, 144, true}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
    ASSERT_TRUE(OpenWith("gui.zoom"));
    EXPECT_EQ(editor->GetSkinWidget().GetSkinData().GetScreenScaleFactor(), 1.5);
}

// The plug-in's objects: only those the skin names, without their companions.
TEST_F(CSkinBuildTest, ThePluginsObjectsAreExportedOnlyAsTheSkinRefersToThem) {
    Tovik::Testing::CPluginTestHost host({}, Tovik::Products::Wah::CreateFilter());
    host.Init();
    const Plugin::CGUIConnections connections =
        host.internals->GetGUIConnections(host.params.get(), nullptr);
    editor->SetGUIConnections(&connections);

    ASSERT_TRUE(OpenWith("gui.zoom"));
    EXPECT_TRUE(NamesStartingWith("dsp.").empty());
    EXPECT_TRUE(NamesStartingWith("midi.").empty());

    editor->Close();
    ASSERT_TRUE(OpenWith("dsp.input3;midi.input3.cc"));
    EXPECT_EQ(NamesStartingWith("dsp."), std::vector<std::string>{"dsp.input3"});
    EXPECT_EQ(NamesStartingWith("midi."), std::vector<std::string>{"midi.input3.cc"});
    editor->Close();
    editor->SetGUIConnections(nullptr);
}

// The plug-in model's own models live on its thread: the skin reaches their objects through
// proxies of its own model, never the objects themselves.
TEST_F(CSkinBuildTest, ThePluginModelsModelsJoinThroughProxies) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("plugin-skin-build-model-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "model.model") << "<MODEL id='pm'><EXPOSED_OBJECTS object_ids='level'/>"
                                             "<PARAM id='level' max='10'/></MODEL>";
    {
        Tovik::Testing::CPluginTestHost host;
        host.Init();
        Plugin::CGUIConnections connections =
            host.internals->GetGUIConnections(host.params.get(), nullptr);
        Tovik::Testing::CFolderPluginModel pluginModel(folder.string());
        pluginModel.Connect(&connections);
        Tovik::AppEngine::ISkinModel* worker = pluginModel.GetModel();
        ASSERT_NE(worker, nullptr);
        Tovik::Runtime::IDynamicObject* level = worker->GetObjects().GetObject("level");
        ASSERT_NE(level, nullptr);
        connections.GetTable().model = &pluginModel;
        editor->SetGUIConnections(&connections);

        ASSERT_TRUE(OpenWith("pm.level"));
        Tovik::Runtime::IDynamicObject* shown = Model().GetObjects().GetObject("pm.level");
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, level);
        auto* proxy = Find<Tovik::DataModel::ICaptureParam>("pm.level");
        ASSERT_NE(proxy, nullptr);
        auto* source = Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureParam>(*level);
        ASSERT_NE(source, nullptr);

        // The skin writes; the value reaches the model on the model's thread.
        double seen = -1;
        SkinBuildCall read([&] { seen = source->GetValue(); });
        proxy->BeginCapture();
        proxy->SetValue(4);
        proxy->EndCapture();
        for (int i = 0; i < 200 && seen != 4; ++i) {
            driver.Pump();
            worker->GetThreadInvoker()->InvokeSync(&read, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(seen, 4);
        // The model's thread changes it; the skin's proxy follows on the window's thread.
        SkinBuildCall write([&] { source->SetValue(7); });
        worker->GetThreadInvoker()->InvokeSync(&write, false);
        for (int i = 0; i < 200 && proxy->GetValue() != 7; ++i) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(proxy->GetValue(), 7);

        editor->Close();
        editor->SetGUIConnections(nullptr);
        pluginModel.Connect(nullptr);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
