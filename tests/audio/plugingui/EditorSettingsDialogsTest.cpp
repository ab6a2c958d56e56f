#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../appengine/skinui/SkinCommandBox.h"
#include "../../datamodel/capture/TestParams.h"
#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "../../support/RecordingHistory.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Value.h"
#include "datamodel/info/Action.h"
#include "win/Controls.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace EditorSettingsDialogsTest {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CAudioPluginDefaultSettings;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using Tovik::Audio::Plugin::CMIDIController;
using Tovik::Audio::Plugin::IMIDICCSettings;
using CSwitch = Tovik::Core::TValue<bool>;

// The plug-in's files in a folder of the test's own: the global settings file and the factory
// skin.
class CSettingsPaths : public Tovik::Audio::Plugin::IAudioPluginDataPath {
public:
    explicit CSettingsPaths(std::string folder)
        : m_settings(folder + "/global.xml")
        , m_skin(folder + "/factory.timl") {}
    const char* GetModelFilePath() const override { return ""; }
    const char* GetSharedModelFilePath() const override { return ""; }
    const char* GetGlobalModelFilePath() const override { return ""; }
    const char* GetManualFilePath() const override { return ""; }
    const char* GetAboutFilePath() const override { return ""; }
    const char* GetDefaultSkinFilePath() const override { return m_skin.c_str(); }
    const char* GetDataFolder() const override { return ""; }
    const char* GetFactoryPresetsFolder() const override { return ""; }
    const char* GetFactorySkinsFolder() const override { return ""; }
    const char* GetLegalFolder() const override { return ""; }
    const char* GetGlobalSettingsFilePath() const override { return m_settings.c_str(); }
    const char* GetUserDataFolder() const override { return ""; }
    const char* GetUserDocumentsFolder() const override { return ""; }
    const char* GetUserPresetsFolder() const override { return ""; }
    const char* GetUserSkinsFolder() const override { return ""; }
    const char* GetProductIdentifier() const override { return ""; }

private:
    std::string m_settings;
    std::string m_skin;
};

class CSettingsParams : public Tovik::Audio::Plugin::ICaptureParams {
public:
    explicit CSettingsParams(int count)
        : m_params(count) {}
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    const Tovik::DataModel::ICaptureParam* GetItem(int index) const override {
        return &m_params[index];
    }
    Tovik::DataModel::ICaptureParam* GetItem(int index) override { return &m_params[index]; }

private:
    std::vector<Tovik::Testing::CFreeParam> m_params;
};

// Global settings over the test's folder with records for `count` parameters a side.
std::unique_ptr<CAudioPluginDefaultSettings> MakeGlobalSettings(const CSettingsPaths& paths,
                                                                int count) {
    auto settings = std::make_unique<CAudioPluginDefaultSettings>(&paths);
    CAudioPluginDefaultSettings::CParamsInfo infos(count);
    settings->SetParamsInfo(infos, infos);
    return settings;
}

std::vector<int> SettingsNumbers(const IMIDICCSettings& settings) {
    std::vector<int> numbers;
    for (int i = 0; i < settings.GetCount(); ++i)
        numbers.push_back(settings.GetItem(i)->GetNumber());
    return numbers;
}

void SetSettingsNumbers(IMIDICCSettings& settings, int first) {
    for (int i = 0; i < settings.GetCount(); ++i)
        settings.GetItem(i)->SetNumber(first + i);
}

constexpr int kSettingsParams = 2;
constexpr int kGlobalRecords = 3;

