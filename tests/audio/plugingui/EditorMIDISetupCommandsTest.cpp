#include "audio/plugingui/editor/EditorMIDISetupCommands.h"

#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "../../support/RecordingHistory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "audio/plugin/AudioEngineControl.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/pluginsettings/dialogs/ActionTriggerSetupDialog.h"
#include "audio/pluginsettings/dialogs/ControlSetupDialog.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/info/Action.h"
#include "support/PluginEditorDouble.h"
#include "win/Controls.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EditorMIDISetupCommandsTest {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Editor = Plugin::CAudioPluginSkinGUI;
using MenuCommand = Editor::CMIDIAutomSetupMenuCommand;
using TriggerMenuCommand = Editor::CMIDITriggerSetupMenuCommand;

// A real plug-in instance (three filter parameters behind the bypass, one output), its editor
// open in a window of the test with a skin that refers to the names given, global settings
// without a file, an engine of the test's own and an undo history that counts the skin's
// gestures.
class EditorMIDISetup : public GuiTest::CFixture {
protected:
    EditorMIDISetup() {
        host.Init();
        connections = host.internals->GetGUIConnections(host.params.get(), &outputs);
        connections.GetTable().defaultSettings = &global;
        // The two transport triggers and the play switch, but no record switch.
        engine.tapTempo = &tapTempo;
        engine.rewind = &rewind;
        engine.play = &play;
        connections.GetTable().processingStatus = &engine;
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 600, 400);
        editor = std::make_unique<Editor>();
        editor->SetGUIConnections(&connections);
    }
    ~EditorMIDISetup() override {
        editor.reset();
        Win::DestroyWindow(top);
        std::filesystem::remove(m_skin);
    }

    void OpenWith(const std::string& ids) {
        std::ofstream(m_skin) << "<SKIN width=\"100\" height=\"50\"><MODEL><REQUIRED_OBJECTS "
                                 "object_ids=\""
                              << ids << "\"/></MODEL></SKIN>";
        editor->ChangeSkinFile(m_skin.c_str());
        ASSERT_TRUE(editor->Open(top));
        editor->GetSkinWidget().undoHistory = &history;
        driver.Pump();
    }
    // Once the preset settings show, stores their page in `tab` and cancels them.
    void CancelPresetSettingsWhenShown(int& tab) {
        driver.OnIdle([this, &tab] {
            const Win::HWND dialog =
                driver.FindWindowByTitle("Test Filter Current Preset Settings");
            ASSERT_NE(dialog, nullptr);
            const Win::HWND tabs = driver.FindWindowByClass(Win::WC_TABCONTROLA);
            tab = static_cast<int>(Win::SendMessageW(tabs, Win::TCM_GETCURSEL, 0, 0));
            const Win::HWND cancel = driver.FindWindow([&](Win::HWND hwnd) {
                char text[32] = {};
                Win::GetWindowTextA(hwnd, text, sizeof text);
                return Win::IsChild(dialog, hwnd) && std::string(text) == "Cancel";
            });
            driver.Click(cancel, {5, 5});
            Win::PostMessageW(top, Win::WM_NULL, 0, 0);
        });
    }
    Tovik::DataModel::Objects::CAction* Action(const char* name) {
        Tovik::Runtime::IDynamicObject* object =
            editor->GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(name);
        auto* action =
            object
                ? Tovik::Runtime::QueryInterface<Tovik::DataModel::Objects::IConstAction>(*object)
                : nullptr;
        return dynamic_cast<Tovik::DataModel::Objects::CAction*>(action);
    }
    template <class TCommand>
    TCommand* Command(const char* name) {
        Tovik::DataModel::Objects::CAction* action = Action(name);
        return action ? dynamic_cast<TCommand*>(action->GetTarget()) : nullptr;
    }
    // Runs the action with the menu answered by the label (empty: dismissed); the menu shown.
    Win::CMenuView Choose(const char* name, const std::string& label) {
        driver.Agent().TakeRequests();
        if (label.empty())
            driver.Agent().QueueMenuDismiss();
        else
            driver.Agent().QueueMenuLabel(label);
        Tovik::DataModel::Objects::CAction* action = Action(name);
        EXPECT_NE(action, nullptr) << name;
        if (action)
            action->Execute();
        driver.Pump();
        const std::vector<Win::SAgentRequest> requests = driver.Agent().TakeRequests();
        return requests.empty() ? Win::CMenuView() : requests.back().menu;
    }
    static const Win::SMenuItemView* Item(const Win::CMenuView& menu, const std::string& label) {
        for (const Win::SMenuItemView& item : menu.Items())
            if (item.label == label)
                return &item;
        return nullptr;
    }
    bool Capturing() { return editor->GetSkinWidget().GetSkinUI()->IsCapturing(); }
    Plugin::CMIDIController& Controller() { return host.internals->GetMIDIController(); }
    Plugin::IMIDICCSetting& Input(int index) {
        return *Controller().GetInputCCSettings().GetItem(index);
    }
    Tovik::Core::TIValue<bool>& InputDefault() { return *connections.GetTable().midiInputDefault; }
    // A control change as the instance's MIDI handling stores it on a render thread.
    void SendControlChange(int channel, int number, int value) {
        host.Queue(static_cast<std::uint8_t>(0xB0 + channel - 1), static_cast<std::uint8_t>(number),
                   static_cast<std::uint8_t>(value));
        std::thread render([&] { host.RunBlock(64); });
        render.join();
        driver.RunFor(120);
    }

    Tovik::Testing::CPluginTestHost host;
    Tovik::Testing::CHostParams outputs{host.internals->GetOutputParamsInfo()};
    Plugin::CAudioPluginDefaultSettings global{nullptr};
    Plugin::CMIDIActionTriggerSetting tapTempo;
    Plugin::CMIDIActionTriggerSetting rewind;
    Plugin::CMIDICCSetting play;
    Tovik::Testing::CEngineDouble engine;
    Plugin::CGUIConnections connections;
    Tovik::Testing::CRecordingHistory history;
    Win::HWND top = nullptr;
    std::unique_ptr<Editor> editor;

