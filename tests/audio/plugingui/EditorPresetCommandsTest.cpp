#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/PresetsTestInstance.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../gui/GuiTestSupport.h"
#include "core/clipboard/Clipboard.h"
#include "core/files/TempFolder.h"
#include "serialization/clipboard/ObjectClipboard.h"
#include "serialization/history/HistoryManager.h"
#include "support/DataPathDouble.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace EditorPresetCommandsTest {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Plugin::CAudioPluginSkinGUI;
using EAction = CAudioPluginSkinGUI::EPresetAction;
using Win::SAgentRequest;

constexpr const char* kPresetsTestIdentifier = "Maker_Wah_Test";

using PresetsTestSupport::CPresetsTestStatics;
using PresetsTestSupport::SPresetsTestInstance;

std::string PresetsTestFileText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Two factory presets and two user presets, each with its own gain, and the editor open in a
// window of the test on a skin whose knob drives the gain.
class EditorPresetCommands : public GuiTest::CFixture {
protected:
    EditorPresetCommands() {
        std::filesystem::create_directories(other.Path());
        skin = other.Path() + "/presets.timl";
        std::ofstream(skin) << "<SKIN width=\"40\" height=\"40\"><MODEL><REQUIRED_OBJECTS "
                               "object_ids=\"NextPreset;PreviousPreset;SaveCurrentPreset\"/>"
                               "</MODEL><INVISIBLE_PARAM_KNOB param_id=\"dsp.input1\" "
                               "width=\"40\" height=\"40\" pixel_range=\"100\"/></SKIN>";
        {
            // Written by an instance whose editor shows the skin, as the presets' own editor.
            auto* writer = new CAudioPluginSkinGUI();
            writer->ChangeSkinFile(skin.c_str());
            writer->SetModified(false); // imposing a skin marks the preset; these start unmarked
            SPresetsTestInstance writing(statics, writer);
            const std::vector<std::pair<std::string, double>> presets = {{Factory("A.preset"), 1.0},
                                                                         {Factory("B.preset"), 2.0},
                                                                         {User("U1.preset"), 3.0},
                                                                         {User("U2.preset"), 4.0}};
            for (const auto& [path, gain] : presets) {
                writing.SetGain(gain);
                EXPECT_TRUE(writing.Presets().SavePresetFile(path.c_str(), nullptr)) << path;
            }
        }
        editor = new CAudioPluginSkinGUI();
        instance = std::make_unique<SPresetsTestInstance>(statics, editor);
        editor->ChangeSkinFile(skin.c_str());
        editor->SetModified(false);
        Tovik::Serialization::CObjectClipboard(Tovik::System::GetClipboard()).Clear();
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        EXPECT_TRUE(editor->Open(top));
        Refresh();
    }
    ~EditorPresetCommands() override {
        instance.reset();
        Win::DestroyWindow(top);
    }

    std::string Factory(const std::string& name) const { return factory.Path() + "/" + name; }
    std::string User(const std::string& name) const { return user.Path() + "/" + name; }

    // The posted runs and the 50 ms preset refresh.
    void Refresh() {
        driver.Pump();
        driver.RunFor(120);
    }
    void Run(EAction action) {
        Tovik::DataModel::Objects::IConstAction* command = editor->GetPresetAction(action);
        ASSERT_NE(command, nullptr);
        command->Execute();
        Refresh();
    }
    bool Enabled(EAction action) { return editor->GetPresetAction(action)->IsEnabled(); }
    void LoadFile(const std::string& path, bool expected = true) {
        EXPECT_EQ(editor->LoadPresetFile(path.c_str(), nullptr), expected) << path;
        Refresh();
    }
    // A drag upwards on the skin's knob: a user gesture on the gain. Past the double-click
    // time, so that two drags in a row are no double click.
    void DragKnob() {
        driver.RunFor(1000);
        driver.Drag(editor->GetWindowHandle(), {20, 30}, {20, 5}, 4);
        Refresh();
    }
    std::vector<SAgentRequest> Requests(SAgentRequest::EKind kind) {
        std::vector<SAgentRequest> found;
        for (SAgentRequest& request : driver.Agent().TakeRequests())
            if (request.kind == kind)
                found.push_back(std::move(request));
        return found;
    }

    Tovik::Tests::CTempFolder factory;
    Tovik::Tests::CTempFolder user;
    Tovik::Tests::CTempFolder other;
    CPresetsTestStatics statics{factory.Path(), user.Path()};
    std::string skin;
    CAudioPluginSkinGUI* editor = nullptr; // the instance's
    std::unique_ptr<SPresetsTestInstance> instance;
    Win::HWND top = nullptr;
};

