// The audio I/O window of a hosted plug-in: its count lists, its per-channel lists that follow
// the counts, the choices written into the map at once, and what the dialog answers.

#include "audio/pluginhost/windows/AudioPluginIOWindow.h"

#include "audio/dsp/io/ProcessorIOMap.h"
#include "audio/pluginhost/TestPlugin.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/DropDownList.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AudioPluginIOWindowTest {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::DSP::CProcessorIOMap;
using Tovik::Audio::PluginHost::CAudioPluginIOWindow;

// The texts of a drop-down list's items, in order.
inline std::vector<std::string> IOWindowItems(Win::HWND combo) {
    std::vector<std::string> items;
    const auto count = Win::SendMessageW(combo, Win::CB_GETCOUNT, 0, 0);
    for (Win::LRESULT i = 0; i < count; ++i) {
        char16_t text[64] = {};
        if (Win::SendMessageW(combo, Win::CB_GETLBTEXTLEN, static_cast<Win::WPARAM>(i), 0) >= 64)
            continue;
        Win::SendMessageW(combo, Win::CB_GETLBTEXT, static_cast<Win::WPARAM>(i),
                          reinterpret_cast<Win::LPARAM>(text));
        std::string narrow;
        for (const char16_t* c = text; *c != 0; ++c)
            narrow += static_cast<char>(*c);
        items.push_back(narrow);
    }
    return items;
}

inline int IOWindowSelection(Win::HWND combo) {
    return static_cast<int>(Win::SendMessageW(combo, Win::CB_GETCURSEL, 0, 0));
}

// A plug-in declaring 2 inputs and 6 outputs, a map to edit and a host of 4 channels.
class AudioPluginIOWindows : public GuiTest::CFixture {
protected:
    CAudioPluginIOWindow& Make(int hostChannels = 4) {
        window =
            std::make_unique<CAudioPluginIOWindow>(&map, &processor, hostChannels, hostChannels);
        return *window;
    }
    AudioPluginIOWindows() { wake = GuiTest::CreateTestWindow(0, 0, 0, 10, 10); }
    ~AudioPluginIOWindows() override {
        window.reset();
        Win::DestroyWindow(wake);
    }
    // Runs the dialog with the step queued for its loop; the step ends the dialog, then wakes
    // the loop (the window goes inside the step, while the loop waits).
    bool Run(std::function<void()> step) {
        driver.OnIdle([this, step] {
            step();
            Win::PostMessageW(wake, Win::WM_NULL, 0, 0);
        });
        return window->RunDialog(nullptr);
    }
    Win::HWND CountList(bool output) { return window->GetCountList(output)->GetHandle(); }
    Win::HWND ChannelList(bool output, int index) {
        return window->GetChannelList(output, index)->GetHandle();
    }
    void ClickOk() { driver.Click(window->GetOkButton().GetHandle(), {5, 5}); }

    Tovik::Testing::CTestProcessor processor{2, 6};
    CProcessorIOMap map;
    std::unique_ptr<CAudioPluginIOWindow> window;
    Win::HWND wake = nullptr;
};

// Automatic counts name the current configuration's channels; a fixed count says "Automatic"
// and selects its own item. "1 Input" and "1 Output" lose the plural.
TEST_F(AudioPluginIOWindows, CountListsOfferAutomaticAndEveryDeclaredCount) {
    Make();
    EXPECT_FALSE(Run([this] {
        EXPECT_EQ(IOWindowItems(CountList(false)),
                  (std::vector<std::string>{"Automatic (2)", "0 Inputs", "1 Input", "2 Inputs"}));
        EXPECT_EQ(IOWindowSelection(CountList(false)), 0);
        EXPECT_EQ(IOWindowItems(CountList(true)),
                  (std::vector<std::string>{"Automatic (6)", "0 Outputs", "1 Output", "2 Outputs",
                                            "3 Outputs", "4 Outputs", "5 Outputs", "6 Outputs"}));
        EXPECT_FALSE(window->IsChannelRowShown(false, -1));
        EXPECT_FALSE(window->IsChannelRowShown(false, 0));
        driver.Click(window->GetCancelButton().GetHandle(), {5, 5});
    }));

    // A fixed count, and a host channel beyond the offered ones: shown as "None", kept in the map.
    map.SetOutputsCount(1);
    map.SetOutputChannel(0, 9);
    Make();
    EXPECT_TRUE(Run([this] {
        EXPECT_EQ(IOWindowItems(CountList(true))[0], "Automatic");
        EXPECT_EQ(IOWindowSelection(CountList(true)), 2);
        EXPECT_TRUE(window->IsChannelRowShown(true, -1));
        EXPECT_TRUE(window->IsChannelRowShown(true, 0));
        EXPECT_FALSE(window->IsChannelRowShown(true, 1));
        EXPECT_EQ(IOWindowSelection(ChannelList(true, 0)), 0);
        ClickOk();
    }));
    EXPECT_EQ(map.GetOutputChannel(0), 9);
}