private:
    std::string m_skin = (std::filesystem::temp_directory_path() /
                          ("editor-midi-setup-" + std::to_string(getpid()) + ".timl"))
                             .string();
};

// The menu of one parameter, choice after choice: the learn items' checks follow the learner,
// each choice is one gesture of the skin (closed whatever was chosen; one undo state when the
// choice changed the assignment) and learning detaches the plug-in from the global settings.
TEST_F(EditorMIDISetup, MenuChoicesFollowTheLearnerAndCloseTheirGesture) {
    OpenWith("Show_dsp.input2_ControlSetup;Show_dsp.output0_ControlSetup");
    const char* input = "Show_dsp.input2_ControlSetup";
    MenuCommand* command = Command<MenuCommand>(input);
    ASSERT_NE(command, nullptr);
    // Only what the skin refers to.
    EXPECT_EQ(Action("Show_dsp.input1_ControlSetup"), nullptr);
    EXPECT_STREQ(Action(input)->GetInfo().GetName(), input);
    InputDefault().SetValue(true);

    enum ELearner { kNone, kOnce, kContinuous };
    struct SStep {
        const char* choice;
        bool onceChecked;
        bool continuousChecked;
        ELearner after;
        bool midiAfter;
        int undoStates;
    };
    const SStep steps[] = {
        {"MIDI Learn Once", false, false, kOnce, true, 1},
        // The checked item stops learning and leaves the setting as it was.
        {"MIDI Learn Once", true, false, kNone, true, 0},
        {"MIDI Learn Once", false, false, kOnce, true, 0},
        {"MIDI Learn", true, false, kContinuous, true, 0},
        {"MIDI Unlearn", false, true, kNone, false, 1},
        // Nothing chosen.
        {"", false, false, kNone, false, 0},
        {"MIDI Learn", false, false, kContinuous, true, 1},
        {"MIDI Learn", false, true, kNone, true, 0},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.choice);
        const int recordsBefore = history.records;
        const Win::CMenuView menu = Choose(input, step.choice);
        ASSERT_NE(Item(menu, "MIDI Learn Once"), nullptr);
        EXPECT_EQ(Item(menu, "MIDI Learn Once")->checked, step.onceChecked);
        EXPECT_EQ(Item(menu, "MIDI Learn")->checked, step.continuousChecked);
        const Plugin::CMIDILearner* learner = command->GetLearner();
        EXPECT_EQ(learner != nullptr, step.after != kNone);
        if (learner) {
            EXPECT_TRUE(learner->IsEnabled());
            EXPECT_EQ(learner->IsOneShot(), step.after == kOnce);
        }
        EXPECT_EQ(Input(2).IsMIDIEnabled(), step.midiAfter);
        EXPECT_FALSE(Capturing());
        EXPECT_EQ(history.records - recordsBefore, step.undoStates);
    }
    EXPECT_FALSE(InputDefault().GetValue());

    // "MIDI Unlearn" without a learner still switches MIDI off.
    Choose(input, "MIDI Unlearn");
    Input(2).SetMIDIEnabled(true);
    Choose(input, "MIDI Unlearn");
    EXPECT_FALSE(Input(2).IsMIDIEnabled());
    EXPECT_EQ(command->GetLearner(), nullptr);

    // The input's automation item is shown greyed; the output's toggles.
    const Win::CMenuView inputMenu = Choose(input, "");
    ASSERT_NE(Item(inputMenu, "Enable Automation"), nullptr);
    EXPECT_FALSE(Item(inputMenu, "Enable Automation")->enabled);
    EXPECT_NE(Item(inputMenu, "All Controls Settings..."), nullptr);
    Plugin::IMIDICCSetting& output = *Controller().GetOutputCCSettings().GetItem(0);
    const bool automation = output.IsAutomationEnabled();
    const Win::CMenuView outputMenu =
        Choose("Show_dsp.output0_ControlSetup", "Enable Automation Output");
    ASSERT_NE(Item(outputMenu, "Enable Automation Output"), nullptr);
    EXPECT_TRUE(Item(outputMenu, "Enable Automation Output")->enabled);
    EXPECT_EQ(Item(outputMenu, "Enable Automation Output")->checked, automation);
    EXPECT_NE(Item(outputMenu, "All Controls Output Settings..."), nullptr);
    EXPECT_EQ(output.IsAutomationEnabled(), !automation);
    EXPECT_FALSE(connections.GetTable().midiOutputDefault->GetValue());
    EXPECT_FALSE(Capturing());
}