// Stepping wraps over the global order, from the user presets to the factory presets and back,
// or inside the current bank when cycling in the bank is on; a skin runs the same actions.
TEST_F(EditorPresetCommands, NextAndPreviousWrapAcrossTheListsOrInsideTheBank) {
    struct SStepCase {
        bool inBank;
        std::string from;
        EAction step;
        std::string expected;
        double gain;
    };
    const std::vector<SStepCase> cases = {
        {false, User("U2.preset"), EAction::kNext, "A.preset", 1.0},
        {false, Factory("A.preset"), EAction::kPrevious, "U2.preset", 4.0},
        {true, User("U2.preset"), EAction::kNext, "U1.preset", 3.0},
        {true, Factory("A.preset"), EAction::kPrevious, "B.preset", 2.0},
    };
    for (const SStepCase& step : cases) {
        SCOPED_TRACE(step.from + (step.inBank ? " in its bank" : ""));
        instance->internals->GetCycleNextPrevPresetInBank().SetValue(step.inBank);
        LoadFile(step.from);
        editor->SetModified(true);
        Run(step.step);
        EXPECT_EQ(editor->GetRelativePresetPath(), step.expected);
        EXPECT_EQ(instance->Gain(), step.gain);
        EXPECT_FALSE(editor->IsModified()) << "a load is no edit of the user's";
    }

    instance->internals->GetCycleNextPrevPresetInBank().SetValue(false);
    LoadFile(Factory("B.preset"));
    auto* next = editor->GetSkinWidget()
                     .GetSkinData()
                     .GetModel()
                     .GetObjects()
                     .GetTypedObject<Tovik::DataModel::Objects::IConstAction>("NextPreset", false);
    ASSERT_NE(next, nullptr);
    next->Execute();
    Refresh();
    EXPECT_EQ(editor->GetRelativePresetPath(), std::string("U1.preset"));
}

// A factory preset is never saved over: "Save" waits for a path and "Save As..." proposes the
// user presets folder with the preset's name; a file outside both folders saves in place.
TEST_F(EditorPresetCommands, FactoryPresetsSaveAsAUserFileAndOthersSaveInPlace) {
    LoadFile(Factory("A.preset"));
    EXPECT_EQ(editor->GetRelativePresetPath(), std::string("A.preset"));
    EXPECT_EQ(editor->GetPresetSavePath(), std::string());
    EXPECT_FALSE(Enabled(EAction::kSave));
    driver.Agent().QueueFileCancel();
    Run(EAction::kSaveAs);
    std::vector<SAgentRequest> files = Requests(SAgentRequest::EKind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].file.save);
    EXPECT_EQ(files[0].file.title, "Save Preset As");
    EXPECT_EQ(files[0].file.defaultExtension, "preset");
    EXPECT_EQ(files[0].file.initialFile, User(editor->GetCurrentPresetName()));

    LoadFile(User("U1.preset"));
    EXPECT_EQ(editor->GetPresetSavePath(), User("U1.preset"));
    EXPECT_TRUE(Enabled(EAction::kSave));

    const std::string outside = other.Path() + "/Outside.preset";
    std::filesystem::copy_file(User("U1.preset"), outside);
    LoadFile(outside);
    EXPECT_EQ(editor->GetRelativePresetPath(), outside);
    EXPECT_EQ(editor->GetPresetSavePath(), outside);
    DragKnob();
    ASSERT_TRUE(editor->IsModified());
    const double edited = instance->Gain();
    EXPECT_NE(edited, 3.0);
    Run(EAction::kSave);
    EXPECT_FALSE(editor->IsModified());
    instance->SetGain(0.0);
    LoadFile(outside);
    EXPECT_EQ(instance->Gain(), edited);
    const std::string text = PresetsTestFileText(outside);
    EXPECT_NE(text.find("changedSincePresetLoaded=\"0\""), std::string::npos) << text;
}

// Only a gesture in the skin marks the preset: the host's change does not; "Revert" follows the
// mark and the file's existence.
TEST_F(EditorPresetCommands, OnlyASkinGestureMarksThePresetAndEnablesRevert) {
    LoadFile(User("U1.preset"));
    EXPECT_FALSE(editor->IsModified());
    EXPECT_FALSE(Enabled(EAction::kRevert));

    instance->SetGain(7.0);
    Refresh();
    EXPECT_FALSE(editor->IsModified()) << "automation is no edit of the user's";
    EXPECT_FALSE(Enabled(EAction::kRevert));

    DragKnob();
    EXPECT_TRUE(editor->IsModified());
    EXPECT_TRUE(Enabled(EAction::kRevert));
    Run(EAction::kRevert);
    EXPECT_EQ(instance->Gain(), 3.0);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_FALSE(Enabled(EAction::kRevert));

    DragKnob();
    EXPECT_TRUE(Enabled(EAction::kRevert));
    std::filesystem::remove(User("U1.preset"));
    instance->Presets().ReloadUserPresets();
    Refresh();
    EXPECT_FALSE(Enabled(EAction::kRevert));
    // A folder of the preset's name is nothing to revert to.
    std::filesystem::create_directory(User("U1.preset"));
    editor->SetModified(false);
    DragKnob();
    EXPECT_TRUE(editor->IsModified());
    EXPECT_FALSE(Enabled(EAction::kRevert));
    std::filesystem::remove(User("U1.preset"));
}