// An editor open in a window of the test over a plug-in's connections: two input and two output
// parameters, its MIDI controller, the global settings (holding one record more a side than the
// plug-in has parameters), the "use global" switches and an undo history.
class EditorSettingsDialogs : public GuiTest::CFixture {
protected:
    EditorSettingsDialogs() {
        std::filesystem::create_directories(m_folder);
        first = WriteSettingsSkin("first.timl", 100);
        second = WriteSettingsSkin("second.timl", 120);
        factory = WriteSettingsSkin("factory.timl", 140);
        global = MakeGlobalSettings(paths, kGlobalRecords);
        SetSettingsNumbers(controller.GetInputCCSettings(), 10);
        SetSettingsNumbers(controller.GetOutputCCSettings(), 20);
        Tovik::Audio::Plugin::CAudioPluginDefaultSettings::CCCSettings records(kGlobalRecords);
        SetSettingsNumbers(records, 40);
        global->SetInputCCSettings(records);
        SetSettingsNumbers(records, 50);
        global->SetOutputCCSettings(records);
        global->SetSkinFile(second.c_str());
        inputDefault.SetValue(false);
        outputDefault.SetValue(false);

        auto& table = connections.GetTable();
        table.inputParams = &inputs;
        table.outputParams = &outputs;
        table.defaultSettings = global.get();
        table.midiController = &controller;
        table.midiInputDefault = &inputDefault;
        table.midiOutputDefault = &outputDefault;
        table.historyManager = &history;

        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 800, 600);
        editor = std::make_unique<CAudioPluginSkinGUI>();
        editor->ChangeSkinFile(first.c_str());
        // The preset as loaded: imposing its skin is no change of the user's.
        editor->SetModified(false);
        editor->SetGUIConnections(&connections);
        EXPECT_TRUE(editor->Open(top));
        driver.Pump();
    }
    ~EditorSettingsDialogs() override {
        editor.reset();
        Win::DestroyWindow(top);
        std::filesystem::remove_all(m_folder);
    }

    std::string WriteSettingsSkin(const std::string& name, int width) {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path) << "<SKIN width=\"" << width << "\" height=\"50\"/>";
        return path;
    }

    // The first visible window of the class inside the dialog (its text when given).
    Win::HWND DialogChild(Win::HWND dialog, const char* className, const char* text = nullptr) {
        return driver.FindWindow([&](Win::HWND hwnd) {
            char buffer[128] = {};
            Win::GetClassNameA(hwnd, buffer, sizeof buffer);
            if (!Win::IsChild(dialog, hwnd) || !Win::IsWindowVisible(hwnd) ||
                std::string(buffer) != className)
                return false;
            Win::GetWindowTextA(hwnd, buffer, sizeof buffer);
            return text == nullptr || std::string(buffer) == text;
        });
    }
    // The visible check boxes of the dialog's page, top to bottom.
    std::vector<Win::HWND> CheckBoxes(Win::HWND dialog) {
        std::vector<Win::HWND> boxes;
        driver.FindWindow([&](Win::HWND hwnd) {
            char buffer[64] = {};
            Win::GetClassNameA(hwnd, buffer, sizeof buffer);
            Win::RECT rect{};
            Win::GetWindowRect(hwnd, &rect);
            if (Win::IsChild(dialog, hwnd) && Win::IsWindowVisible(hwnd) &&
                std::string(buffer) == "Button" && rect.right - rect.left < 30)
                boxes.push_back(hwnd);
            return false;
        });
        std::stable_sort(boxes.begin(), boxes.end(), [](Win::HWND a, Win::HWND b) {
            Win::RECT ra{}, rb{};
            Win::GetWindowRect(a, &ra);
            Win::GetWindowRect(b, &rb);
            return ra.top < rb.top;
        });
        return boxes;
    }

    // Opens a form through its operation and runs the steps in its modal loop; what the dialog
    // showed: its title and the tab selected when it opened.
    struct SOpened {
        bool shown = false;
        int tab = -1;
    };
    SOpened RunForm(bool preset, const char* title,
                    const std::function<void(Win::HWND dialog, Win::HWND tabs)>& steps,
                    int page = -1, const std::function<void()>& open = {}) {
        SOpened opened;
        driver.OnIdle([&] {
            const Win::HWND dialog = driver.FindWindowByTitle(title);
            if (dialog == nullptr)
                return;
            opened.shown = true;
            const Win::HWND tabs = DialogChild(dialog, Win::WC_TABCONTROLA);
            opened.tab = static_cast<int>(Win::SendMessageW(tabs, Win::TCM_GETCURSEL, 0, 0));
            steps(dialog, tabs);
            // The modal loop looks at its end once a message wakes it.
            Win::PostMessageW(top, Win::WM_NULL, 0, 0);
        });
        if (open)
            open();
        else if (preset)
            editor->ShowPresetSettings(page);
        else
            editor->ShowGlobalSettings();
        driver.Pump();
        return opened;
    }
    // Switches the first check box of the "General" page ("Use global skin" in the preset
    // settings) and confirms the form.
    void ToggleFirstGeneralBoxAndConfirm(Win::HWND dialog, Win::HWND tabs) {
        ASSERT_TRUE(driver.ClickTab(tabs, "General"));
        const std::vector<Win::HWND> boxes = CheckBoxes(dialog);
        ASSERT_FALSE(boxes.empty());
        driver.Click(boxes.front(), {5, 5});
        Confirm(dialog);
    }
    void Confirm(Win::HWND dialog) { driver.Click(DialogChild(dialog, "Button", "Ok"), {5, 5}); }
    void Cancel(Win::HWND dialog) { driver.Click(DialogChild(dialog, "Button", "Cancel"), {5, 5}); }
    std::string SkinShown() {
        for (const std::string* skin : {&first, &second, &factory}) {
            if (editor->GetSkinWidget().IsSkinLoaded(skin->c_str(), 1.0))
                return std::filesystem::path(*skin).stem().string();
        }
        return "other";
    }
    std::vector<int> GlobalInputs() {
        Tovik::Audio::Plugin::CAudioPluginDefaultSettings::CCCSettings records(kGlobalRecords);
        global->GetInputCCSettings(records);
        return SettingsNumbers(records);
    }
    std::vector<int> GlobalOutputs() {
        Tovik::Audio::Plugin::CAudioPluginDefaultSettings::CCCSettings records(kGlobalRecords);
        global->GetOutputCCSettings(records);
        return SettingsNumbers(records);
    }

    std::string m_folder =
        (std::filesystem::temp_directory_path() / ("editor-settings-" + std::to_string(getpid())))
            .string();
    CSettingsPaths paths{m_folder};
    std::string first;
    std::string second;
    std::string factory;
    std::unique_ptr<CAudioPluginDefaultSettings> global;
    CMIDIController controller{kSettingsParams, kSettingsParams};
    CSettingsParams inputs{kSettingsParams};
    CSettingsParams outputs{kSettingsParams};
    CSwitch inputDefault;
    CSwitch outputDefault;
    Tovik::Testing::CRecordingHistory history;
    Tovik::Audio::Plugin::CGUIConnections connections;
    Win::HWND top = nullptr;
    std::unique_ptr<CAudioPluginSkinGUI> editor;
};