// "Control Settings..." twice shows one window, at the mouse; an edit started in it detaches the
// plug-in from the global settings inside a gesture of the skin.
TEST_F(EditorMIDISetup, TheSettingsWindowIsMadeOnceAndEditsDetachFromTheGlobalSettings) {
    OpenWith("Show_dsp.input2_ControlSetup");
    MenuCommand* command = Command<MenuCommand>("Show_dsp.input2_ControlSetup");
    ASSERT_NE(command, nullptr);
    driver.MoveToScreen({300, 200});
    Choose("Show_dsp.input2_ControlSetup", "Control Settings...");
    Plugin::CGUIControlSetupDialog* window = command->GetSettingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetPosition().x, 300);
    EXPECT_EQ(window->GetPosition().y, 200);
    driver.MoveToScreen({100, 120});
    Choose("Show_dsp.input2_ControlSetup", "Control Settings...");
    EXPECT_EQ(command->GetSettingsWindow(), window);
    EXPECT_EQ(window->GetPosition().x, 100);
    // The window stays open; the menu's gesture has ended.
    EXPECT_FALSE(Capturing());
    const std::string title = window->GetTitle();
    int windows = 0;
    driver.FindWindow([&](Win::HWND hwnd) {
        char text[256] = {};
        Win::GetWindowTextA(hwnd, text, sizeof text);
        windows += title == text;
        return false;
    });
    EXPECT_EQ(windows, 1);

    InputDefault().SetValue(true);
    bool capturedWhenDetached = false;
    Tovik::Testing::CFunctionCommand detached([&] { capturedWhenDetached = Capturing(); });
    InputDefault().GetValueChangedEvent().AddListener(&detached);
    window->GetEditStartedEvent().Notify();
    InputDefault().GetValueChangedEvent().RemoveListener(&detached);
    EXPECT_FALSE(InputDefault().GetValue());
    EXPECT_TRUE(capturedWhenDetached);
    EXPECT_FALSE(Capturing());
}

