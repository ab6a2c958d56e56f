#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginFilePaths.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "../../support/RecordingHistory.h"
#include "../../support/UnhurriedRuns.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "core/runtime/DynamicObject.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "serialization/MemDataObject.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EditorSkinSelectionTest {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CAudioPluginDefaultSettings;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;

// The plug-in's data folder of the test: the factory default skin "Skins/default.xml" and the
// global settings file beside it.
class CSkinSelectionPaths : public Tovik::Audio::Plugin::CAudioPluginFilePathsBase {
public:
    explicit CSkinSelectionPaths(const std::string& folder) {
        m_dataFolder = folder.c_str();
        m_factorySkinsFolder = (folder + "/Skins/").c_str(); // with the product's final '/'
        m_defaultSkinFile = (folder + "/Skins/default.xml").c_str();
        m_globalSettingsFile = (folder + "/user/global.pref").c_str();
    }
};

constexpr const char* kLoadFailedBox =
    "Error: Could not load skin. Please choose a valid skin file or cancel to load default.";
constexpr const char* kChoiceFailedBox =
    "Error: Could not load skin. Please choose a valid skin file or cancel.";
constexpr const char* kFactoryFailedBox =
    "Error: Could not load factory default skin. Please reinstall the software.";
// The skin widget's own report of a skin with errors.
constexpr const char* kSkinReportBox = "TIML Loading Error";