// "Use global setting" on the input page, confirmed, gives the plug-in the global input
// assignments whatever its rows held; its outputs keep their own; the preset counts as changed.
TEST_F(EditorSettingsDialogs, PresetFormFollowingTheGlobalInputsTakesThem) {
    const SOpened opened =
        RunForm(true, "Current Preset Settings", [&](Win::HWND dialog, Win::HWND tabs) {
            ASSERT_TRUE(driver.ClickTab(tabs, "Control Input"));
            const std::vector<Win::HWND> boxes = CheckBoxes(dialog);
            ASSERT_FALSE(boxes.empty());
            driver.Click(boxes.front(), {5, 5});
            Confirm(dialog);
        });
    EXPECT_TRUE(opened.shown);
    EXPECT_EQ(SettingsNumbers(controller.GetInputCCSettings()), (std::vector<int>{40, 41}));
    EXPECT_EQ(SettingsNumbers(controller.GetOutputCCSettings()), (std::vector<int>{20, 21}));
    EXPECT_TRUE(inputDefault.GetValue());
    EXPECT_FALSE(outputDefault.GetValue());
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);
    EXPECT_EQ(SkinShown(), "first");
}

// A cancelled form changes nothing but the tab it reopens on; a page asked for wins over it.
TEST_F(EditorSettingsDialogs, CancelledFormsChangeNothingAndReopenOnTheirTab) {
    for (const bool preset : {true, false}) {
        const char* title = preset ? "Current Preset Settings" : "Global Settings";
        EXPECT_TRUE(RunForm(preset, title,
                            [&](Win::HWND dialog, Win::HWND tabs) {
                                ASSERT_TRUE(driver.ClickTab(tabs, "Control Output"));
                                ASSERT_FALSE(CheckBoxes(dialog).empty());
                                driver.Click(CheckBoxes(dialog).front(), {5, 5});
                                Cancel(dialog);
                            })
                        .shown)
            << title;
        const SOpened again =
            RunForm(preset, title, [&](Win::HWND dialog, Win::HWND) { Cancel(dialog); });
        EXPECT_EQ(again.tab, 2) << title;
    }
    EXPECT_EQ(RunForm(
                  true, "Current Preset Settings",
                  [&](Win::HWND dialog, Win::HWND) { Cancel(dialog); }, 1)
                  .tab,
              1);
    EXPECT_EQ(SettingsNumbers(controller.GetInputCCSettings()), (std::vector<int>{10, 11}));
    EXPECT_EQ(SettingsNumbers(controller.GetOutputCCSettings()), (std::vector<int>{20, 21}));
    EXPECT_EQ(GlobalOutputs(), (std::vector<int>{50, 51, 52}));
    EXPECT_FALSE(inputDefault.GetValue() || outputDefault.GetValue() || editor->IsModified());
    EXPECT_EQ(history.records, 0);
    EXPECT_FALSE(std::filesystem::exists(paths.GetGlobalSettingsFilePath()));
}