// A once-learner learns the control change that the instance stored on a render thread; the
// message reaches it through the proxy at the next tick, and learning stops there.
TEST_F(EditorMIDISetup, AOnceLearnerLearnsAControlChangeStoredOnARenderThread) {
    OpenWith("Show_dsp.input2_ControlSetup");
    Choose("Show_dsp.input2_ControlSetup", "MIDI Learn Once");
    MenuCommand* command = Command<MenuCommand>("Show_dsp.input2_ControlSetup");
    ASSERT_NE(command->GetLearner(), nullptr);
    SendControlChange(3, 74, 100);
    EXPECT_EQ(Input(2).GetNumber(), 74);
    EXPECT_EQ(Input(2).GetChannel(), 3);
    EXPECT_FALSE(command->GetLearner()->IsEnabled());
    SendControlChange(4, 20, 100);
    EXPECT_EQ(Input(2).GetNumber(), 74);
}

// The triggers' rows: the preset triggers, and the transport's as far as the engine offers them;
// the presets menu's four trigger windows open centred, and go with the controller.
TEST_F(EditorMIDISetup, TriggerRowsFollowTheEngineAndThePresetsMenusWindowsTheController) {
    OpenWith("Show_NextPreset_ControlSetup;Show_PreviousPreset_ControlSetup;"
             "Show_TapTempo_ControlSetup;Show_dsp.transport.Rewind_ControlSetup;"
             "Show_dsp.transport.playing_ControlSetup;Show_dsp.transport.recording_ControlSetup;"
             "Show_AllControls_Setup;gui.Reload");
    const std::pair<const char*, const char*> rows[] = {
        {"Show_NextPreset_ControlSetup", "Next Preset"},
        {"Show_PreviousPreset_ControlSetup", "Previous Preset"},
        {"Show_TapTempo_ControlSetup", "Tap Tempo"},
        {"Show_dsp.transport.Rewind_ControlSetup", "Rewind"},
        {"Show_dsp.transport.playing_ControlSetup", "Play"},
        {"Show_AllControls_Setup", "Control Settings Window..."},
        {"gui.Reload", "Reload Skin"},
    };
    for (const auto& [name, caption] : rows) {
        ASSERT_NE(Action(name), nullptr) << name;
        EXPECT_STREQ(Action(name)->GetInfo().GetName(), caption);
    }
    EXPECT_EQ(Action("Show_dsp.transport.recording_ControlSetup"), nullptr);

    Choose("Show_TapTempo_ControlSetup", "MIDI Learn");
    EXPECT_TRUE(tapTempo.IsMIDIEnabled());
    SendControlChange(2, 64, 1);
    EXPECT_EQ(tapTempo.GetNumber(), 64);
    Choose("Show_TapTempo_ControlSetup", "Control Settings...");
    auto* tap = Command<TriggerMenuCommand>("Show_TapTempo_ControlSetup");
    ASSERT_NE(tap, nullptr);
    ASSERT_NE(tap->GetSettingsWindow(), nullptr);
    EXPECT_TRUE(tap->GetSettingsWindow()->IsShown());
    EXPECT_FALSE(Capturing());

    const std::pair<Editor::EMIDITrigger, const char*> triggers[] = {
        {Editor::EMIDITrigger::kNextPreset, "Next Preset MIDI Settings..."},
        {Editor::EMIDITrigger::kPreviousPreset, "Previous Preset MIDI Settings..."},
        {Editor::EMIDITrigger::kNextBank, "Next Bank MIDI Settings..."},
        {Editor::EMIDITrigger::kPreviousBank, "Previous Bank MIDI Settings..."},
    };
    for (const auto& [trigger, caption] : triggers) {
        ASSERT_NE(editor->GetMIDITriggerSettingsAction(trigger), nullptr) << caption;
        EXPECT_STREQ(editor->GetMIDITriggerSettingsAction(trigger)->GetInfo().GetName(), caption);
    }
    editor->GetMIDITriggerSettingsAction(Editor::EMIDITrigger::kNextBank)->Execute();
    driver.Pump();
    EXPECT_NE(driver.FindWindowByTitle("\"Next Bank\" - MIDI Control Settings"), nullptr);

    connections.GetTable().midiController = nullptr;
    editor->SetGUIConnections(&connections);
    for (const auto& [trigger, caption] : triggers)
        EXPECT_EQ(editor->GetMIDITriggerSettingsAction(trigger), nullptr) << caption;
    EXPECT_EQ(editor->GetLastMIDIMessage(), nullptr);
    EXPECT_EQ(driver.FindWindowByTitle("\"Next Bank\" - MIDI Control Settings"), nullptr);
}

