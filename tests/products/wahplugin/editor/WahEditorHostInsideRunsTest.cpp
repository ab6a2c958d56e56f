// The host takes the wah's editor away while one of the editor's runs is up, the factory skin
// shown (its buttons run the editor's actions): the editor reconnected, or the instance deleted
// as a host deletes it (the editor let go of its connections first, then deleted with the
// instance). Inside the main menu, the presets menu, "Current Preset Settings", and the box of
// each preset command (Save's from the skin's button), every run ends without touching what
// went (AddressSanitizer); a reconnected editor opens again with its skin bound to the actions
// of the new connections. A broken skin's boxes end with the window the host closes, and
// nothing is asked of the user without it.

#include "WahEditorHost.h"

#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/info/Action.h"
#include "gui/lightwidgets/LightWidget.h"
#include "win/Clipboard.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace WahEditorTest;
using Editor = Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using EPresetAction = Editor::EPresetAction;
namespace GUIWidgets = Tovik::DataModel::GUIWidgets;

// The factory skin's button bound to the editor's action of the name, or null.
GUIWidgets::CGUIImageActionButton* ButtonOf(Editor& editor, const char* action) {
    auto* target = SkinObject<Tovik::DataModel::Objects::IConstAction>(editor, action);
    for (auto* button : WahEditorWidgets<GUIWidgets::CGUIImageActionButton>(editor))
        if (target != nullptr && button->GetActionControl().GetAction() == target)
            return button;
    return nullptr;
}