// An editor over global settings in a data folder of the test, with skins "default" (the
// factory default), "global", "own" and "other" (each of its own width) and "broken" (a skin
// that does not parse); "missing" names no file. Opened in a window of the test.
class EditorSkinSelection : public GuiTest::CFixture {
protected:
    EditorSkinSelection() {
        std::filesystem::create_directories(m_folder + "/Skins");
        int width = 100;
        for (const char* name : {"default", "global", "own", "other"})
            WriteSkin(name, "<SKIN width=\"" + std::to_string(width += 10) + "\" height=\"50\"/>");
        WriteSkin("broken", "<SKIN><COLUMN></SKIN>");
        global = std::make_unique<CAudioPluginDefaultSettings>(&paths);
        global->SetSkinFile(Skin("global").c_str());
        auto& table = connections.GetTable();
        table.defaultSettings = global.get();
        table.dataPaths = &paths;
        table.historyManager = &history;
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 600, 400);
        NewEditor();
    }
    ~EditorSkinSelection() override {
        editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
        editor.reset();
        Win::DestroyWindow(top);
        std::filesystem::remove_all(m_folder);
    }

    void NewEditor() {
        if (editor)
            editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
        editor = std::make_unique<CAudioPluginSkinGUI>();
        editor->GetSkinWidget().GetAliveChangedEvent().AddListener(&m_aliveChanged);
    }
    std::string Skin(const std::string& name) const {
        return name == "default" ? m_folder + "/Skins/default.xml" : m_folder + "/" + name + ".xml";
    }
    void WriteSkin(const std::string& name, const std::string& text) {
        std::ofstream(Skin(name)) << text;
    }
    // The preset's own skin ("" follows the global skin), connected and opened as the preset
    // was loaded: unmarked, nothing recorded.
    void OpenWith(const std::string& own) {
        if (!own.empty())
            editor->ChangeSkinFile(Skin(own).c_str());
        editor->SetModified(false);
        editor->SetGUIConnections(&connections);
        EXPECT_TRUE(editor->Open(top));
        driver.Pump();
        history.records = 0;
        loads = 0;
    }
    // The skin the widget shows, by name; "none" without one.
    // A skin with one persistent value, "level".
    static constexpr const char* kLevelSkin =
        "<SKIN width='120' height='50'><MODEL><PARAM id='level' min='0' max='1' default='0.5' "
        "persistent='true'/><REQUIRED_OBJECTS object_ids='level'/></MODEL></SKIN>";
    Tovik::DataModel::ICaptureParam* Level() {
        return editor->GetSkinWidget()
            .GetSkinData()
            .GetModel()
            .GetObjects()
            .GetTypedObject<Tovik::DataModel::ICaptureParam>("level", false);
    }
    std::string Shown() {
        for (const char* name : {"default", "global", "own", "other", "broken"}) {
            if (editor->GetSkinWidget().IsSkinLoaded(Skin(name).c_str(), 1.0))
                return name;
        }
        return "none";
    }
    std::string Named(const std::string& path) const {
        for (const char* name : {"default", "global", "own", "other", "broken", "missing"}) {
            if (path == Skin(name))
                return name;
        }
        return path.empty() ? "" : "?" + path;
    }
    std::string GlobalSetting() {
        char* path = nullptr;
        global->GetSkinFile(path);
        const Tovik::Core::CCharString file(path, true);
        return Named(static_cast<const char*>(file));
    }
    // The file dialogs and boxes shown since the last call: a dialog as its title and, after
    // "@", the name of its initial file; a box as "caption: text", the skin widget's own report
    // by its caption.
    std::vector<std::string> Requests() {
        std::vector<std::string> shown;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests()) {
            if (request.kind == Win::SAgentRequest::EKind::File) {
                if (editor) {
                    EXPECT_EQ(request.owner, editor->GetWindowHandle());
                }
                EXPECT_EQ(request.file.filters.size(), 1u);
                if (!request.file.filters.empty()) {
                    EXPECT_EQ(request.file.filters[0].description, "Skin Files (*.xml)");
                    EXPECT_EQ(request.file.filters[0].pattern, "*.xml");
                }
                shown.push_back(request.file.title + "@" + Named(request.file.initialFile));
            } else if (request.kind == Win::SAgentRequest::EKind::MessageBox) {
                const auto& box = request.messageBox;
                shown.push_back(box.caption == kSkinReportBox ? box.caption
                                                              : box.caption + ": " + box.text);
            }
        }
        return shown;
    }
    // Whether another thread (a host's, saving the state) takes the editor's lock now, as it
    // does at once when this thread holds none. A hang guard of 30 s ends the test run, since
    // the thread would stay blocked on a lock about to be destroyed.
    bool LockFreeForAnotherThread() {
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        std::thread([open = editor.get(), taken] {
            open->GetSkinFile();
            taken->set_value();
        }).detach();
        if (done.wait_for(std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs)) ==
            std::future_status::ready)
            return true;
        ADD_FAILURE() << "the editor's lock is held while a box is up";
        std::abort();
    }
    // Queues the user's answers to the file dialogs: a skin's name, or "" to cancel.
    void QueueChoices(const std::vector<std::string>& choices) {
        for (const std::string& choice : choices) {
            if (choice.empty())
                driver.Agent().QueueFileCancel();
            else
                driver.Agent().QueueFile(Skin(choice));
        }
    }

    std::string m_folder = (std::filesystem::temp_directory_path() /
                            ("editor-skin-selection-" + std::to_string(getpid())))
                               .string();
    CSkinSelectionPaths paths{m_folder};
    std::unique_ptr<CAudioPluginDefaultSettings> global;
    Tovik::Testing::CRecordingHistory history;
    // Connected only where a test says so.
    Tovik::Audio::Plugin::CMIDIController controller{0, 0};
    Tovik::Audio::Plugin::CGUIConnections connections;
    Win::HWND top = nullptr;
    std::unique_ptr<CAudioPluginSkinGUI> editor;
    // Skin builds since the editor opened: each new skin model comes alive once.
    int loads = 0;
    Tovik::Testing::CFunctionCommand m_aliveChanged{[this] {
        if (editor->GetSkinWidget().IsAlive())
            ++loads;
    }};
};

