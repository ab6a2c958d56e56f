#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugingui/PresetsTestInstance.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../gui/GuiTestSupport.h"
#include "core/files/TempFolder.h"
#include "gui/menus/Menu.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EditorPresetsMenuTest {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Plugin::CAudioPluginSkinGUI;

using PresetsTestSupport::CPresetsTestStatics;
using SPresetsMenuInstance = PresetsTestSupport::SPresetsTestInstance;

// A menu as lines "parent > item", each followed by " [x]" when checked and " [-]" when
// disabled; separators are "---".
void FlattenPresetsMenu(const std::vector<Win::SMenuItemView>& items, const std::string& path,
                        std::vector<std::string>& lines) {
    for (const Win::SMenuItemView& item : items) {
        if (item.separator) {
            lines.push_back(path + "---");
            continue;
        }
        lines.push_back(path + item.label + (item.checked ? " [x]" : "") +
                        (item.enabled ? "" : " [-]"));
        if (item.hasSubMenu)
            FlattenPresetsMenu(item.subMenu, path + item.label + " > ", lines);
    }
}

// The user agent of the test driver, with something to run while the menu is open.
class CPresetsMenuHookAgent final : public Win::IUserAgent {
public:
    CPresetsMenuHookAgent(Win::CScriptedAgent& agent, std::function<void()> whileOpen)
        : m_agent(agent)
        , m_whileOpen(std::move(whileOpen)) {}
    std::vector<int> ChooseMenuItem(const Win::CMenuView& menu, Win::POINT screen,
                                    Win::HWND owner) override {
        m_whileOpen();
        return m_agent.ChooseMenuItem(menu, screen, owner);
    }
    Win::SFileAnswer ChooseFile(const Win::SFileRequest& request) override {
        return m_agent.ChooseFile(request);
    }
    Win::SFolderAnswer ChooseFolder(const Win::SFolderRequest& request) override {
        return m_agent.ChooseFolder(request);
    }
    Win::SColorAnswer ChooseColor(const Win::SColorRequest& request,
                                  Win::IColorPreview& preview) override {
        return m_agent.ChooseColor(request, preview);
    }
    int AnswerMessageBox(const Win::SMessageBoxRequest& request) override {
        return m_agent.AnswerMessageBox(request);
    }

private:
    Win::CScriptedAgent& m_agent;
    std::function<void()> m_whileOpen;
};

// Preset folders laid out per test, an instance over them and its editor open in a window.
class EditorPresetsMenu : public GuiTest::CFixture {
protected:
    EditorPresetsMenu() {
        std::filesystem::create_directories(other.Path());
        skin = other.Path() + "/menu.timl";
        std::ofstream(skin) << "<SKIN width=\"40\" height=\"40\"><INVISIBLE_PARAM_KNOB "
                               "param_id=\"dsp.input1\" width=\"40\" height=\"40\" "
                               "pixel_range=\"100\"/></SKIN>";
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
    }
    ~EditorPresetsMenu() override {
        instance.reset();
        Win::DestroyWindow(top);
    }

    std::string Factory(const std::string& name) const { return factory.Path() + "/" + name; }
    std::string User(const std::string& name) const { return user.Path() + "/" + name; }