// A row that learned a control change into the form's copy, cancelled: the plug-in keeps its
// assignments, and a control change after the form has gone reaches no copy (the learner went
// with it).
TEST_F(EditorSettingsDialogs, ACancelledFormThatLearnedChangesNothing) {
    bool learned = false;
    const SOpened opened =
        RunForm(true, "Current Preset Settings", [&](Win::HWND dialog, Win::HWND tabs) {
            ASSERT_TRUE(driver.ClickTab(tabs, "Control Input"));
            // The last row's learn button.
            Win::HWND learn = nullptr;
            driver.FindWindow([&](Win::HWND hwnd) {
                char text[16] = {};
                Win::GetWindowTextA(hwnd, text, sizeof text);
                if (Win::IsChild(dialog, hwnd) && Win::IsWindowVisible(hwnd) &&
                    std::string(text) == "Learn")
                    learn = hwnd;
                return false;
            });
            ASSERT_NE(learn, nullptr);
            driver.Click(learn, {5, 5});
            controller.GetLastMessage().Set(Tovik::Audio::Plugin::MIDICCRecord{3, 74, 100}, false);
            driver.RunFor(200);
            learned = DialogChild(dialog, "Edit", "74") != nullptr;
            Cancel(dialog);
        });
    EXPECT_TRUE(opened.shown);
    EXPECT_TRUE(learned);
    controller.GetLastMessage().Set(Tovik::Audio::Plugin::MIDICCRecord{5, 20, 1}, false);
    driver.RunFor(200);
    EXPECT_EQ(SettingsNumbers(controller.GetInputCCSettings()), (std::vector<int>{10, 11}));
    EXPECT_FALSE(inputDefault.GetValue() || editor->IsModified());
    EXPECT_EQ(history.records, 0);
}

// "Use global skin" switched on and confirmed loads the global skin once the dialog has gone,
// out of the command that opened it.
TEST_F(EditorSettingsDialogs, PresetFormConfirmingTheGlobalSkinLoadsItAfterTheRun) {
    ASSERT_EQ(SkinShown(), "first");
    RunForm(true, "Current Preset Settings", [&](Win::HWND dialog, Win::HWND tabs) {
        ToggleFirstGeneralBoxAndConfirm(dialog, tabs);
    });
    driver.Pump();
    EXPECT_EQ(SkinShown(), "second");
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);
}