// Choosing a count shows the title and its rows with the map's channels (an automatic map becomes
// the identity); "None" stores -1; "0 Inputs" hides every input row again.
TEST_F(AudioPluginIOWindows, CountChoicesShowTheRowsAndChannelChoicesWriteTheMap) {
    Make();
    EXPECT_TRUE(Run([this] {
        ASSERT_TRUE(driver.ChooseComboItem(CountList(false), "2 Inputs"));
        EXPECT_EQ(map.GetInputsCount(), 2);
        EXPECT_TRUE(window->IsChannelRowShown(false, -1));
        for (int row = 0; row < 2; ++row) {
            EXPECT_TRUE(window->IsChannelRowShown(false, row));
            EXPECT_TRUE(Win::IsWindowVisible(ChannelList(false, row)));
            EXPECT_EQ(IOWindowItems(ChannelList(false, row)),
                      (std::vector<std::string>{"None", "Channel 1", "Channel 2", "Channel 3",
                                                "Channel 4"}));
            EXPECT_EQ(IOWindowSelection(ChannelList(false, row)), row + 1);
        }
        EXPECT_FALSE(window->IsChannelRowShown(true, -1));

        ASSERT_TRUE(driver.ChooseComboItem(ChannelList(false, 1), "None"));
        EXPECT_EQ(map.GetInputChannel(1), -1);
        ASSERT_TRUE(driver.ChooseComboItem(ChannelList(false, 0), "Channel 4"));
        EXPECT_EQ(map.GetInputChannel(0), 3);

        ASSERT_TRUE(driver.ChooseComboItem(CountList(false), "0 Inputs"));
        EXPECT_EQ(map.GetInputsCount(), 0);
        EXPECT_FALSE(window->IsChannelRowShown(false, -1));
        EXPECT_FALSE(window->IsChannelRowShown(false, 0));
        EXPECT_FALSE(window->IsChannelRowShown(false, 1));
        EXPECT_FALSE(Win::IsWindowVisible(ChannelList(false, 0)));
        ClickOk();
    }));
}

// Only "Ok" answers true, also when nothing changed; Cancel, Escape and the close box answer
// false and leave the window gone.
TEST_F(AudioPluginIOWindows, OnlyOkAnswersTrue) {
    const struct {
        const char* how;
        std::function<void()> close;
        bool answer;
    } cases[] = {
        {"Ok", [this] { ClickOk(); }, true},
        {"Cancel",
         [this] {
             driver.Click(window->GetCancelButton().GetHandle(), {5, 5});
         },
         false},
        {"Escape",
         [this] {
             driver.Activate(window->GetHandle());
             Win::SetFocus(window->GetOkButton().GetHandle());
             driver.PressKey(Win::VK_ESCAPE);
         },
         false},
        {"close box", [this] { driver.CloseByUser(window->GetHandle()); }, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.how);
        Make();
        EXPECT_EQ(Run(test.close), test.answer);
        EXPECT_EQ(window->GetHandle(), nullptr);
        EXPECT_EQ(map, CProcessorIOMap());
    }
}

} // namespace AudioPluginIOWindowTest
