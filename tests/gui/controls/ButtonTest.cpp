/*
 * Drives a push button and a check box inside a test parent window and compares the results with a
 * log and with the style bits and text of the real windows. The logging subclasses add a line from
 * OnClicked, and the fixture's command adds "clicked" from the clicked event, so the order of
 * strings in the shared log is the order of the calls. Clicks arrive as keys or mouse input from
 * the driver, as a notification sent to the parent, or as a direct call. Each step clears the log
 * first, so an expected list covers that step alone.
 */
#include "gui/controls/Button.h"

#include "ControlTestSupport.h"
#include "core/Command.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ControlTest;
using Tovik::GUI::Widgets::CButton;
using Tovik::GUI::Widgets::CCheckBoxBase;

class CLoggingButton : public CButton {
public:
    explicit CLoggingButton(Log& log)
        : m_log(&log) {}
    void OnClicked() override { m_log->push_back("OnClicked"); }

private:
    Log* m_log;
};

class CLoggingCheckBox : public CCheckBoxBase, public Tovik::GUI::IButtonEventsHandler {
public:
    explicit CLoggingCheckBox(Log& log)
        : m_log(&log) {}
    Tovik::GUI::IButtonEventsHandler& GetButtonEventsHandler() override { return *this; }
    void OnClicked() override {
        // The state is read at the moment of the call, so the text shows whether the toggle had
        // already happened when the handler ran.
        m_log->push_back(IsChecked() ? "OnClicked checked" : "OnClicked unchecked");
    }

private:
    Log* m_log;
};

class Buttons : public CControlFixture {
protected:
    void SetUp() override { MakeParent(); }
    // A notification as the control would send it to its parent.
    void Notify(Tovik::GUI::CWidget& control, int code) {
        // WM_COMMAND carries the notification code in the high word of wParam and the control's
        // handle in lParam; the low word, the control's id, stays 0 here.
        Win::SendMessageW(parent.GetHandle(), Win::WM_COMMAND, static_cast<Win::WPARAM>(code) << 16,
                          reinterpret_cast<Win::LPARAM>(control.GetHandle()));
    }
    static bool HasStyle(Tovik::GUI::CWidget& control, Win::DWORD bits) {
        // Comparing with the whole mask demands that all the bits be set; a test for non-zero
        // would pass with just one of several.
        return (static_cast<Win::DWORD>(Win::GetWindowLongW(control.GetHandle(), Win::GWL_STYLE)) &
                bits) == bits;
    }

    // Must stay declared before the command, which takes a reference to it during construction.
    Log log;
    CLogCommand clicked{log, "clicked"};
};

TEST_F(Buttons, APushButtonClicksOncePerEnterClickOrMouseClickAndIgnoresDoubleClicks) {
    CLoggingButton button(log);
    button.SetText("Go");
    button.GetClickedEvent().AppendListener(&clicked);
    Create(button);
    EXPECT_EQ(button.GetSize().width, 75);
    char caption[8] = {};
    Win::GetWindowTextA(button.GetHandle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Go");

    Focus(button);
    driver.PressKey(Win::VK_RETURN);
    EXPECT_EQ(log, (Log{"OnClicked", "clicked"}));

    log.clear();
    Notify(button, Win::BN_DOUBLECLICKED);
    EXPECT_TRUE(log.empty());

    button.Click();
    driver.Click(button.GetHandle(), {5, 5});
    EXPECT_EQ(log, (Log{"OnClicked", "clicked", "OnClicked", "clicked"}));
    button.GetClickedEvent().RemoveListener(&clicked);
}

TEST_F(Buttons, TheDefaultLookIsKeptWithoutWindowAndFollowsTheFocus) {
    CButton first;
    CButton second;
    // Set before there is a window, so the style checked below must have been remembered until
    // creation.
    first.SetDefault(true);
    Create(first);
    Create(second, {100, 10});
    EXPECT_TRUE(HasStyle(first, Win::BS_DEFPUSHBUTTON));
    EXPECT_FALSE(HasStyle(second, Win::BS_DEFPUSHBUTTON));

    // The second button was never made the default; it takes the look from the focus alone and
    // loses it when the focus goes back.
    Focus(second);
    EXPECT_TRUE(HasStyle(second, Win::BS_DEFPUSHBUTTON));
    Focus(first);
    EXPECT_FALSE(HasStyle(second, Win::BS_DEFPUSHBUTTON));
    EXPECT_TRUE(first.IsTransparent());
}

TEST_F(Buttons, ACheckBoxRunsItsHandlerAfterTheToggleAndBeforeTheClickedEvent) {
    CLoggingCheckBox box(log);
    box.GetClickedEvent().AppendListener(&clicked);
    EXPECT_FALSE(box.IsChecked());
    box.SetChecked(true); // no window: ignored
    box.SetText("Loud");
    box.SetPushLike(true);
    Create(box);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_TRUE(
        HasStyle(box, Win::WS_CHILD | Win::WS_TABSTOP | Win::BS_AUTOCHECKBOX | Win::BS_PUSHLIKE));
    char caption[8] = {};
    Win::GetWindowTextA(box.GetHandle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Loud");

    driver.Click(box.GetHandle(), {5, 5});
    EXPECT_EQ(log, (Log{"OnClicked checked", "clicked"}));

    log.clear();
    Focus(box);
    driver.PressKey(Win::VK_RETURN);
    // The mouse click left the box checked, so Enter toggles it to unchecked and runs the same
    // handler and event.
    EXPECT_EQ(log, (Log{"OnClicked unchecked", "clicked"}));
    EXPECT_FALSE(box.IsChecked());

    log.clear();
    // With a window the call takes effect, but a change made by code reaches neither the handler
    // nor the event.
    box.SetChecked(true);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(log.empty());
    box.SetPushLike(false);
    EXPECT_FALSE(HasStyle(box, Win::BS_PUSHLIKE));
    box.GetClickedEvent().RemoveListener(&clicked);
}

} // namespace