    // A preset file of that gain, written by an instance of its own; a path ending in "/" is an
    // empty folder.
    void WritePreset(const std::string& path, double gain) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (path.back() == '/')
            return;
        auto* writer = new CAudioPluginSkinGUI();
        writer->ChangeSkinFile(skin.c_str());
        writer->SetModified(false); // the preset's editor state: unmarked
        SPresetsMenuInstance writing(statics, writer, "AAX");
        writing.SetGain(gain);
        EXPECT_TRUE(writing.internals->SavePresetFile(path.c_str(), nullptr)) << path;
    }
    // Many presets: copies of one written preset.
    void CopyPreset(const std::string& path) {
        if (template_.empty()) {
            template_ = other.Path() + "/template.preset";
            WritePreset(template_, 0.5);
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(template_, path,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void OpenEditor(const char* hostName = "AAX") {
        editor = new CAudioPluginSkinGUI();
        instance = std::make_unique<SPresetsMenuInstance>(statics, editor, hostName);
        editor->ChangeSkinFile(skin.c_str());
        ASSERT_TRUE(editor->Open(top));
        Refresh();
    }
    void Refresh() {
        driver.Pump();
        driver.RunFor(120);
    }
    void SetChannel(int channel) {
        instance->internals->GetMIDIProgramChangeChannel().SetValue(channel);
    }
    // Shows the menu, choosing the item of that label (none: dismissed), and returns it as lines.
    std::vector<std::string> ShowMenu(const std::string& choose = "") {
        driver.Agent().TakeRequests();
        if (!choose.empty())
            driver.Agent().QueueMenuLabel(choose);
        editor->ShowPresetsMenu();
        Refresh();
        std::vector<std::string> lines;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
            if (request.kind == Win::SAgentRequest::EKind::Menu)
                FlattenPresetsMenu(request.menu.Items(), "", lines);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    Tovik::Tests::CTempFolder factory;
    Tovik::Tests::CTempFolder user;
    Tovik::Tests::CTempFolder other;
    CPresetsTestStatics statics{factory.Path(), user.Path(),
                                other.Path() + "/settings/GlobalSettings.xml"};
    std::string skin;
    std::string template_;
    CAudioPluginSkinGUI* editor = nullptr; // the instance's
    std::unique_ptr<SPresetsMenuInstance> instance;
    Win::HWND top = nullptr;
};

// The menu's captions, checks and enabled states over preset trees: numbering as MIDI banks and
// programs, the factory layout, nested and empty folders, the current preset checked up its tree.
TEST_F(EditorPresetsMenu, ListsTheTreesNumberedAsBanksAndPrograms) {
    struct SMenuCase {
        const char* name;
        std::vector<std::string> factory; // relative to the factory folder
        std::vector<std::string> user;    // relative to the user folder
        int userBulk;                     // presets "p000" ... in user folder "Bulk"
        int channel;
        std::string current; // a user preset loaded first, "" for none
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const std::vector<SMenuCase> cases = {
        {"no presets at all",
         {},
         {},
         0,
         -1,
         "",
         {"(None) [-]", "MIDI Program Change > Disabled [x]",
          "MIDI Program Change > Send Bank Select Events [-]",
          "MIDI Program Change > Send Program Change Events [-]",
          "Next/Previous Navigation > Next/Prev Preset Cycle In Current Bank", "Load...",
          "Save As...", "Copy", "Save As User Default", "Clear User Default"},
         {"Reveal In File Explorer"}},
        {"channel off: no numbers",
         {"F/A.preset"},
         {"U.preset"},
         0,
         -1,
         "U.preset",
         {"Factory Presets > F > A", "U [x]", "Reveal In File Explorer"},
         {"(None) [-]"}},
        {"numbering: factory bank 0, a first user folder of 130",
         {"F/A.preset", "B.preset"},
         {},
         130,
         0,
         "",
         {"Factory Presets > 000 - F > 000/000 - A", "Factory Presets > 000/001 - B",
          "001 - Bulk > 001/000 - p000", "001 - Bulk > 001/127 - p127", "001 - Bulk > p128",
          "001 - Bulk > p129", "MIDI Program Change > All Channels [x]",
          "MIDI Program Change > Send Bank Select Events"},
         {"001 - Bulk > 001/128 - p128"}},
        {"nested and empty folders, root presets after them, the current one checked",
         {},
         {"Empty/", "X/Y/deep.preset", "X/top.preset", "root.preset"},
         0,
         5,
         "X/Y/deep.preset",
         {"001 - Empty", "001 - Empty > (None) [-]", "002 - X [x]", "002 - X > 002 - Y [x]",
          "002 - X > 002 - Y > 002/000 - deep [x]", "002 - X > 002/001 - top", "003/000 - root",
          "MIDI Program Change > Channel 5 [x]"},
         {"001 - Empty [x]", "003/000 - root [x]"}},
        {"a factory default in a \"Factory\" folder lists the factory presets inline",
         {"Factory/Default.preset"},
         {},
         0,
         1,
         "",
         {"000 - Factory > 000/000 - Default"},
         {"Factory Presets"}},
    };
    for (const SMenuCase& menuCase : cases) {
        SCOPED_TRACE(menuCase.name);
        instance.reset();
        std::filesystem::remove_all(factory.Path());
        std::filesystem::remove_all(user.Path());
        std::filesystem::create_directories(factory.Path());
        std::filesystem::create_directories(user.Path());
        for (const std::string& file : menuCase.factory)
            WritePreset(Factory(file), 1.0);
        for (const std::string& file : menuCase.user)
            WritePreset(User(file), 2.0);
        for (int preset = 0; preset < menuCase.userBulk; ++preset) {
            char name[32];
            std::snprintf(name, sizeof(name), "Bulk/p%03d.preset", preset);
            CopyPreset(User(name));
        }
        OpenEditor();
        SetChannel(menuCase.channel);
        if (!menuCase.current.empty()) {
            EXPECT_TRUE(editor->LoadPresetFile(User(menuCase.current).c_str(), nullptr));
            Refresh();
        }
        const std::vector<std::string> lines = ShowMenu();
        ASSERT_FALSE(lines.empty());
        if (menuCase.factory.empty() && menuCase.user.empty() && menuCase.userBulk == 0) {
            EXPECT_EQ(lines.front(), "(None) [-]");
        }
        for (const std::string& line : menuCase.expected)
            EXPECT_TRUE(Has(lines, line)) << line;
        for (const std::string& line : menuCase.absent)
            EXPECT_FALSE(Has(lines, line)) << line;
    }
}

// The program-change items set the channel (the global settings follow only in the stand-alone
// application), the output switches and cycling in the bank.
TEST_F(EditorPresetsMenu, SettingItemsChangeTheProgramChangeSettings) {
    const std::string settingsFile = other.Path() + "/settings/GlobalSettings.xml";
    for (const char* hostName : {"AAX", "App"}) {
        SCOPED_TRACE(hostName);
        instance.reset();
        std::filesystem::remove_all(other.Path() + "/settings");
        OpenEditor(hostName);
        Plugin::CAudioPluginInternalsBase& internals = *instance->internals;
        Tovik::Core::TIValue<int>& channel = internals.GetMIDIProgramChangeChannel();
        SetChannel(-1);

        ShowMenu("Channel 7");
        EXPECT_EQ(channel.GetValue(), 7);
        EXPECT_EQ(std::filesystem::exists(settingsFile), std::string(hostName) == "App");
        ShowMenu("All Channels");
        EXPECT_EQ(channel.GetValue(), 0);
        ShowMenu("Disabled");
        EXPECT_EQ(channel.GetValue(), -1);
        for (const int outOfRange : {-2, 17}) {
            editor->SetProgramChangeChannel(outOfRange);
            EXPECT_EQ(channel.GetValue(), -1) << outOfRange;
        }

        SetChannel(3);
        Plugin::IMIDIController& controller = internals.GetMIDIController();
        const bool bankSelect = controller.IsMIDIOutForBankSelectEnabled();
        const bool programChange = controller.IsMIDIOutForProgramChangeEnabled();
        ShowMenu("Send Bank Select Events");
        EXPECT_NE(controller.IsMIDIOutForBankSelectEnabled(), bankSelect);
        EXPECT_EQ(controller.IsMIDIOutForProgramChangeEnabled(), programChange);
        ShowMenu("Send Program Change Events");
        EXPECT_NE(controller.IsMIDIOutForProgramChangeEnabled(), programChange);
        const std::vector<std::string> lines = ShowMenu();
        EXPECT_EQ(Has(lines, "MIDI Program Change > Send Bank Select Events [x]"), !bankSelect);

        const bool cycle = internals.GetCycleNextPrevPresetInBank().GetValue();
        ShowMenu("Next/Prev Preset Cycle In Current Bank");
        EXPECT_NE(internals.GetCycleNextPrevPresetInBank().GetValue(), cycle);
    }
}

// A chosen preset loads in the load bracket; the lists rescanned on another thread while the
// menu is built or open never leave an item on a freed preset, and an item whose index a rescan
// gave to another preset loads nothing.
TEST_F(EditorPresetsMenu, ChosenPresetsLoadByIndexAndNameAcrossRescans) {
    WritePreset(User("U1.preset"), 3.0);
    WritePreset(User("U2.preset"), 4.0);
    OpenEditor();
    editor->SetModified(true);
    // Through the "Presets" action, as a skin's "OpenPresetsMenu" runs it.
    ASSERT_NE(editor->GetPresetsMenuAction(), nullptr);
    driver.Agent().QueueMenuLabel("U2");
    editor->GetPresetsMenuAction()->Execute();
    Refresh();
    EXPECT_EQ(instance->Gain(), 4.0);
    EXPECT_FALSE(editor->IsModified());

    // Rescans racing the menu's construction.
    std::atomic<bool> stop{false};
    std::thread rescans([&] {
        while (!stop.load())
            instance->internals->ReloadUserPresets();
    });
    for (int round = 0; round < 20; ++round) {
        Tovik::GUI::CPopupMenu menu;
        editor->BuildPresetsMenu(menu);
        EXPECT_GT(menu.GetItemCount(), 2);
    }
    stop = true;
    rescans.join();

    // A program change for a user bank while the menu is open: a new first preset moves U0 to
    // the index the item of U1 holds.
    const std::string newFirst = other.Path() + "/U0.preset";
    WritePreset(newFirst, 5.0);
    CPresetsMenuHookAgent hook(driver.Agent(), [&] {
        std::filesystem::copy_file(newFirst, User("U0.preset"));
        std::thread programChange([&] { instance->internals->SelectBankProgram(1, 99); });
        programChange.join();
    });
    Win::SetUserAgent(&hook);
    ShowMenu("U1");
    Win::SetUserAgent(&driver.Agent());
    EXPECT_EQ(instance->Gain(), 4.0) << "the shifted item loaded another preset";
    EXPECT_EQ(std::string(editor->GetCurrentPresetFile()), User("U2.preset"));
}

// The menu owns what it shows: a reconnect while it is open deletes the editor's trigger
// settings and file actions that its items show, and the instance going while it is open takes
// the editor with it; either way the menu closes with nothing chosen and nothing it showed or
// the editor is touched afterwards (AddressSanitizer).
TEST_F(EditorPresetsMenu, TheMenuOutlivesAReconnectAndTheInstance) {
    const struct {
        const char* what;
        std::function<void()> whileOpen;
    } cases[] = {
        {"reconnect",
         [&] {
             const Tovik::Audio::Plugin::CGUIConnections again = editor->GetGUIConnections();
             editor->SetGUIConnections(&again);
         }},
        {"instance",
         [&] {
             instance.reset();
             editor = nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenEditor();
        CPresetsMenuHookAgent hook(driver.Agent(), c.whileOpen);
        Win::SetUserAgent(&hook);
        const std::vector<std::string> shown = ShowMenu();
        Win::SetUserAgent(&driver.Agent());
        EXPECT_TRUE(Has(shown, "Next/Previous Navigation > Next Preset MIDI Settings..."));
    }
    EXPECT_EQ(instance, nullptr);
}

} // namespace EditorPresetsMenuTest