// Opened from a command of the skin (a button of it), the form runs once the command has
// returned, so that the skin change it confirms replaces the skin that held the button.
TEST_F(EditorSettingsDialogs, AFormOpenedFromTheSkinRunsAfterItsCommand) {
    auto& widget = editor->GetSkinWidget();
    bool shownDuringCommand = true;
    Tovik::Testing::CFunctionCommand command([&] {
        editor->ShowPresetSettings(-1);
        shownDuringCommand = driver.FindWindowByTitle("Current Preset Settings") != nullptr;
    });
    const SOpened opened = RunForm(
        true, "Current Preset Settings",
        [&](Win::HWND dialog, Win::HWND tabs) { ToggleFirstGeneralBoxAndConfirm(dialog, tabs); },
        -1, [&] { SkinUITest::RightClickRunning(driver, widget, command); });
    widget.SetRightClickAction(nullptr, false);
    driver.Pump();
    EXPECT_TRUE(opened.shown);
    EXPECT_FALSE(shownDuringCommand);
    EXPECT_EQ(SkinShown(), "second");
}

// A skin change confirmed in the form that "All Controls Settings..." of a parameter's setup
// menu opened: the skin that held the menu's command is replaced once the command has returned.
TEST_F(EditorSettingsDialogs, ASkinChangeFromASetupMenusFormOutlivesItsCommand) {
    const std::string menus = m_folder + "/menus.timl";
    std::ofstream(menus) << "<SKIN width=\"100\" height=\"50\"><MODEL><REQUIRED_OBJECTS "
                            "object_ids=\"Show_dsp.input0_ControlSetup\"/></MODEL></SKIN>";
    editor->ChangeSkinFile(menus.c_str());
    ASSERT_TRUE(editor->LoadSkin());
    driver.Pump();
    Tovik::Runtime::IDynamicObject* object =
        editor->GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(
            "Show_dsp.input0_ControlSetup");
    auto* action =
        object ? Tovik::Runtime::QueryInterface<Tovik::DataModel::Objects::IConstAction>(*object)
               : nullptr;
    ASSERT_NE(action, nullptr);
    driver.Agent().QueueMenuLabel("All Controls Settings...");
    action->Execute();
    // The form runs next, outside the command.
    const SOpened opened = RunForm(
        true, "Current Preset Settings",
        [&](Win::HWND dialog, Win::HWND tabs) { ToggleFirstGeneralBoxAndConfirm(dialog, tabs); },
        -1, [] {});
    driver.Pump();
    EXPECT_TRUE(opened.shown);
    EXPECT_EQ(opened.tab, 1);
    EXPECT_EQ(SkinShown(), "second");
}

// The global form writes the file, which a second settings object over the folder reads back;
// the extra global record stays.
TEST_F(EditorSettingsDialogs, GlobalFormWritesTheSettingsFile) {
    RunForm(false, "Global Settings", [&](Win::HWND dialog, Win::HWND) { Confirm(dialog); });
    ASSERT_TRUE(std::filesystem::exists(paths.GetGlobalSettingsFilePath()));
    auto reread = MakeGlobalSettings(paths, kGlobalRecords);
    reread->Load();
    Tovik::Audio::Plugin::CAudioPluginDefaultSettings::CCCSettings records(kGlobalRecords);
    reread->GetOutputCCSettings(records);
    EXPECT_EQ(SettingsNumbers(records), (std::vector<int>{50, 51, 52}));
    char* skin = nullptr;
    reread->GetSkinFile(skin);
    EXPECT_EQ(std::string(skin), second);
    delete[] skin;
    EXPECT_EQ(history.records, 0);
}