// Opening the editor: which skin the preset's choice, the global setting, the files present and
// the user's answers end with, and every box and dialog on the way, in order.
TEST_F(EditorSkinSelection, OpeningFallsBackFromSkinToSkin) {
    const std::string ownTitle = "Choose skin for current preset@";
    const std::string globalTitle = "Choose global skin@";
    struct SCase {
        const char* what;
        std::string own;           // "" follows the global skin
        std::string globalSetting; // a skin's name
        bool factoryBroken;
        std::vector<std::string> choices; // "" cancels
        std::string shown;
        bool useGlobalAfter;
        std::string globalSettingAfter;
        std::vector<std::string> requests;
    };
    const std::vector<SCase> cases = {
        {"own skin loads", "own", "global", false, {}, "own", false, "global", {}},
        {"global skin loads", "", "global", false, {}, "global", true, "global", {}},
        {"own skin gone: the global skin",
         "missing",
         "global",
         false,
         {},
         "global",
         true,
         "global",
         {}},
        {"global setting names no file: the factory default, quietly",
         "",
         "missing",
         false,
         {},
         "default",
         true,
         "missing",
         {}},
        {"own skin broken, cancelled: the global skin",
         "broken",
         "global",
         false,
         {""},
         "global",
         true,
         "global",
         {kSkinReportBox, kLoadFailedBox, ownTitle + "broken"}},
        {"own and global skins broken, cancelled: the factory default, which becomes global",
         "broken",
         "broken",
         false,
         {""},
         "default",
         true,
         "default",
         {kSkinReportBox, kLoadFailedBox, ownTitle + "broken", kSkinReportBox}},
        {"nothing loads: reported, no skin",
         "broken",
         "broken",
         true,
         {""},
         "none",
         true,
         "broken",
         {kSkinReportBox, kLoadFailedBox, ownTitle + "broken", kSkinReportBox, kSkinReportBox,
          kFactoryFailedBox}},
        {"global skin broken, another chosen: it becomes the global skin",
         "",
         "broken",
         false,
         {"other"},
         "other",
         true,
         "other",
         {kSkinReportBox, kLoadFailedBox, globalTitle + "broken"}},
        {"failed choices reported each, then one that loads stays the preset's own",
         "broken",
         "global",
         false,
         {"missing", "broken", "own"},
         "own",
         false,
         "global",
         {kSkinReportBox, kLoadFailedBox, ownTitle + "broken", kSkinReportBox, kChoiceFailedBox,
          ownTitle, kSkinReportBox, kChoiceFailedBox, ownTitle + "broken"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        global->SetSkinFile(Skin(test.globalSetting).c_str());
        if (test.factoryBroken)
            WriteSkin("default", "<SKIN><COLUMN></SKIN>");
        QueueChoices(test.choices);
        OpenWith(test.own);
        EXPECT_EQ(Shown(), test.shown);
        EXPECT_EQ(editor->IsUsingGlobalSkin(), test.useGlobalAfter);
        EXPECT_EQ(GlobalSetting(), test.globalSettingAfter);
        EXPECT_EQ(Requests(), test.requests);
        EXPECT_EQ(driver.Agent().UnusedAnswers(), 0u);
        EXPECT_FALSE(editor->IsModified());

        NewEditor();
        WriteSkin("default", "<SKIN width=\"110\" height=\"50\"/>");
    }
}

// Picking a skin of the lists: another one loads as the preset's own, kept as one normalised
// path, and marks the preset with an undo state; the preset's own skin picked again, written
// another way, changes nothing; the global skin picked while followed becomes the preset's own
// without a rebuild.
TEST_F(EditorSkinSelection, SelectedSkinBecomesThePresetsOwn) {
    OpenWith("");
    const std::string own = Skin("own");
    const std::string doubled = own.substr(0, own.rfind('/')) + "//./own.xml";
    editor->SelectSkinFile(doubled.c_str());
    EXPECT_EQ(std::string(editor->GetSkinFile()), own);
    EXPECT_EQ(Shown(), "own");
    EXPECT_FALSE(editor->IsUsingGlobalSkin());
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);

    editor->SetModified(false);
    for (const std::string& again : {own, doubled}) {
        editor->SelectSkinFile(again.c_str());
        EXPECT_EQ(Shown(), "own");
        EXPECT_EQ(loads, 1);
        EXPECT_FALSE(editor->IsModified());
        EXPECT_EQ(history.records, 1);
    }

    editor->UseGlobalSkin();
    loads = 0;
    editor->SetModified(false);
    editor->SelectSkinFile(Skin("global").c_str());
    EXPECT_FALSE(editor->IsUsingGlobalSkin());
    EXPECT_EQ(Shown(), "global");
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 3);
    EXPECT_TRUE(Requests().empty());
}