// A preset whose settings ask for another skin, loaded by a command on the window's thread: the
// skin is rebuilt after the command, and the load's capture ends on the skin it began on.
TEST_F(EditorPresetCommands, APresetWithAnotherSkinReloadsAfterItsCommand) {
    const std::string wide = other.Path() + "/wide.timl";
    std::ofstream(wide) << "<SKIN width=\"60\" height=\"40\"/>";
    std::string text = PresetsTestFileText(User("U1.preset"));
    const std::size_t at = text.find(skin);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, skin.size(), wide);
    const std::string preset = other.Path() + "/Wide.preset";
    std::ofstream(preset) << text;

    driver.Agent().QueueFile(preset);
    Run(EAction::kLoad);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(wide.c_str(), 1.0));
    EXPECT_FALSE(editor->GetSkinWidget().GetSkinUI()->IsCapturing());
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->GetCurrentPresetFile(), preset);
    EXPECT_EQ(instance->Gain(), 3.0);
    EXPECT_TRUE(Requests(SAgentRequest::EKind::MessageBox).empty());
}

// A failed load or save gives the flag back: the edits are still unsaved. Each failure is shown
// in a box that names the operation; the old preset stays current after a failed save.
TEST_F(EditorPresetCommands, FailuresKeepTheEditsMarkedAndSayWhatFailed) {
    LoadFile(User("U1.preset"));
    DragKnob();
    ASSERT_TRUE(editor->IsModified());
    driver.Agent().TakeRequests();

    const std::string invalid = other.Path() + "/Invalid.preset";
    std::ofstream(invalid) << "not a preset";
    driver.Agent().QueueFile(invalid);
    Run(EAction::kLoad);
    EXPECT_TRUE(editor->IsModified());
    std::vector<SAgentRequest> requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].file.title, "Load Preset");
    EXPECT_EQ(requests[0].file.initialFile, User("U1.preset"));
    EXPECT_EQ(requests[1].messageBox.text, "Could not load preset file. Invalid preset file.");
    EXPECT_EQ(requests[1].messageBox.caption, "Load Preset Error");

    // Under a file instead of a folder: nothing can be written there (whoever runs the test).
    driver.Agent().QueueFile(User("U1.preset") + "/Sub.preset");
    Run(EAction::kSaveAs);
    EXPECT_TRUE(editor->IsModified());
    std::vector<SAgentRequest> boxes = Requests(SAgentRequest::EKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // With the reason: the file, and the system's word for it.
    EXPECT_EQ(boxes[0].messageBox.text,
              "Could not save preset file.\nThe file could not be written: Not a directory.");
    EXPECT_EQ(boxes[0].messageBox.caption, "Save Preset Error");
    EXPECT_EQ(editor->GetCurrentPresetFile(), User("U1.preset"));
    EXPECT_TRUE(Enabled(EAction::kSave));
}

// What the instance reports of a preset's values it could not store as they are is shown once,
// after the load, in one box; a preset that holds no such value shows none.
TEST_F(EditorPresetCommands, ValuesNotStoredAsThePresetHoldsThemAreShownAfterTheLoad) {
    std::string text = PresetsTestFileText(User("U1.preset"));
    const std::regex gain("p1=\"[^\"]*\"");
    const std::string damaged = std::regex_replace(text, gain, "p1=\"1e300\"");
    ASSERT_NE(damaged, text);
    const std::string preset = other.Path() + "/Damaged.preset";
    std::ofstream(preset) << damaged;
    driver.Agent().TakeRequests();

    LoadFile(preset);
    std::vector<SAgentRequest> boxes = Requests(SAgentRequest::EKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].messageBox.caption, "Load Preset");
    EXPECT_NE(boxes[0].messageBox.text.find("(p1): the document holds 1e+300"), std::string::npos)
        << boxes[0].messageBox.text;

    LoadFile(User("U2.preset"));
    EXPECT_EQ(instance->Gain(), 4.0);
    EXPECT_TRUE(Requests(SAgentRequest::EKind::MessageBox).empty());
}