// Holds the clipboard open on a thread of its own while it lives: a copy on the editor's thread
// fails.
class CHeldClipboard {
public:
    CHeldClipboard()
        : m_thread([this] {
            std::unique_lock lock(m_mutex);
            m_opened = Win::OpenClipboard(nullptr) != 0;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_release; });
            if (m_opened)
                Win::CloseClipboard();
        }) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_opened; });
    }
    ~CHeldClipboard() {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CHeldClipboard(const CHeldClipboard&) = delete;
    CHeldClipboard& operator=(const CHeldClipboard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_opened = false;
    bool m_release = false;
    std::thread m_thread;
};

enum class EHostStep { kDeletesTheInstance, kReconnects };

const char* HostStepName(EHostStep step) {
    return step == EHostStep::kReconnects ? "the editor reconnected" : "the instance deleted";
}

class WahEditorHostInsideRuns : public CWahEditorTest {
protected:
    // The user preset the failing commands work on: saved as a file, then replaced by a folder,
    // so that saving to it and loading it again fail.
    void BreakCurrentUserPreset(CWahInstance& wah) {
        Editor& editor = *wah.Editor();
        const std::string path =
            (std::filesystem::path(
                 editor.GetGUIConnections().GetTable().dataPaths->GetUserPresetsFolder()) /
             "Inside Runs.preset")
                .string();
        std::filesystem::remove_all(path);
        driver.Agent().QueueFile(path);
        editor.GetPresetAction(EPresetAction::kSaveAs)->Execute();
        driver.RunFor(50);
        EXPECT_EQ(driver.Agent().TakeRequests().size(), 1u); // the file dialog
        EXPECT_TRUE(editor.LoadPresetFile(path.c_str(), nullptr));
        driver.RunFor(50);
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        ASSERT_STREQ(editor.GetPresetSavePath(), path.c_str());
    }
    void Click(Editor& editor, const char* action) {
        GUIWidgets::CGUIImageActionButton* button = ButtonOf(editor, action);
        ASSERT_NE(button, nullptr) << action;
        const auto corner = button->GetPositionInHost();
        driver.AdvanceTime(1000);
        driver.Click(editor.GetWindowHandle(),
                     {static_cast<int>(corner.x + button->GetSize().width / 2),
                      static_cast<int>(corner.y + button->GetSize().height / 2)});
    }
    // What the host does inside the run.
    void Step(std::unique_ptr<CWahInstance>& wah, EHostStep step) {
        switch (step) {
        case EHostStep::kDeletesTheInstance:
            wah->ShutDownWithTheViewOpen();
            wah.reset();
            break;
        case EHostStep::kReconnects: {
            Editor& editor = *wah->Editor();
            const Tovik::Audio::Plugin::CGUIConnections connections = editor.GetGUIConnections();
            editor.SetGUIConnections(&connections);
            break;
        }
        }
    }
    // The windows left under the host's window, and visible windows of no owner but the host's.
    int LeftWindows() {
        int windows = 0;
        driver.FindWindow([&windows, this](Win::HWND window) {
            Win::HWND root = window;
            while (Win::HWND parent = Win::GetParent(root))
                root = parent;
            if (window != hostWindow && (root == hostWindow || Win::IsWindowVisible(window)))
                ++windows;
            return false;
        });
        return windows;
    }
};

// Each run of the editor, started as the user starts it (a button of the factory skin, the
// editor's action), and the request of the user agent inside which the host steps in (-1: the
// settings dialog, which is a window of the editor's own).
struct SInsideRun {
    const char* name;
    bool brokenPreset; // the current preset is a user file replaced by a folder
    int request;
    std::function<void(Editor&)> start;
    // The caption of the box that tells the user, once the instance went, what the run could
    // not do (a confirmed save); null: none.
    const char* afterDeletion;
};

TEST_F(WahEditorHostInsideRuns, EachRunEndsCleanlyWhateverTheHostDoesInsideIt) {
    const std::string damaged =
        (std::filesystem::temp_directory_path() /
         ("wah-inside-runs-damaged-" + std::to_string(getpid()) + ".preset"))
            .string();
    std::ofstream(damaged) << "not a preset";
    std::string userDefault;
    const auto action = [](EPresetAction which) {
        return [which](Editor& e) {
            e.GetPresetAction(which)->Execute();
        };
    };
    const SInsideRun runs[] = {
        {"main menu", false, 0, [this](Editor& e) { Click(e, "OpenMenu"); }, nullptr},
        {"presets menu", false, 0, [this](Editor& e) { Click(e, "OpenPresetsMenu"); }, nullptr},
        {"Current Preset Settings", false, -1, [](Editor& e) { e.ShowPresetSettings(); }, nullptr},
        {"Save, from the skin's button", true, 0,
         [this](Editor& e) { Click(e, "SaveCurrentPreset"); }, nullptr},
        {"Save As...", true, 1,
         [this, action](Editor& e) {
             driver.Agent().QueueFile(e.GetPresetSavePath());
             action(EPresetAction::kSaveAs)(e);
         },
         nullptr},
        {"Copy", false, 0,
         [action](Editor& e) {
             const CHeldClipboard held;
             action(EPresetAction::kCopy)(e);
         },
         nullptr},
        {"Paste", false, 0,
         [action](Editor& e) {
             Win::OpenClipboard(nullptr);
             Win::EmptyClipboard();
             Win::CloseClipboard();
             action(EPresetAction::kPaste)(e);
         },
         nullptr},
        {"Load...", false, 1,
         [this, action, &damaged](Editor& e) {
             driver.Agent().QueueFile(damaged);
             action(EPresetAction::kLoad)(e);
         },
         nullptr},
        {"Revert", true, 0, action(EPresetAction::kRevert), nullptr},
        // A folder in the way of the user default: its error box is up.
        {"Save As User Default", false, 0,
         [action, &userDefault](Editor& e) {
             userDefault =
                 (std::filesystem::path(
                      e.GetGUIConnections().GetTable().dataPaths->GetUserPresetsFolder()) /
                  "Default.preset")
                     .string();
             std::filesystem::create_directories(userDefault);
             action(EPresetAction::kSaveAsUserDefault)(e);
         },
         nullptr},
    };
    for (const SInsideRun& run : runs) {
        SCOPED_TRACE(run.name);
        auto wah = std::make_unique<CWahInstance>();
        ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        Editor& editor = *wah->Editor();
        if (run.brokenPreset) {
            ASSERT_NO_FATAL_FAILURE(BreakCurrentUserPreset(*wah));
        }
        // Reconnected inside the run, then, opened again, deleted with the instance inside it.
        for (const EHostStep step : {EHostStep::kReconnects, EHostStep::kDeletesTheInstance}) {
            SCOPED_TRACE(HostStepName(step));
            ASSERT_EQ(TakeMessages(), std::vector<std::string>());
            bool stepped = false;
            const auto hostStep = [&wah, &stepped, step, this] {
                stepped = true;
                Step(wah, step);
            };
            if (run.request >= 0) {
                driver.OnRequest(run.request, hostStep);
            } else {
                driver.OnIdle([this, hostStep] {
                    const Win::HWND dialog = driver.FindWindow([](Win::HWND hwnd) {
                        char title[256] = {};
                        Win::GetWindowTextA(hwnd, title, sizeof title);
                        return Win::IsWindowVisible(hwnd) &&
                               std::string(title).find("Current Preset Settings") !=
                                   std::string::npos;
                    });
                    if (dialog == nullptr)
                        return;
                    hostStep();
                    // Owned by the host's window, which stays (the editor's is a child of it):
                    // the user closes it.
                    if (Win::IsWindow(dialog))
                        Win::PostMessageW(dialog, Win::WM_CLOSE, 0, 0);
                });
            }
            run.start(editor);
            driver.Pump();
            EXPECT_TRUE(stepped);
            std::vector<std::string> boxes;
            for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
                if (request.kind == Win::SAgentRequest::EKind::MessageBox)
                    boxes.push_back(request.messageBox.caption);
            if (step == EHostStep::kDeletesTheInstance) {
                EXPECT_EQ(wah, nullptr);
                if (run.afterDeletion != nullptr) {
                    EXPECT_NE(std::find(boxes.begin(), boxes.end(), run.afterDeletion),
                              boxes.end());
                }
                continue;
            }
            ASSERT_NE(wah, nullptr);
            // Opened again, the skin's buttons run the actions of the new connections.
            ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
            driver.Pump();
            EXPECT_TRUE(editor.GetSkinWidget().IsAlive());
            ASSERT_NE(editor.GetUndoAction(), nullptr);
            GUIWidgets::CGUIImageActionButton* undo = ButtonOf(editor, "Undo");
            ASSERT_NE(undo, nullptr);
            EXPECT_EQ(undo->GetActionControl().GetAction(), editor.GetUndoAction());
        }
        driver.Pump();
        EXPECT_EQ(LeftWindows(), 0);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>());
        driver.Agent().Reset();
    }
    std::filesystem::remove(damaged);
    if (!userDefault.empty())
        std::filesystem::remove_all(userDefault);
}