// A skin command or build asked for inside a message of the skin widget (a menu's item, a skin's
// button) is deferred whole: nothing of the skin changes during the message, and once it has
// ended the skin loads with the editor's objects in it.
TEST_F(EditorSkinSelection, ASkinCommandAskedInsideAMessageOfTheSkinRunsAfterIt) {
    WriteSkin("own", "<SKIN width='100' height='50'><MODEL><REQUIRED_OBJECTS "
                     "object_ids='gui.zoom'/></MODEL></SKIN>");
    OpenWith("");
    const struct {
        const char* what;
        std::function<void()> command;
        std::string shown;
        std::vector<std::string> requests;
    } cases[] = {
        {"a skin of the lists", [this] { editor->SelectSkinFile(Skin("own").c_str()); }, "own", {}},
        {"the global skin", [this] { editor->UseGlobalSkin(); }, "global", {}},
        {"the skin choice dialog",
         [this] {
             QueueChoices({"own"});
             editor->LoadSkinFromDialog();
         },
         "own",
         {"Choose skin for current preset@global"}},
        {"a build of another file",
         [this] {
             editor->ChangeSkinFile(Skin("other").c_str());
             EXPECT_FALSE(editor->BuildAndLoadSkin(top));
         },
         "other",
         {}},
        {"a load of another file",
         [this] {
             editor->ChangeSkinFile(Skin("own").c_str());
             EXPECT_FALSE(editor->LoadSkin());
         },
         "own",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Shown();
        std::string shownInside;
        Tovik::System::InvokeAsyncOwned(editor->GetSkinWidget().GetThreadInvoker(),
                                        std::make_unique<Tovik::Testing::CFunctionCommand>([&] {
                                            c.command();
                                            shownInside = Shown();
                                        }));
        driver.Pump();
        EXPECT_EQ(shownInside, before);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(editor->GetSkinWidget()
                          .GetSkinData()
                          .GetModel()
                          .GetObjects()
                          .GetTypedObject<Tovik::DataModel::IConstCaptureParam>("gui.zoom",
                                                                                false) != nullptr,
                  c.shown == "own");
        EXPECT_EQ(Requests(), c.requests);
    }
}

// The host deletes the editor, or the whole instance, from another of its windows while the
// skin choice dialog is up, run at once or deferred from a message of the skin: the dialog ends,
// and neither the choice nor the commands around it touch the editor, its lock or the
// instance afterwards (AddressSanitizer).
TEST_F(EditorSkinSelection, TheEditorGoesWhileTheSkinChoiceDialogIsUp) {
    for (const bool deferred : {false, true}) {
        for (const bool instance : {false, true}) {
            SCOPED_TRACE(std::string(deferred ? "deferred" : "at once") +
                         (instance ? ", the instance too" : ""));
            global = std::make_unique<CAudioPluginDefaultSettings>(&paths);
            global->SetSkinFile(Skin("global").c_str());
            connections.GetTable().defaultSettings = global.get();
            NewEditor();
            OpenWith("own");
            driver.OnIdle([&] {
                editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
                editor.reset();
                if (instance)
                    global.reset();
            });
            if (deferred) {
                Tovik::System::InvokeAsyncOwned(editor->GetSkinWidget().GetThreadInvoker(),
                                                std::make_unique<Tovik::Testing::CFunctionCommand>(
                                                    [this] { editor->LoadSkinFromDialog(); }));
                driver.Pump();
            } else {
                editor->LoadSkinFromDialog();
            }
            driver.Pump();
            EXPECT_EQ(editor, nullptr);
            EXPECT_EQ(driver.Agent().UnusedAnswers(), 0u);
            driver.Agent().Reset();
        }
    }
    NewEditor();
}

// The host deletes the editor, or the whole instance, from another of its windows while a box of
// a skin that does not load is up: the skin widget's own report (of a skin that does not
// pre-parse, or of one whose load fails), or each error box of the editor's, found by its place
// among the requests of the opening. Each box runs without the editor's lock (another thread
// takes it meanwhile), and nothing of
// the editor, its lock, its widget or the instance is touched once it has gone
// (AddressSanitizer).
TEST_F(EditorSkinSelection, TheEditorGoesWhileABoxOfASkinThatDoesNotLoadIsUp) {
    WriteSkin("badaction", "<SKIN right_click_action=\"nothing\"/>");
    const std::string ownTitle = "Choose skin for current preset@broken";
    const struct {
        const char* box; // the box the editor goes in
        std::string own;
        std::string globalSetting;
        bool factoryBroken;
        std::vector<std::string> choices; // "" cancels
        std::vector<std::string> before;  // the requests before that box
    } cases[] = {
        {kSkinReportBox, "broken", "global", false, {}, {}},
        {kSkinReportBox, "badaction", "global", false, {}, {}},
        {kLoadFailedBox, "broken", "global", false, {}, {kSkinReportBox}},
        {kChoiceFailedBox,
         "broken",
         "global",
         false,
         {"missing"},
         {kSkinReportBox, kLoadFailedBox, ownTitle, kSkinReportBox}},
        {kFactoryFailedBox,
         "broken",
         "broken",
         true,
         {""},
         {kSkinReportBox, kLoadFailedBox, ownTitle, kSkinReportBox, kSkinReportBox}},
    };
    for (const auto& test : cases) {
        for (const bool instance : {false, true}) {
            SCOPED_TRACE(std::string(test.box) + " of " + test.own +
                         (instance ? ", the instance too" : ""));
            global = std::make_unique<CAudioPluginDefaultSettings>(&paths);
            global->SetSkinFile(Skin(test.globalSetting).c_str());
            connections.GetTable().defaultSettings = global.get();
            if (test.factoryBroken)
                WriteSkin("default", "<SKIN><COLUMN></SKIN>");
            NewEditor();
            editor->ChangeSkinFile(Skin(test.own).c_str());
            editor->SetGUIConnections(&connections);
            QueueChoices(test.choices);
            std::vector<std::string> before;
            driver.OnRequest(static_cast<int>(test.before.size()), [&] {
                before = Requests();
                EXPECT_TRUE(LockFreeForAnotherThread());
                editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
                editor.reset();
                if (instance)
                    global.reset();
            });
            EXPECT_FALSE(editor->Open(top));
            driver.Pump();
            EXPECT_EQ(editor, nullptr);
            EXPECT_EQ(before, test.before);
            // The widget's report belongs to the host's window and is answered; the editor's
            // boxes go with its window. Nothing is asked after them.
            EXPECT_EQ(Requests(), test.box == kSkinReportBox
                                      ? std::vector<std::string>{kSkinReportBox}
                                      : std::vector<std::string>{});
            EXPECT_EQ(driver.Agent().UnusedAnswers(), 0u);
            WriteSkin("default", "<SKIN width=\"110\" height=\"50\"/>");
        }
    }
    NewEditor();
}

// "Use Global Skin": with the global skin shown as the preset's own only the choice changes;
// from another skin the global one loads and the preset is marked.
TEST_F(EditorSkinSelection, UseGlobalSkinLoadsOnlyWhatChanged) {
    OpenWith("global");
    editor->UseGlobalSkin();
    EXPECT_TRUE(editor->IsUsingGlobalSkin());
    EXPECT_EQ(Shown(), "global");
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(history.records, 0);

    editor->SelectSkinFile(Skin("own").c_str());
    editor->SetModified(false);
    history.records = 0;
    editor->UseGlobalSkin();
    EXPECT_TRUE(editor->IsUsingGlobalSkin());
    EXPECT_EQ(Shown(), "global");
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);
}