// A skin chosen in the global form reaches the editor only while it follows the global skin.
TEST_F(EditorSettingsDialogs, GlobalFormReloadsOnlyAnEditorFollowingTheGlobalSkin) {
    const auto chooseGlobalSkin = [&](const std::string& skin) {
        RunForm(false, "Global Settings", [&](Win::HWND dialog, Win::HWND tabs) {
            ASSERT_TRUE(driver.ClickTab(tabs, "General"));
            driver.Agent().QueueFile(skin);
            driver.Click(DialogChild(dialog, "Button", "Browse..."), {5, 5});
            Confirm(dialog);
        });
        driver.Pump();
    };
    chooseGlobalSkin(factory);
    EXPECT_EQ(SkinShown(), "first");
    EXPECT_EQ(history.records, 0);

    RunForm(true, "Current Preset Settings", [&](Win::HWND dialog, Win::HWND tabs) {
        ToggleFirstGeneralBoxAndConfirm(dialog, tabs);
    });
    driver.Pump();
    EXPECT_EQ(SkinShown(), "factory");
    EXPECT_EQ(history.records, 1);

    chooseGlobalSkin(second);
    EXPECT_EQ(SkinShown(), "second");
    EXPECT_EQ(history.records, 2);
}

// A skin path browsed into a form enters normalised, as the menus take it: neither the preset's
// skin nor the global file keeps a doubled '/', and the global skin picked again through another
// spelling is no change of the preset (not modified, no undo state).
TEST_F(EditorSettingsDialogs, FormsTakeSkinPathsNormalised) {
    const auto browse = [&](bool preset, const std::string& path) {
        RunForm(preset, preset ? "Current Preset Settings" : "Global Settings",
                [&](Win::HWND dialog, Win::HWND tabs) {
                    ASSERT_TRUE(driver.ClickTab(tabs, "General"));
                    driver.Agent().QueueFile(path);
                    driver.Click(DialogChild(dialog, "Button", "Browse..."), {5, 5});
                    Confirm(dialog);
                });
        driver.Pump();
    };
    const auto respelled = [&](const std::string& skin) {
        return m_folder + "//./" + std::filesystem::path(skin).filename().string();
    };
    browse(true, respelled(first));
    EXPECT_EQ(std::string(editor->GetSkinFile()), first);
    EXPECT_EQ(SkinShown(), "first");

    RunForm(true, "Current Preset Settings", [&](Win::HWND dialog, Win::HWND tabs) {
        ToggleFirstGeneralBoxAndConfirm(dialog, tabs);
    });
    driver.Pump();
    ASSERT_EQ(SkinShown(), "second");
    editor->SetModified(false);
    history.records = 0;
    browse(false, respelled(second));
    char* stored = nullptr;
    global->GetSkinFile(stored);
    EXPECT_EQ(std::string(stored), second);
    delete[] stored;
    EXPECT_EQ(std::string(editor->GetSkinFile()), second);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(history.records, 0);
}

// The copies without a dialog: each side only as far as the plug-in's parameters reach, and
// "Save As" writing only the side that does not follow the global settings.
TEST_F(EditorSettingsDialogs, ControlSettingsCopiesKeepTheExtraGlobalRecords) {
    inputDefault.SetValue(true);
    editor->SaveAsGlobalControlSettings();
    EXPECT_EQ(GlobalInputs(), (std::vector<int>{40, 41, 42}));
    EXPECT_EQ(GlobalOutputs(), (std::vector<int>{20, 21, 52}));
    EXPECT_TRUE(std::filesystem::exists(paths.GetGlobalSettingsFilePath()));
    EXPECT_EQ(history.records, 0);

    SetSettingsNumbers(controller.GetOutputCCSettings(), 30);
    inputDefault.SetValue(false);
    editor->UseGlobalControlSettings();
    EXPECT_EQ(SettingsNumbers(controller.GetInputCCSettings()), (std::vector<int>{40, 41}));
    EXPECT_EQ(SettingsNumbers(controller.GetOutputCCSettings()), (std::vector<int>{20, 21}));
    EXPECT_TRUE(inputDefault.GetValue() && outputDefault.GetValue());
    EXPECT_EQ(history.records, 1);
}