// "Copy" puts the state under the plug-in's preset category; "Paste" in a second instance is
// enabled by it and takes the state, recording an undo point.
TEST_F(EditorPresetCommands, CopyThenPasteIntoASecondInstance) {
    auto* secondEditor = new CAudioPluginSkinGUI();
    SPresetsTestInstance second(statics, secondEditor);
    EXPECT_FALSE(secondEditor->GetPresetAction(EAction::kPaste)->IsEnabled());

    instance->SetGain(6.5);
    Run(EAction::kCopy);
    Tovik::Core::CCharString category;
    editor->GetPresetClipboardCategory(category);
    EXPECT_EQ(std::string(category), std::string("Preset_") + kPresetsTestIdentifier);
    Tovik::Serialization::CObjectClipboard clipboard(Tovik::System::GetClipboard());
    EXPECT_TRUE(clipboard.HasObject(nullptr, category));
    EXPECT_FALSE(clipboard.HasObject(nullptr, "Preset_Other"));

    EXPECT_TRUE(secondEditor->GetPresetAction(EAction::kPaste)->IsEnabled());
    secondEditor->GetPresetAction(EAction::kPaste)->Execute();
    EXPECT_EQ(second.Gain(), 6.5);

    // The editor with a window records the paste once its window's turn comes.
    Tovik::Serialization::IHistoryManager* history =
        editor->GetGUIConnections().GetTable().historyManager;
    ASSERT_NE(history, nullptr);
    ASSERT_FALSE(history->CanUndo());
    instance->SetGain(1.5);
    editor->GetPresetAction(EAction::kPaste)->Execute();
    EXPECT_EQ(instance->Gain(), 6.5);
    EXPECT_FALSE(history->CanUndo()) << "recorded on the window's turn";
    Refresh();
    EXPECT_TRUE(history->CanUndo());
    EXPECT_TRUE(Requests(SAgentRequest::EKind::MessageBox).empty());
}

// The undo point posted by a command never runs once the window or the editor has gone.
TEST_F(EditorPresetCommands, AnUndoPointPostedAsTheEditorGoesNeverRuns) {
    Tovik::Serialization::IHistoryManager* history =
        editor->GetGUIConnections().GetTable().historyManager;
    ASSERT_NE(history, nullptr);
    ASSERT_FALSE(history->CanUndo());
    Run(EAction::kCopy);
    editor->GetPresetAction(EAction::kPaste)->Execute();
    editor->Close();
    Refresh();
    EXPECT_FALSE(history->CanUndo());

    EXPECT_TRUE(editor->Open(top));
    editor->GetPresetAction(EAction::kPaste)->Execute();
    instance.reset();
    Refresh();
}

// A preset name that a plain write of the file takes (240 characters and ".preset") is saved as
// any other, and loads back.
TEST_F(EditorPresetCommands, APresetNameAsLongAsAFileNameMayBeIsSaved) {
    const std::string path = User(std::string(240, 'L') + ".preset");
    instance->SetGain(5.5);
    driver.Agent().QueueFile(path);
    Run(EAction::kSaveAs);
    EXPECT_TRUE(Requests(SAgentRequest::EKind::MessageBox).empty());
    EXPECT_EQ(editor->GetCurrentPresetFile(), path);
    instance->SetGain(0.0);
    LoadFile(path);
    EXPECT_EQ(instance->Gain(), 5.5);
}

// The user's default preset: written as "Default.preset" as the user left the state (stored
// unmodified), loaded as the initial preset, then gone.
TEST_F(EditorPresetCommands, UserDefaultIsSavedUnmodifiedAndCleared) {
    DragKnob();
    ASSERT_TRUE(editor->IsModified());
    const double edited = instance->Gain();
    Run(EAction::kSaveAsUserDefault);
    EXPECT_FALSE(editor->IsModified());
    const std::string text = PresetsTestFileText(User("Default.preset"));
    EXPECT_NE(text.find("changedSincePresetLoaded=\"0\""), std::string::npos) << text;
    instance->SetGain(0.0);
    EXPECT_TRUE(instance->internals->LoadInitPreset());
    EXPECT_EQ(instance->Gain(), edited);
    Run(EAction::kClearUserDefault);
    EXPECT_FALSE(std::filesystem::exists(User("Default.preset")));
}

// A user default that cannot be written (a folder of its name is in the way) tells the user
// which file and why, and the preset stays modified.
TEST_F(EditorPresetCommands, AUserDefaultThatCannotBeSavedSaysWhy) {
    DragKnob();
    ASSERT_TRUE(editor->IsModified());
    std::filesystem::create_directory(User("Default.preset"));
    Run(EAction::kSaveAsUserDefault);
    EXPECT_TRUE(editor->IsModified());
    const std::vector<SAgentRequest> boxes = Requests(SAgentRequest::EKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].messageBox.caption, "Save As User Default Error");
    EXPECT_EQ(boxes[0].messageBox.text, "Could not save the user default preset to\n" +
                                            User("Default.preset") +
                                            "\n\nA folder of that name is in the way.");
    std::filesystem::remove(User("Default.preset"));
}

} // namespace EditorPresetCommandsTest