// "Save As Global Skin" writes the global settings file, which other settings over the same
// folder read back; the skin shown stays and the preset follows the global skin.
TEST_F(EditorSkinSelection, SaveAsGlobalSkinWritesTheGlobalSettings) {
    OpenWith("own");
    editor->SaveAsGlobalSkin();
    EXPECT_TRUE(editor->IsUsingGlobalSkin());
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(Shown(), "own");
    EXPECT_EQ(loads, 0);
    CAudioPluginDefaultSettings reread(&paths);
    reread.Load();
    char* path = nullptr;
    reread.GetSkinFile(path);
    const Tovik::Core::CCharString file(path, true);
    EXPECT_EQ(Named(static_cast<const char*>(file)), "own");

    // Once following the global skin, saving again leaves the preset's mark as it is.
    editor->SetModified(false);
    editor->SaveAsGlobalSkin();
    EXPECT_FALSE(editor->IsModified());
}

// A skin imposed by a derived editor replaces the preset's choice without loading it.
TEST_F(EditorSkinSelection, ChangeSkinFileDoesNotLoad) {
    OpenWith("");
    editor->ChangeSkinFile(Skin("other").c_str());
    EXPECT_EQ(std::string(editor->GetSkinFile()), Skin("other"));
    EXPECT_FALSE(editor->IsUsingGlobalSkin());
    EXPECT_EQ(Shown(), "global");
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);
    // The same file again is no change.
    editor->ChangeSkinFile(Skin("other").c_str());
    EXPECT_EQ(history.records, 1);
}

// "Load...": a file that loads becomes the preset's own; cancelling after a failed choice shows
// the skin of the preset's choice again and changes nothing else.
TEST_F(EditorSkinSelection, LoadSkinFromDialog) {
    for (const bool followsGlobal : {true, false}) {
        SCOPED_TRACE(followsGlobal ? "following the global skin" : "own skin");
        NewEditor();
        OpenWith(followsGlobal ? "" : "own");
        const std::string before = followsGlobal ? "global" : "own";
        QueueChoices({"broken", ""});
        editor->LoadSkinFromDialog();
        EXPECT_EQ(Requests(), (std::vector<std::string>{"Choose skin for current preset@" + before,
                                                        kSkinReportBox, kChoiceFailedBox,
                                                        "Choose skin for current preset@broken"}));
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(editor->IsUsingGlobalSkin(), followsGlobal);
        EXPECT_FALSE(editor->IsModified());
        EXPECT_EQ(history.records, 0);

        QueueChoices({"other"});
        editor->LoadSkinFromDialog();
        EXPECT_EQ(Shown(), "other");
        EXPECT_FALSE(editor->IsUsingGlobalSkin());
        EXPECT_TRUE(editor->IsModified());
        EXPECT_EQ(history.records, 1);
        EXPECT_EQ(GlobalSetting(), "global");
        Requests();
    }
}

