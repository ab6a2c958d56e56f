/*
 * Checks where mouse input goes and which messages it becomes. The tests build windows, move the
 * pointer and buttons through the fixture's driver, and mostly compare the recorded messages, in
 * order, with an expected list. MouseMessages cuts a trace down to its dispatched entries so that
 * SMouse lists can be compared and printed. Taking a trace empties it, which lets one test check
 * several steps in turn. A trace is started after the setup input, or the messages of that input
 * could be recorded too.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

using namespace Tovik::Platform::Win;
using WinTest::Handler;
using WinTest::MakeWindow;

using Mouse = CWindowSystemTest;

namespace {

// Dispatched mouse messages of a trace as (window, message, wParam, client point).
struct SMouse {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    POINT point;
    // Written out because POINT has no comparison of its own for a defaulted operator to use.
    bool operator==(const SMouse& other) const {
        return hwnd == other.hwnd && message == other.message && wParam == other.wParam &&
               point.x == other.point.x && point.y == other.point.y;
    }
};

std::ostream& operator<<(std::ostream& out, const SMouse& each) {
    return out << each.hwnd << " 0x" << std::hex << each.message << " wParam 0x" << each.wParam
               << std::dec << " (" << each.point.x << ", " << each.point.y << ")";
}

std::vector<SMouse> MouseMessages(const std::vector<STraceEntry>& trace) {
    std::vector<SMouse> out;
    for (const STraceEntry& entry : trace) {
        // lParam is read as a signed point, which holds only for messages that carry one;
        // WM_MOUSELEAVE carries zero and comes out as (0, 0).
        if (entry.kind == STraceEntry::EKind::Dispatched)
            out.push_back({entry.hwnd,
                           entry.message,
                           entry.wParam,
                           {GetXLParam(entry.lParam), GetYLParam(entry.lParam)}});
    }
    return out;
}

// Moves are left out, so the pointer motion that belongs to a click adds no entries to these
// traces.
const std::vector<UINT> kButtons{WM_LBUTTONDOWN, WM_LBUTTONUP,     WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                 WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,   WM_MBUTTONUP};

} // namespace

TEST_F(Mouse, HitTestingPassesThroughDisabledAndTransparentChildren) {
    const Handler transparent = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_NCHITTEST)
            return HTTRANSPARENT;
        return std::nullopt;
    };
    // A popup at (100, 100) with, from the top of the z-order down: a transparent child over
    // a disabled child over an enabled one.
    const HWND top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 300, 200});
    const HWND below = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50});
    const HWND disabled =
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | WS_DISABLED, top, {60, 0, 110, 50});
    const HWND glass = MakeWindow(&transparent, WS_CHILD | WS_VISIBLE, top, {0, 0, 200, 20});
    driver.Trace(nullptr, kButtons);
    // The transparent child covers y from 0 up to 20 and the other two reach down to 50. So (10,
    // 30) and (70, 30) avoid it, (10, 10) falls on it and the enabled child, and (150, 10) falls
    // on it alone.
    driver.Click(top, {10, 30});  // the enabled child
    driver.Click(top, {70, 30});  // the disabled child: its parent gets it
    driver.Click(top, {10, 10});  // the transparent child: the sibling below
    driver.Click(top, {150, 10}); // the transparent child alone: its parent
    EXPECT_EQ(MouseMessages(driver.TakeTrace()),
              (std::vector<SMouse>{{below, WM_LBUTTONDOWN, MK_LBUTTON, {10, 30}},
                                   {below, WM_LBUTTONUP, 0, {10, 30}},
                                   {top, WM_LBUTTONDOWN, MK_LBUTTON, {70, 30}},
                                   {top, WM_LBUTTONUP, 0, {70, 30}},
                                   {below, WM_LBUTTONDOWN, MK_LBUTTON, {10, 10}},
                                   {below, WM_LBUTTONUP, 0, {10, 10}},
                                   {top, WM_LBUTTONDOWN, MK_LBUTTON, {150, 10}},
                                   {top, WM_LBUTTONUP, 0, {150, 10}}}));
    (void)disabled;
    (void)glass;
    DestroyWindow(top);
}

TEST_F(Mouse, ADisabledTopLevelWindowSwallowsTheClickWithHTERROR) {
    const HWND under = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 300, 300});
    const HWND owner =
        MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_DISABLED, nullptr, {50, 50, 250, 250});
    SetForegroundWindow(under);
    driver.Trace(nullptr, {WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE});
    // This is (70, 70) on the screen, a point that the enabled window covers as well. That window
    // gets nothing: the click does not fall through to it.
    driver.Click(owner, {20, 20});
    const auto trace = driver.TakeTrace();
    ASSERT_EQ(trace.size(), 3u); // one WM_SETCURSOR for the move, the press and the release
    for (const STraceEntry& entry : trace) {
        EXPECT_EQ(entry.hwnd, owner);
        EXPECT_EQ(entry.message, WM_SETCURSOR);
        // HTERROR is -2 and arrives as the 16-bit value 0xFFFE; without the cast to short it would
        // read as 65534 and not match.
        EXPECT_EQ(static_cast<short>(LoWord(static_cast<WPARAM>(entry.lParam))), HTERROR);
    }
    // The high word names the mouse message behind the cursor request, here the press that was
    // never delivered as WM_LBUTTONDOWN.
    EXPECT_EQ(HiWord(static_cast<WPARAM>(trace[1].lParam)), WM_LBUTTONDOWN);
    EXPECT_EQ(GetActiveWindow(), under);
    DestroyWindow(owner);
    DestroyWindow(under);
}

TEST_F(Mouse, AClickOnAnInactiveWindowActivatesIt) {
    const HWND first = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    const HWND second = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {200, 0, 300, 100});
    ASSERT_EQ(GetActiveWindow(), second);
    driver.Trace(first, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN});
    driver.Click(first, {5, 5});
    const auto trace = driver.TakeTrace();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].message, WM_MOUSEACTIVATE);
    EXPECT_EQ(trace[1].message, WM_ACTIVATE);
    EXPECT_EQ(trace[1].wParam, WPARAM{WA_CLICKACTIVE});
    EXPECT_EQ(trace[2].message, WM_LBUTTONDOWN);
    EXPECT_EQ(GetActiveWindow(), first);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(Mouse, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
    struct SCase {
        bool classDoubleClicks;
        long long pauseMs;
        int moved;
        // The messages expected for the second and third presses; the first click is made before
        // the trace starts.
        UINT second;
        UINT third;
    };
    const SCase cases[] = {
        {true, 100, 0, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}, // a third press starts over
        {true, 500, 2, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN},
        {true, 501, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}, // too late: the second starts a pair
        {true, 100, 3, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}, // too far
        {false, 100, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
    };
    for (const SCase& each : cases) {
        const HWND hwnd =
            MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100}, 0, "",
                       each.classDoubleClicks ? WinTest::DoubleClickClass() : nullptr);
        driver.Click(hwnd, {20, 20});
        // The pause falls between the first two clicks only. The third follows at once and at the
        // same place, so it pairs with the second unless the second already completed a pair. 500
        // ms and 2 pixels still count; 501 ms or 3 pixels do not.
        driver.AdvanceTime(each.pauseMs);
        driver.Trace(hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        driver.Click(hwnd, {20 + each.moved, 20});
        driver.Click(hwnd, {20 + each.moved, 20});
        const auto trace = driver.TakeTrace();
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_EQ(trace[0].message, each.second) << each.pauseMs << " " << each.moved;
        EXPECT_EQ(trace[1].message, each.third) << each.pauseMs << " " << each.moved;
        DestroyWindow(hwnd);
        // Puts more than the double-click time between cases, so the last press of one cannot pair
        // with the first of the next.
        driver.AdvanceTime(1000);
    }
}

TEST_F(Mouse, SwappedButtonsExchangeTheMessagesButNotTheHardwareState) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    driver.SetSwapButtons(true);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
    driver.MoveTo(hwnd, {30, 40});
    driver.Trace(hwnd, kButtons);
    driver.Press(CTestDriver::EButton::Left);
    EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_RBUTTON) & 0x8000); // the thread sees the logical button
    driver.Release(CTestDriver::EButton::Left);
    driver.SetSwapButtons(false);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
    // With the swap off, the physical right button gives the same two messages. The second press
    // stays a plain WM_RBUTTONDOWN because the window's class does not take double clicks.
    driver.Click(hwnd, {30, 40}, CTestDriver::EButton::Right);
    EXPECT_EQ(MouseMessages(driver.TakeTrace()),
              (std::vector<SMouse>{{hwnd, WM_RBUTTONDOWN, MK_RBUTTON, {30, 40}},
                                   {hwnd, WM_RBUTTONUP, 0, {30, 40}},
                                   {hwnd, WM_RBUTTONDOWN, MK_RBUTTON, {30, 40}},
                                   {hwnd, WM_RBUTTONUP, 0, {30, 40}}}));
    DestroyWindow(hwnd);
}

TEST_F(Mouse, TheCaptureGetsEveryMouseMessageInItsClientCoordinates) {
    const HWND a = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    const HWND b = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {200, 0, 300, 100});
    SetCapture(a);
    driver.Trace(nullptr, {WM_MOUSEMOVE, WM_LBUTTONDOWN});
    // Client (10, 10) of b is (210, 10) on the screen, and a starts at the screen origin, so a
    // sees x = 210, beyond its own width of 100.
    driver.MoveTo(b, {10, 10});
    driver.SetModifiers(CTestDriver::kShift | CTestDriver::kControl);
    driver.Press();
    EXPECT_EQ(
        MouseMessages(driver.TakeTrace()),
        (std::vector<SMouse>{{a, WM_MOUSEMOVE, 0, {210, 10}},
                             {a, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, {210, 10}}}));
    driver.Release();
    driver.SetModifiers(0);
    ReleaseCapture();
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(Mouse, TheWheelGoesToTheFocusAndOnToItsParent) {
    std::vector<std::pair<HWND, WPARAM>> seen;
    const Handler record = [&](HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MOUSEWHEEL) {
            seen.emplace_back(hwnd, wParam);
            EXPECT_EQ(lParam, MakeLParam(150, 130)); // screen coordinates
        }
        return std::nullopt;
    };
    const HWND top = MakeWindow(&record, WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 300, 200});
    const HWND child = MakeWindow(&record, WS_CHILD | WS_VISIBLE, top, {0, 0, 100, 100});
    SetFocus(child);
    // The popup begins at (100, 100), so the pointer is at (150, 130) on the screen, the value
    // both windows must see in lParam.
    driver.MoveTo(top, {50, 30});
    driver.Wheel(-WHEEL_DELTA);
    // The high word is the signed turn: -120 as a WORD is 0xFF88, which makes wParam 0xFF880000.
    // The low word is zero as no key or button is held.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, WPARAM>>{
                        {child, MakeWParam(0, static_cast<WORD>(-WHEEL_DELTA))},
                        {top, MakeWParam(0, static_cast<WORD>(-WHEEL_DELTA))}}));
    DestroyWindow(top);
}

TEST_F(Mouse, HoverAndLeaveRunOnTheTestClock) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    const HWND other = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {200, 0, 300, 100});
    driver.MoveTo(hwnd, {50, 50});
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, hwnd, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&track));
    driver.Trace(hwnd, {WM_MOUSEHOVER, WM_MOUSELEAVE});
    // 300 and 99 ms add up to 399, one short of the default hover time of 400, so one more
    // millisecond brings the message. Had the small move restarted the time, nothing would come
    // yet.
    driver.RunFor(300);
    driver.MoveTo(hwnd, {52, 48}); // within the hover rectangle: the time keeps running
    driver.RunFor(99);
    EXPECT_TRUE(driver.TakeTrace().empty());
    driver.RunFor(1);
    auto trace = MouseMessages(driver.TakeTrace());
    EXPECT_EQ(trace, (std::vector<SMouse>{{hwnd, WM_MOUSEHOVER, 0, {52, 48}}}));
    // The hover is spent, but the leave request made in the same call stays armed, as the move to
    // the other window shows.
    driver.RunFor(1000); // hover is reported once
    EXPECT_TRUE(driver.TakeTrace().empty());

    driver.MoveTo(other, {5, 5});
    driver.MoveTo(hwnd, {5, 5}); // tracking stopped with the leave
    EXPECT_EQ(MouseMessages(driver.TakeTrace()),
              (std::vector<SMouse>{{hwnd, WM_MOUSELEAVE, 0, {0, 0}}}));

    // Armed with the mouse outside: the leave comes at once.
    driver.MoveTo(other, {5, 5});
    // The move out just before gave no leave because nothing was armed. The one entry found comes
    // from this call, and Pump is needed to deliver it.
    ASSERT_TRUE(TrackMouseEvent(&track));
    driver.Pump();
    EXPECT_EQ(MouseMessages(driver.TakeTrace()),
              (std::vector<SMouse>{{hwnd, WM_MOUSELEAVE, 0, {0, 0}}}));
    DestroyWindow(hwnd);
    DestroyWindow(other);
}

TEST_F(Mouse, ALeaveWhileHoldingTheCaptureWaitsForTheRelease) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100});
    driver.MoveTo(hwnd, {50, 50});
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    SetCapture(hwnd);
    driver.Trace(hwnd, {WM_MOUSELEAVE});
    driver.MoveToScreen({500, 500});
    EXPECT_TRUE(driver.TakeTrace().empty());
    ReleaseCapture();
    driver.Pump();
    EXPECT_EQ(MouseMessages(driver.TakeTrace()),
              (std::vector<SMouse>{{hwnd, WM_MOUSELEAVE, 0, {0, 0}}}));
    DestroyWindow(hwnd);
}

TEST_F(Mouse, ADragFeedsTheModalLoopThatOneOfItsMovesStarts) {
    std::vector<POINT> loopMoves;
    bool loopReleased = false;
    bool inLoop = false;
    const Handler handler = [&](HWND, UINT message, WPARAM wParam,
                                LPARAM) -> std::optional<LRESULT> {
        // Only the first move with the button down starts a loop. inLoop is never cleared, so
        // moves that reach the handler later cannot start another.
        if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) && !inLoop) {
            // A loop of the test's own, as a drag and drop runs: it ends at the release.
            inLoop = true;
            MSG msg;
            // Messages are taken and not dispatched, so the handler does not see them. A result of
            // 0 or -1 also ends the loop, which keeps a quit or an error from spinning here.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                if (msg.message == WM_MOUSEMOVE)
                    loopMoves.push_back({GetXLParam(msg.lParam), GetYLParam(msg.lParam)});
                if (msg.message == WM_LBUTTONUP) {
                    loopReleased = true;
                    break;
                }
            }
        }
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 100});
    driver.Drag(hwnd, {10, 10}, {50, 10}, 4);
    EXPECT_TRUE(loopReleased); // the line after Drag runs once the loop has ended
    // Drag makes four moves; the first was dispatched and started the loop, which leaves three for
    // it to read.
    EXPECT_EQ(loopMoves.size(), 3u);
    ASSERT_FALSE(loopMoves.empty());
    EXPECT_EQ(loopMoves.back().x, 50);
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    DestroyWindow(hwnd);
}