// The global skin does not load: the editor's box follows the skin's report, then the choice of
// another skin, and the host closes the editor inside one of them. The box or dialog the editor
// owned ends unanswered with its window, the report (the host's window's) is answered, and
// nothing more is asked: no dialog without an owner, no box saying the factory skin is broken
// when only the window went.
TEST_F(WahEditorHostInsideRuns, ClosingTheEditorInsideABrokenSkinsBoxesEndsThem) {
    const std::string broken = (std::filesystem::temp_directory_path() /
                                ("wah-inside-runs-broken-" + std::to_string(getpid()) + ".xml"))
                                   .string();
    std::ofstream(broken) << "<SKIN><COLUMN></SKIN>";
    const std::string report = "box";
    const std::string loadFailed = "box: Error: Could not load skin. Please choose a valid skin "
                                   "file or cancel to load default.";
    // The request the host closes the editor in, and the requests answered.
    const struct {
        int closedIn;
        std::vector<std::string> answered;
    } cases[] = {
        {0, {report}},
        {1, {report}},
        {2, {report, loadFailed}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.closedIn);
        auto wah = std::make_unique<CWahInstance>();
        Tovik::Audio::Plugin::IAudioPluginDefaultSettings& global =
            *wah->Editor()->GetGUIConnections().GetTable().defaultSettings;
        char* saved = nullptr;
        global.GetSkinFile(saved);
        const std::unique_ptr<char[]> savedSkin(saved);
        global.SetSkinFile(broken.c_str());
        driver.OnRequest(test.closedIn, [&] { wah->CloseView(); });
        wah->OpenView(hostWindow);
        driver.Pump();
        std::vector<std::string> requests;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
            requests.push_back(
                request.kind == Win::SAgentRequest::EKind::File ? "file: " + request.file.title
                : request.messageBox.caption == "Error" ? "box: Error: " + request.messageBox.text
                                                        : "box");
        EXPECT_EQ(requests, test.answered);
        EXPECT_EQ(wah->Editor()->GetWindowHandle(), nullptr);
        EXPECT_EQ(LeftWindows(), 0);
        global.SetSkinFile(savedSkin.get());
        wah.reset();
        driver.Agent().Reset();
    }
    std::filesystem::remove(broken);
}

} // namespace