// "Reload Skin" rebuilds the skin shown once the window's thread runs, from the editor and from
// the skin's "gui.Reload" (offered with a MIDI controller) alike.
TEST_F(EditorSkinSelection, ReloadSkinRebuilds) {
    WriteSkin("own", "<SKIN width=\"100\" height=\"50\"><MODEL><REQUIRED_OBJECTS "
                     "object_ids=\"gui.Reload\"/></MODEL></SKIN>");
    connections.GetTable().midiController = &controller;
    OpenWith("own");
    ASSERT_EQ(Shown(), "own");
    editor->ReloadSkin();
    editor->ReloadSkin();
    EXPECT_EQ(loads, 0);
    driver.Pump();
    EXPECT_EQ(loads, 1);
    Tovik::Runtime::IDynamicObject* object =
        editor->GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject("gui.Reload");
    auto* action =
        object ? Tovik::Runtime::QueryInterface<Tovik::DataModel::Objects::IConstAction>(*object)
               : nullptr;
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->GetInfo().GetName(), "Reload Skin");
    action->Execute();
    driver.Pump();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(Shown(), "own");
}

// A skin of many windows reloaded by the editor, four times by each way a user asks for it from
// inside the skin (a zoom written by a control, the skin's "gui.Reload"): every reload keeps every
// window, and says nothing.
TEST_F(EditorSkinSelection, EveryWindowOfASkinIsKeptAcrossTheEditorsReloads) {
    constexpr int kWindows = 20;
    std::string skin = "<SKIN width='100' height='50'>";
    std::string required = "gui.zoom;gui.Reload";
    for (int k = 0; k < kWindows; ++k) {
        const std::string id = "w" + std::to_string(k);
        skin += "<WINDOW id='" + id + "' title='" + id + "' width='40' height='30'/>";
        required += ";" + id + ".visible";
    }
    WriteSkin("own",
              skin + "<MODEL><REQUIRED_OBJECTS object_ids='" + required + "'/></MODEL></SKIN>");
    connections.GetTable().midiController = &controller;
    OpenWith("own");
    ASSERT_EQ(Shown(), "own");
    const auto objects = [this]() -> auto& {
        return editor->GetSkinWidget().GetSkinData().GetModel().GetObjects();
    };
    const auto inSkinMessage = [this](std::function<void()> run) {
        Tovik::System::InvokeAsyncOwned(
            editor->GetSkinWidget().GetThreadInvoker(),
            std::make_unique<Tovik::Testing::CFunctionCommand>(std::move(run)));
        driver.Pump();
    };
    const struct {
        const char* what;
        std::function<void(int)> reload;
    } ways[] = {
        {"a zoom change",
         [&](int reload) {
             inSkinMessage([&objects, reload] {
                 objects()
                     .template GetTypedObject<Tovik::DataModel::ICaptureParam>("gui.zoom", false)
                     ->SetValue(reload % 2 ? 125.0 : 100.0);
             });
         }},
        {"the skin's reload",
         [&](int) {
             inSkinMessage([&objects] {
                 objects()
                     .template GetTypedObject<Tovik::DataModel::Objects::IConstAction>("gui.Reload",
                                                                                       false)
                     ->Execute();
             });
         }},
    };
    for (const auto& way : ways) {
        for (int reload = 1; reload <= 4; ++reload) {
            SCOPED_TRACE(std::string(way.what) + " " + std::to_string(reload));
            const int before = loads;
            way.reload(reload);
            EXPECT_EQ(loads, before + 1);
            for (int k = 0; k < kWindows; ++k)
                EXPECT_NE(objects().template GetTypedObject<Tovik::DataModel::ICaptureParam>(
                              ("w" + std::to_string(k) + ".visible").c_str(), false),
                          nullptr)
                    << k;
            EXPECT_EQ(editor->GetSkinWidget().GetSkinData().GetWindowBudget()->GetWindowCount(),
                      kWindows);
            EXPECT_EQ(Requests(), std::vector<std::string>());
        }
    }
}