// "All Controls Settings..." while a rebuild comes due inside the menu: the rebuild, which
// releases the command, waits for the command to return, and the preset settings open after it
// on the input page.
TEST_F(EditorMIDISetup, ARebuildDueInsideTheMenuWaitsForTheCommand) {
    OpenWith("Show_dsp.input2_ControlSetup");
    bool keptInside = false;
    driver.OnIdle([&] {
        editor->SetZoomPercent(150);
        driver.Pump();
        keptInside = editor->GetSkinWidget().GetZoom() == 1.0;
    });
    driver.Agent().QueueMenuLabel("All Controls Settings...");
    Action("Show_dsp.input2_ControlSetup")->Execute();
    EXPECT_TRUE(keptInside);

    // The settings come next, outside the command; the rebuild once they are closed.
    int tab = -1;
    CancelPresetSettingsWhenShown(tab);
    driver.Pump();
    driver.Pump();
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(editor->GetSkinWidget().GetZoom(), 1.5);
    EXPECT_NE(Command<MenuCommand>("Show_dsp.input2_ControlSetup"), nullptr);
}

// "All Controls Output Settings..." of an output parameter's menu opens the preset settings on
// the output page.
TEST_F(EditorMIDISetup, TheOutputMenusAllControlsItemOpensTheOutputPage) {
    OpenWith("Show_dsp.output0_ControlSetup");
    driver.Agent().QueueMenuLabel("All Controls Output Settings...");
    Action("Show_dsp.output0_ControlSetup")->Execute();
    // The settings come next, outside the command.
    int tab = -1;
    CancelPresetSettingsWhenShown(tab);
    driver.Pump();
    EXPECT_EQ(tab, 2);
}