// With skins switched off neither form offers the skin, and confirming never reloads it; the
// titles begin with the product's name when the plug-in has one.
TEST_F(EditorSettingsDialogs, SkinsSwitchedOffHideTheSkinAndNeverReload) {
    const Tovik::Audio::DSP::CFilterProductInfo product("Maker", "Wah");
    connections.GetTable().guiSettings.editorOption1 = false;
    connections.GetTable().productInfo = &product;
    editor->SetGUIConnections(&connections);
    editor->LoadSkin();
    driver.Pump();
    bool generalTab = true;
    EXPECT_TRUE(RunForm(true, "Wah Current Preset Settings", [&](Win::HWND dialog, Win::HWND tabs) {
                    generalTab = driver.ClickTab(tabs, "General");
                    Confirm(dialog);
                }).shown);
    EXPECT_FALSE(generalTab);
    bool skinRow = true;
    EXPECT_TRUE(RunForm(false, "Wah Global Settings", [&](Win::HWND dialog, Win::HWND tabs) {
                    ASSERT_TRUE(driver.ClickTab(tabs, "General"));
                    skinRow = DialogChild(dialog, "Button", "Browse...") != nullptr;
                    Confirm(dialog);
                }).shown);
    EXPECT_FALSE(skinRow);
    driver.Pump();
    EXPECT_EQ(SkinShown(), "first");
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);
}

// The host deletes the editor, or the whole instance (its MIDI controller going right after),
// from another of its windows while a form runs: the form's loop ends, and nothing of the editor,
// of its skin model's timers or of the controller is touched afterwards (AddressSanitizer).
TEST_F(EditorSettingsDialogs, TheEditorOrTheInstanceGoesWhileAFormRuns) {
    for (const bool preset : {true, false}) {
        for (const bool instance : {false, true}) {
            SCOPED_TRACE(std::string(preset ? "preset form" : "global form") +
                         (instance ? ", instance" : ", editor"));
            auto instanceController =
                std::make_unique<CMIDIController>(kSettingsParams, kSettingsParams);
            connections.GetTable().midiController = instanceController.get();
            editor = std::make_unique<CAudioPluginSkinGUI>();
            editor->ChangeSkinFile(first.c_str());
            editor->SetGUIConnections(&connections);
            ASSERT_TRUE(editor->Open(top));
            driver.Pump();
            bool dialogGone = false;
            const SOpened opened =
                RunForm(preset, preset ? "Current Preset Settings" : "Global Settings",
                        [&](Win::HWND dialog, Win::HWND) {
                            editor.reset();
                            if (instance)
                                instanceController.reset();
                            dialogGone = !Win::IsWindow(dialog);
                        });
            EXPECT_TRUE(opened.shown);
            EXPECT_TRUE(dialogGone);
            EXPECT_EQ(history.records, 0);
            editor.reset(); // when the form never ran, before the controller
            connections.GetTable().midiController = &controller;
        }
    }
}

// Without the MIDI controller neither form opens and the two copies do nothing.
TEST_F(EditorSettingsDialogs, WithoutAMIDIControllerNothingOpens) {
    connections.GetTable().midiController = nullptr;
    editor->SetGUIConnections(&connections);
    editor->ShowPresetSettings(-1);
    editor->ShowGlobalSettings();
    driver.Pump();
    editor->UseGlobalControlSettings();
    editor->SaveAsGlobalControlSettings();
    EXPECT_EQ(driver.FindWindowByTitle("Global Settings"), nullptr);
    EXPECT_FALSE(inputDefault.GetValue());
    EXPECT_FALSE(std::filesystem::exists(paths.GetGlobalSettingsFilePath()));
    EXPECT_EQ(history.records, 0);
}

} // namespace EditorSettingsDialogsTest
