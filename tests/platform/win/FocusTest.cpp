/*
 * Checks which window is active, which has the keyboard focus and which holds the mouse capture,
 * and the messages that tell windows of each change. Most tests build a few windows, start a
 * trace, make one change, and then compare the traced messages in order and the state the window
 * system answers. The trace is started after the windows are made, because creating visible ones
 * already moves activation. Each test destroys its windows at the end, since the driver reports
 * those left behind.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

using namespace Tovik::Platform::Win;
using WinTest::Calls;
using WinTest::MakeWindow;

using Focus = CWindowSystemTest;
using Call = std::pair<HWND, UINT>;

namespace {
// Traced together, so a stray message of one of these kinds breaks the comparison instead of
// passing unseen.
const std::vector<UINT> kFocusMessages{WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_CAPTURECHANGED};
}

TEST_F(Focus, AChildFocusedWhileItsWindowIsHiddenKeepsTheFocusWhenShown) {
    const HWND top = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    const HWND edit = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, {10, 10, 50, 30});
    driver.Trace(nullptr, kFocusMessages);
    // SetFocus answers the window that had the focus before, and here there was none.
    EXPECT_EQ(SetFocus(edit), nullptr);
    // Focusing into an inactive window activates it first; its default handling focuses it,
    // then the focus moves on to the child.
    const auto trace = driver.TakeTrace();
    EXPECT_EQ(
        Calls(trace),
        (std::vector<Call>{
            {top, WM_ACTIVATE}, {top, WM_SETFOCUS}, {top, WM_KILLFOCUS}, {edit, WM_SETFOCUS}}));
    ASSERT_EQ(trace.size(), 4u);
    // The low word of wParam holds the activation state; the high word tells whether the window is
    // minimized, so it is masked off.
    EXPECT_EQ(LoWord(trace[0].wParam), WA_ACTIVE);
    // WM_KILLFOCUS names the window that gains the focus and WM_SETFOCUS the one that lost it, so
    // these two entries must point at each other.
    EXPECT_EQ(trace[2].wParam, reinterpret_cast<WPARAM>(edit));
    EXPECT_EQ(trace[3].wParam, reinterpret_cast<WPARAM>(top));

    // Showing activates the window again or leaves it active, but either way must not pull the
    // focus back from the child to the top window.
    ShowWindow(top, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SetFocus(nullptr), edit);
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(top);
}

TEST_F(Focus, ActivationMovesWithWA_INACTIVEFirstAndRefusesDisabledWindows) {
    const HWND first = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HWND second = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {300, 0, 400, 100});
    // Creating a visible window activates it, so the one made last is active.
    EXPECT_EQ(GetActiveWindow(), second);
    driver.Trace(nullptr, {WM_ACTIVATE});
    EXPECT_TRUE(SetForegroundWindow(first));
    const auto trace = driver.TakeTrace();
    // The window losing activation is told before the one gaining it, and the lParam of each names
    // the other.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].hwnd, second);
    EXPECT_EQ(trace[0].wParam, WPARAM{WA_INACTIVE});
    EXPECT_EQ(trace[0].lParam, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(trace[1].hwnd, first);
    EXPECT_EQ(trace[1].wParam, WPARAM{WA_ACTIVE});
    EXPECT_EQ(trace[1].lParam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(GetFocus(), first);

    EXPECT_TRUE(SetForegroundWindow(first)); // already active: nothing is sent
    EXPECT_TRUE(driver.TakeTrace().empty());
    EnableWindow(second, FALSE);
    // A disabled window is refused, and the refusal must leave the active window as it was.
    EXPECT_FALSE(SetForegroundWindow(second));
    EXPECT_EQ(GetActiveWindow(), first);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Focus, WhenTheActiveWindowGoesActivationPassesToItsOwnerOrTheTopmostWindow) {
    enum class EGoes { Destroyed, Hidden, Disabled };
    struct SCase {
        EGoes how;
        bool ownerUsable;
        bool popupStaysLastActive; // hidden, but still the owner's last active enabled popup
    };
    // The first three cases leave the owner enabled, so it inherits. The last two disable it, so
    // activation has to go to the unrelated window.
    const SCase cases[] = {{EGoes::Destroyed, true, false},
                           {EGoes::Hidden, true, false},
                           {EGoes::Disabled, true, false},
                           {EGoes::Destroyed, false, false},
                           {EGoes::Hidden, false, true}};
    for (const SCase& each : cases) {
        const HWND other = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {500, 0, 600, 50});
        const HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        const HWND popup = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, owner, {20, 20, 80, 80});
        // This makes the two rules give different answers: by stacking order the other window
        // would be next, by ownership the owner.
        SetForegroundWindow(other); // above the owner now, so the owner is not the topmost
        SetForegroundWindow(popup);
        ASSERT_EQ(GetActiveWindow(), popup);
        EXPECT_EQ(GetLastActivePopup(owner), popup);
        if (!each.ownerUsable)
            EnableWindow(owner, FALSE); // as a modal dialog's owner is
        switch (each.how) {
        case EGoes::Destroyed:
            DestroyWindow(popup);
            break;
        case EGoes::Hidden:
            ShowWindow(popup, SW_HIDE);
            break;
        case EGoes::Disabled:
            EnableWindow(popup, FALSE);
            break;
        }
        const HWND expected = each.ownerUsable ? owner : other;
        EXPECT_EQ(GetActiveWindow(), expected) << static_cast<int>(each.how);
        EXPECT_EQ(GetFocus(), expected) << static_cast<int>(each.how);
        // With no such popup the answer is the owner itself. If the owner is usable, it becomes
        // active and so replaces the hidden popup. If it is disabled, activation passes to the
        // other window and the popup stays the last one active.
        EXPECT_EQ(GetLastActivePopup(owner), each.popupStaysLastActive ? popup : owner);
        // In the destroyed cases the popup is gone already.
        if (IsWindow(popup))
            DestroyWindow(popup);
        DestroyWindow(owner);
        DestroyWindow(other);
    }
    // The last windows have been destroyed, so there is nothing left to inherit either role.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

// The focus never stays on a window that cannot take keys: it falls to the parent of the
// window that went, and keys then reach that parent as plain key presses.
TEST_F(Focus, HidingOrDestroyingTheFocusOrAnAncestorMovesTheFocusToTheParent) {
    enum class EGoes { Hidden, Destroyed };
    struct SCase {
        EGoes how;
        bool ancestor; // the panel around the focus goes, not the focus itself
    };
    const SCase cases[] = {{EGoes::Hidden, false},
                           {EGoes::Hidden, true},
                           {EGoes::Destroyed, false},
                           {EGoes::Destroyed, true}};
    for (const SCase& each : cases) {
        // Three levels, top, panel and edit, so the heir differs with the window that goes: hiding
        // the edit gives the panel the focus, hiding the panel gives it to the top window.
        const HWND top = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        const HWND panel = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, {0, 0, 100, 60});
        const HWND edit = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, panel, {10, 10, 50, 30});
        SetFocus(edit);
        const HWND goes = each.ancestor ? panel : edit;
        const HWND heir = each.ancestor ? top : panel;
        driver.Trace(nullptr, kFocusMessages);
        if (each.how == EGoes::Hidden)
            ShowWindow(goes, SW_HIDE);
        else
            DestroyWindow(goes);
        const auto trace = driver.TakeTrace();
        const std::string label = (each.how == EGoes::Hidden ? "hidden " : "destroyed ") +
                                  std::string(each.ancestor ? "ancestor" : "focus");
        // The old focus is told first, even when it is its ancestor that goes, and the panel in
        // between gets no focus message.
        EXPECT_EQ(Calls(trace), (std::vector<Call>{{edit, WM_KILLFOCUS}, {heir, WM_SETFOCUS}}))
            << label;
        // Guards the indexing, so a wrong number of messages fails the check above without reading
        // past the end.
        if (trace.size() == 2) {
            EXPECT_EQ(trace[0].wParam, reinterpret_cast<WPARAM>(heir)) << label;
            EXPECT_EQ(trace[1].wParam, reinterpret_cast<WPARAM>(edit)) << label;
        }
        EXPECT_EQ(GetFocus(), heir) << label;
        // The focus moves within the same top window, so activation must not change.
        EXPECT_EQ(GetActiveWindow(), top) << label;

        // A new filter replaces the old one. WM_SYSKEYDOWN is included because Windows sends keys
        // in that form when no window has the focus.
        driver.Trace(nullptr, {WM_KEYDOWN, WM_SYSKEYDOWN});
        driver.KeyDown('A');
        EXPECT_EQ(Calls(driver.TakeTrace()), (std::vector<Call>{{heir, WM_KEYDOWN}})) << label;
        // Releases the key, so the next round does not begin with it held down.
        driver.KeyUp('A');
        DestroyWindow(top);
    }
    EXPECT_EQ(GetFocus(), nullptr);
}

// Showing a window that is visible already changes nothing of activation.
TEST_F(Focus, ShowingAVisibleWindowAgainLeavesActivationWhereItIs) {
    const HWND first = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HWND second = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {300, 0, 400, 100});
    ASSERT_EQ(GetActiveWindow(), second);
    driver.Trace(nullptr, kFocusMessages);
    for (int command : {SW_SHOW, SW_SHOWNORMAL}) {
        // ShowWindow answers whether the window was visible before, not whether the call worked,
        // so TRUE is right for both commands.
        EXPECT_TRUE(ShowWindow(first, command));
        EXPECT_EQ(GetActiveWindow(), second) << command;
    }
    EXPECT_TRUE(driver.TakeTrace().empty());
    ShowWindow(first, SW_HIDE);
    ShowWindow(first, SW_SHOW); // hidden before: activated
    EXPECT_EQ(GetActiveWindow(), first);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Focus, CaptureTellsTheWindowThatLosesIt) {
    const HWND a = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HWND b = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {300, 0, 400, 100});
    driver.Trace(nullptr, {WM_CAPTURECHANGED});
    // Answers the previous holder. Nobody held the capture, so nobody is told, and this call
    // leaves no entry in the trace.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(a);
    DestroyWindow(a); // a dying window lets go of the capture
    EXPECT_EQ(GetCapture(), nullptr);
    const auto trace = driver.TakeTrace();
    // One entry for each loss: the first window to the second, the second by release with no
    // successor, and the first again as it is destroyed.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].hwnd, a);
    EXPECT_EQ(trace[0].lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(trace[1].hwnd, b);
    EXPECT_EQ(trace[1].lParam, 0);
    EXPECT_EQ(trace[2].hwnd, a);
    DestroyWindow(b);
}

TEST_F(Focus, TheDriverActivatesClosesAsTheUserAndPostsHotKeys) {
    std::vector<std::pair<UINT, WPARAM>> seen;
    const WinTest::Handler record = [&](HWND, UINT message, WPARAM wParam,
                                        LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_HOTKEY) {
            seen.emplace_back(message, wParam);
            // The low word carries the modifiers and the high word the key: 2 and 'K', which is
            // 0x4B, give 0x004B0002.
            EXPECT_EQ(lParam, MakeLParam(2, 'K'));
        }
        if (message == WM_CLOSE)
            seen.emplace_back(message, 0);
        // Returning no value passes the message on, which lets WM_CLOSE go on to destroy the
        // window.
        return std::nullopt;
    };
    const HWND first = MakeWindow(&record, WS_POPUP | WS_VISIBLE);
    const HWND second = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {300, 0, 400, 100});
    driver.Activate(first);
    EXPECT_EQ(GetActiveWindow(), first);
    // The test runs no message loop of its own, so the driver's calls have to deliver this. The
    // order checked below wants it handled before the close.
    driver.PostHotKey(first, 7, 2, 'K');
    driver.CloseByUser(first); // the default procedure closes and destroys it
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_HOTKEY, 7}, {WM_CLOSE, 0}}));
    // Activation passes to the remaining window, as it does when a program destroys its active
    // window.
    EXPECT_EQ(GetActiveWindow(), second);
    DestroyWindow(second);
}