// The host closes the editor's view with a parameter's and a trigger's setup window open: both
// go with the view (the host's window stays), and show again once the view is back.
TEST_F(EditorMIDISetup, TheSetupWindowsCloseWithTheView) {
    OpenWith("Show_dsp.input2_ControlSetup;Show_NextPreset_ControlSetup");
    Choose("Show_dsp.input2_ControlSetup", "Control Settings...");
    Choose("Show_NextPreset_ControlSetup", "Control Settings...");
    MenuCommand* command = Command<MenuCommand>("Show_dsp.input2_ControlSetup");
    ASSERT_NE(command, nullptr);
    ASSERT_NE(command->GetSettingsWindow(), nullptr);
    const std::string titles[] = {command->GetSettingsWindow()->GetTitle(),
                                  "\"Next Preset\" - MIDI Control Settings"};
    for (const std::string& title : titles)
        ASSERT_NE(driver.FindWindowByTitle(title.c_str()), nullptr) << title;

    editor->Close();
    driver.Pump();
    for (const std::string& title : titles)
        EXPECT_EQ(driver.FindWindowByTitle(title.c_str()), nullptr) << title;

    ASSERT_TRUE(editor->Open(top));
    driver.Pump();
    Choose("Show_dsp.input2_ControlSetup", "Control Settings...");
    const Win::HWND shown = driver.FindWindowByTitle(titles[0].c_str());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(shown));
}

// A command destroyed with its learner and window alive (the skin rebuilt): a learned message
// and a setting change afterwards reach nothing freed.
TEST_F(EditorMIDISetup, ACommandGoneWithItsLearnerAndWindowLeavesNothingBehind) {
    OpenWith("Show_dsp.input2_ControlSetup;Show_NextPreset_ControlSetup");
    Choose("Show_dsp.input2_ControlSetup", "MIDI Learn");
    Choose("Show_dsp.input2_ControlSetup", "Control Settings...");
    Choose("Show_NextPreset_ControlSetup", "MIDI Learn");
    Choose("Show_NextPreset_ControlSetup", "Control Settings...");
    editor->SetZoomPercent(120);
    driver.Pump();
    ASSERT_EQ(editor->GetSkinWidget().GetZoom(), 1.2);
    EXPECT_EQ(driver.FindWindowByTitle("\"Next Preset\" - MIDI Control Settings"), nullptr);

    const int number = Input(2).GetNumber();
    SendControlChange(5, 33, 1);
    EXPECT_EQ(Input(2).GetNumber(), number);
    EXPECT_NE(Controller().GetNextPresetSetting().GetNumber(), 33);
    std::thread other([&] {
        Input(2).SetNumber(90);
        Controller().GetNextPresetSetting().SetNumber(91);
    });
    other.join();
    driver.Pump();
}

// The host deletes the editor, or the editor and the instance (its MIDI controller going right
// after), or reconnects the editor (which deletes the skin's setup commands) from another of its
// windows while a setup menu is open: the choice is dropped, the menu's gesture ends where the
// editor stays, and nothing freed is touched afterwards (AddressSanitizer).
TEST_F(EditorMIDISetup, TheEditorOrTheCommandGoesWhileASetupMenuIsOpen) {
    using Setting = bool (*)(Plugin::CMIDIController&);
    const struct {
        const char* name;
        const char* choice;
        Setting chosen; // what the choice would change
    } menus[] = {
        {"Show_dsp.input2_ControlSetup", "MIDI Learn",
         [](Plugin::CMIDIController& c) {
             return c.GetInputCCSettings().GetItem(2)->IsMIDIEnabled();
         }},
        {"Show_dsp.output0_ControlSetup", "Enable Automation Output",
         [](Plugin::CMIDIController& c) {
             return c.GetOutputCCSettings().GetItem(0)->IsAutomationEnabled();
         }},
        {"Show_NextPreset_ControlSetup", "MIDI Learn",
         [](Plugin::CMIDIController& c) {
             return c.GetNextPresetSetting().IsMIDIEnabled();
         }},
    };
    enum class EGoes { kEditor, kInstance, kConnection };
    for (const auto& menu : menus) {
        for (const EGoes goes : {EGoes::kEditor, EGoes::kInstance, EGoes::kConnection}) {
            SCOPED_TRACE(std::string(menu.name) + (goes == EGoes::kEditor     ? ", editor"
                                                   : goes == EGoes::kInstance ? ", instance"
                                                                              : ", reconnect"));
            auto instanceController = std::make_unique<Plugin::CMIDIController>(
                Controller().GetInputCCSettings().GetCount(),
                Controller().GetOutputCCSettings().GetCount());
            connections.GetTable().midiController = instanceController.get();
            editor = std::make_unique<Editor>();
            editor->SetGUIConnections(&connections);
            OpenWith("Show_dsp.input2_ControlSetup;Show_dsp.output0_ControlSetup;"
                     "Show_NextPreset_ControlSetup");
            const bool before = menu.chosen(*instanceController);
            const int records = history.records;
            driver.OnIdle([&] {
                if (goes == EGoes::kConnection) {
                    editor->SetGUIConnections(nullptr);
                    return;
                }
                editor.reset();
                if (goes == EGoes::kInstance)
                    instanceController.reset();
            });
            driver.Agent().QueueMenuLabel(menu.choice);
            ASSERT_NE(Action(menu.name), nullptr);
            Action(menu.name)->Execute();
            driver.Pump();
            if (goes == EGoes::kConnection) {
                ASSERT_NE(editor, nullptr);
                EXPECT_FALSE(Capturing());
                EXPECT_EQ(history.records, records);
                EXPECT_EQ(menu.chosen(*instanceController), before);
            } else {
                EXPECT_EQ(editor, nullptr);
            }
            driver.Agent().Reset();
            editor.reset();
        }
    }
    connections.GetTable().midiController = &Controller();
}