// A skin with a REPEAT of 26,000 elements, the global skin: every zoom and reload loads it as
// the open did, with the values of its model, without a word, and the global skin stays.
TEST_F(EditorSkinSelection, ALargeSkinLoadsTheSameAtEveryZoomAndReload) {
    // The editor's zoom is named inside the REPEAT only: a pre-parse that skipped the REPEAT
    // would leave it out of the model and fail the build. Empty copies weigh as copies of
    // elements do, counted at once.
    WriteSkin("big", "<SKIN width='100' height='50'><MODEL><PARAM id='level' min='0' max='1' "
                     "default='0.5' persistent='true'/><REQUIRED_OBJECTS object_ids='level'/>"
                     "</MODEL><REPEAT count='1'><INVISIBLE_PARAM_KNOB param_id='gui.zoom'/>"
                     "<REPEAT count='26000'></REPEAT></REPEAT></SKIN>");
    global->SetSkinFile(Skin("big").c_str());
    OpenWith("");
    const auto level = [this] {
        return editor->GetSkinWidget()
            .GetSkinData()
            .GetModel()
            .GetObjects()
            .GetTypedObject<Tovik::DataModel::ICaptureParam>("level", false);
    };
    ASSERT_TRUE(editor->GetSkinWidget().IsSkinPathLoaded(Skin("big").c_str()));
    ASSERT_NE(level(), nullptr);
    level()->SetValue(0.25);
    const struct {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"zoom 125%",
         [this] {
             editor->SetZoomPercent(125);
         }},
        {"zoom 150%",
         [this] {
             editor->SetZoomPercent(150);
         }},
        {"zoom 100%",
         [this] {
             editor->SetZoomPercent(100);
         }},
        {"reload 1",
         [this] {
             editor->ReloadSkin();
         }},
        {"reload 2",
         [this] {
             editor->ReloadSkin();
         }},
        {"reload 3",
         [this] {
             editor->ReloadSkin();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = loads;
        step.run();
        driver.Pump();
        EXPECT_EQ(loads, before + 1);
        EXPECT_TRUE(editor->GetSkinWidget().IsSkinPathLoaded(Skin("big").c_str()));
        EXPECT_EQ(Requests(), std::vector<std::string>());
        ASSERT_NE(level(), nullptr);
        EXPECT_DOUBLE_EQ(level()->GetValue(), 0.25);
        EXPECT_EQ(GlobalSetting(), "?" + Skin("big"));
        EXPECT_TRUE(editor->IsUsingGlobalSkin());
    }
}

// A reload of the global skin shown that fails stands the factory default in for it when the
// user cancels the choice, for now: the user's global choice stays, and the host's saves keep
// the skin's values for its next load. A file the user chooses instead becomes the global skin.
TEST_F(EditorSkinSelection, AFailedReloadKeepsTheGlobalChoiceAndValuesUnlessTheUserChooses) {
    const std::string good = kLevelSkin;
    const auto level = [this] {
        return Level();
    };
    const struct {
        const char* what;
        std::string choice; // "" cancels
        const char* shown;
        const char* global;
        double saved; // the level the host's save brings back with the global skin
    } cases[] = {
        {"cancelled", "", "default", "global", 0.25},
        {"another chosen", "other", "other", "other", -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        global->SetSkinFile(Skin("global").c_str());
        WriteSkin("global", good);
        NewEditor();
        OpenWith("");
        ASSERT_EQ(Shown(), "global");
        ASSERT_NE(level(), nullptr);
        level()->SetValue(0.25);
        WriteSkin("global", "<SKIN><COLUMN></SKIN>");
        QueueChoices({c.choice});
        editor->ReloadSkin();
        driver.Pump();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(GlobalSetting(), c.global);
        Requests();
        if (c.saved < 0.0)
            continue;
        // The skin standing in stays at another zoom, and keeps what it stands in for; a zoom
        // back to where that skin loaded tries it again (still broken: told, and cancelled).
        editor->SetZoomPercent(125);
        driver.Pump();
        EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(Skin("default").c_str(), 1.25));
        EXPECT_EQ(Requests(), std::vector<std::string>());
        QueueChoices({""});
        editor->SetZoomPercent(100);
        driver.Pump();
        EXPECT_EQ(Shown(), "default");
        EXPECT_EQ(Requests().size(), 3u);
        Tovik::Serialization::CMemDataObject saved;
        ASSERT_TRUE(editor->Serialize(saved));
        // Repaired, the skin comes back with its values: from the host's save in another editor,
        // and when this editor opens again.
        WriteSkin("global", good);
        editor->Close();
        ASSERT_TRUE(editor->Open(top));
        driver.Pump();
        EXPECT_EQ(Requests(), std::vector<std::string>());
        EXPECT_EQ(Shown(), "global");
        ASSERT_NE(level(), nullptr);
        EXPECT_DOUBLE_EQ(level()->GetValue(), c.saved);
        NewEditor();
        OpenWith("");
        ASSERT_EQ(Shown(), "global");
        level()->SetValue(0.75);
        editor->DeSerialize(saved);
        driver.Pump();
        EXPECT_EQ(Shown(), "global");
        ASSERT_NE(level(), nullptr);
        EXPECT_DOUBLE_EQ(level()->GetValue(), c.saved);
        EXPECT_EQ(Requests(), std::vector<std::string>());
    }
}

// Once mended, the skin a stand-in stands for comes back with its values, without a word, by each
// way the user asks for it again: Reload, a zoom back to where it loaded, "Use Global Skin" and
// choosing it from the skins menu.
TEST_F(EditorSkinSelection, TheMendedSkinComesBackWithItsValues) {
    const std::string good = kLevelSkin;
    const auto level = [this] {
        return Level();
    };
    const struct {
        const char* what;
        bool failedAtAZoom;
        std::function<void()> retry;
    } cases[] = {
        {"reload", false,
         [this] {
             editor->ReloadSkin();
         }},
        {"zoom back", true,
         [this] {
             editor->SetZoomPercent(100);
         }},
        {"use global skin", false,
         [this] {
             editor->UseGlobalSkin();
         }},
        {"the skins menu", false,
         [this] {
             editor->SelectSkinFile(Skin("global").c_str());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        global->SetSkinFile(Skin("global").c_str());
        WriteSkin("global", good);
        NewEditor();
        OpenWith("");
        ASSERT_EQ(Shown(), "global");
        ASSERT_NE(level(), nullptr);
        level()->SetValue(0.25);
        WriteSkin("global", "<SKIN><COLUMN></SKIN>");
        QueueChoices({""});
        if (c.failedAtAZoom)
            editor->SetZoomPercent(125);
        else
            editor->ReloadSkin();
        driver.Pump();
        ASSERT_TRUE(editor->GetSkinWidget().IsSkinLoaded(Skin("default").c_str(),
                                                         c.failedAtAZoom ? 1.25 : 1.0));
        Requests();
        WriteSkin("global", good);
        c.retry();
        driver.Pump();
        EXPECT_EQ(Requests(), std::vector<std::string>());
        EXPECT_EQ(Shown(), "global");
        ASSERT_NE(level(), nullptr);
        EXPECT_DOUBLE_EQ(level()->GetValue(), 0.25);
        EXPECT_EQ(GlobalSetting(), "global");
    }
}

// Without global settings or data paths the lookups leave the skin file alone and the global
// commands do nothing; a skin that does not load ends reported, without a skin.
TEST_F(EditorSkinSelection, NoGlobalSettings) {
    auto& table = connections.GetTable();
    table.defaultSettings = nullptr;
    table.dataPaths = nullptr;
    OpenWith("own");
    EXPECT_EQ(Shown(), "own");
    Tovik::Core::CCharString file("kept");
    editor->GetGlobalSkinFile(file);
    editor->GetFactoryDefaultSkinFile(file);
    EXPECT_EQ(std::string(static_cast<const char*>(file)), "kept");
    editor->SaveAsGlobalSkin();
    EXPECT_FALSE(editor->IsUsingGlobalSkin());
    EXPECT_FALSE(editor->IsModified());
    editor->UseGlobalSkin();
    EXPECT_TRUE(editor->IsUsingGlobalSkin());
    EXPECT_EQ(std::string(editor->GetSkinFile()), Skin("own"));
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(editor->IsModified());

    editor->SelectSkinFile(Skin("broken").c_str());
    EXPECT_EQ(Shown(), "none");
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{kSkinReportBox, kLoadFailedBox,
                                        "Choose skin for current preset@broken", kSkinReportBox,
                                        kSkinReportBox, kFactoryFailedBox}));
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(history.records, 0);
}

} // namespace EditorSkinSelectionTest