// A state applied on another thread (a host's set-chunk call) while every kind of setup command
// listens: the skin is refreshed on the window's thread only.
TEST_F(EditorMIDISetup, AStateAppliedOnAnotherThreadRefreshesTheSkinOnTheWindowsThread) {
    OpenWith("Show_dsp.input2_ControlSetup;Show_dsp.output0_ControlSetup;"
             "Show_NextPreset_ControlSetup;Show_dsp.transport.playing_ControlSetup");
    Choose("Show_dsp.input2_ControlSetup", "Control Settings...");
    Choose("Show_dsp.output0_ControlSetup", "MIDI Learn");
    Choose("Show_dsp.transport.playing_ControlSetup", "MIDI Learn Once");
    Choose("Show_NextPreset_ControlSetup", "Control Settings...");
    Choose("Show_NextPreset_ControlSetup", "MIDI Learn");
    editor->GetMIDITriggerSettingsAction(Editor::EMIDITrigger::kPreviousPreset)->Execute();
    driver.Pump();

    InputDefault().SetValue(false);
    Input(2).SetNumber(17);
    Controller().GetNextPresetSetting().SetNumber(18);
    std::string text;
    {
        Plugin::CPluginStateDocument saved;
        ASSERT_TRUE(host.internals->Serialize(saved));
        char* chunk = nullptr;
        saved.ToString(chunk);
        const std::unique_ptr<char[]> owned(chunk);
        text = chunk ? chunk : "";
    }
    InputDefault().SetValue(true);
    Input(2).SetNumber(1);
    Controller().GetNextPresetSetting().SetNumber(2);
    driver.Pump();

    // The refresh counts one change of the skin's gesture each time it runs.
    const int changes = editor->GetSkinWidget().GetChangeCounter();
    std::thread state([&] {
        Plugin::CPluginStateDocument document;
        ASSERT_TRUE(document.Parse(text.c_str()));
        host.internals->DeSerialize(document);
    });
    state.join();
    EXPECT_EQ(editor->GetSkinWidget().GetChangeCounter(), changes);
    driver.Pump();
    EXPECT_GT(editor->GetSkinWidget().GetChangeCounter(), changes);
    EXPECT_EQ(Input(2).GetNumber(), 17);
    EXPECT_EQ(Controller().GetNextPresetSetting().GetNumber(), 18);
    EXPECT_FALSE(InputDefault().GetValue());
}

} // namespace EditorMIDISetupCommandsTest
