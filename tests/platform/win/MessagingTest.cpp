/*
 * Checks how the message queue orders, filters, keeps and delivers messages, with timers that run
 * on a test clock. The tests post messages or set timers, move the clock through the fixture's
 * driver, then take messages with PeekMessageW or GetMessageW. A message taken this way is only
 * looked at and not dispatched, so window handlers count timers just where RunFor delivers them.
 * Anything left in the queue would turn up in the next step, so leftovers are drained or the queue
 * is checked to be empty.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tovik::Platform::Win;
using WinTest::Handler;
using WinTest::MakeWindow;

using Messaging = CWindowSystemTest;

namespace {

struct SSeenMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    bool operator==(const SSeenMessage&) const = default;
};

// Takes messages until the filter matches none, without dispatching them. The defaults mean every
// window and, with 0 to 0, every message value. WM_QUIT does not end the loop, since PeekMessageW
// returns true for it. A repeating timer cannot keep it going either: the clock stands still and
// the next firing lies a period ahead.
std::vector<SSeenMessage> Drain(HWND filter = nullptr, UINT low = 0, UINT high = 0) {
    std::vector<SSeenMessage> seen;
    MSG msg;
    while (PeekMessageW(&msg, filter, low, high, PM_REMOVE)) {
        seen.push_back({msg.hwnd, msg.message, msg.wParam});
    }
    return seen;
}

} // namespace

TEST_F(Messaging, RetrievalFollowsWin32sOrder) {
    // Made in this order: a due timer, WM_QUIT, then a posted message. Posted messages come
    // first whenever they came, then WM_QUIT, then timers.
    const struct {
        bool timer, quit, post;
        std::vector<UINT> expected;
    } cases[] = {
        {true, true, true, {WM_USER, WM_QUIT, WM_TIMER}},
        {true, true, false, {WM_QUIT, WM_TIMER}},
        {true, false, true, {WM_USER, WM_TIMER}},
        {false, true, true, {WM_USER, WM_QUIT}},
    };
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    for (const auto& each : cases) {
        if (each.timer) {
            SetTimer(hwnd, 5, 10, nullptr);
            driver.AdvanceTime(10);
        }
        if (each.quit)
            PostQuitMessage(4);
        if (each.post)
            PostMessageW(hwnd, WM_USER, 1, 0);
        std::vector<UINT> seen;
        for (const SSeenMessage& message : Drain())
            seen.push_back(message.message);
        EXPECT_EQ(seen, each.expected);
        KillTimer(hwnd, 5);
    }
    DestroyWindow(hwnd);
}

TEST_F(Messaging, FiltersSelectWindowsAndRanges) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP);
    const HWND child = MakeWindow(nullptr, WS_CHILD, parent);
    const HWND other = MakeWindow(nullptr, WS_POPUP);
    const HWND gone = MakeWindow(nullptr, WS_POPUP);
    const auto post = [&] {
        PostMessageW(child, WM_USER, 1, 0);
        PostMessageW(other, WM_USER + 1, 2, 0);
        PostMessageW(nullptr, WM_APP, 3, 0);
    };
    const struct {
        // A filter of -1 selects just the messages posted without a window.
        HWND filter;
        // The range holds both ends: WM_USER + 1 to WM_APP takes the second and third messages and
        // leaves the first.
        UINT low, high;
        std::vector<SSeenMessage> expected;
    } cases[] = {
        {nullptr, 0, 0, {{child, WM_USER, 1}, {other, WM_USER + 1, 2}, {nullptr, WM_APP, 3}}},
        {parent, 0, 0, {{child, WM_USER, 1}}}, // a window filter takes descendants too
        {reinterpret_cast<HWND>(-1), 0, 0, {{nullptr, WM_APP, 3}}},
        {nullptr, WM_USER + 1, WM_APP, {{other, WM_USER + 1, 2}, {nullptr, WM_APP, 3}}},
    };
    for (const auto& each : cases) {
        post();
        EXPECT_EQ(Drain(each.filter, each.low, each.high), each.expected) << each.low;
        Drain();
    }
    // WM_QUIT ignores the filters; messages of destroyed windows are dropped.
    PostMessageW(gone, WM_USER, 0, 0);
    DestroyWindow(gone);
    PostQuitMessage(0);
    EXPECT_EQ(Drain(other, WM_USER, WM_USER), (std::vector<SSeenMessage>{{nullptr, WM_QUIT, 0}}));
    // An empty queue shows that the message to the destroyed window is gone, not merely hidden by
    // the filter above.
    EXPECT_TRUE(Drain().empty());

    MSG msg;
    SetLastError(0);
    // The result is -1, neither TRUE nor FALSE, so a loop that only tests for nonzero would run on
    // after this error.
    EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A filter window destroyed while the call waits ends the wait the same way.
    driver.OnIdle([&] { DestroyWindow(other); });
    EXPECT_EQ(GetMessageW(&msg, other, 0, 0), -1);
    DestroyWindow(parent);
}

TEST_F(Messaging, PeekWithoutRemovingLeavesTheMessage) {
    PostMessageW(nullptr, WM_USER, 9, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messaging, TimersFireOnTheTestClock) {
    int fired = 0;
    std::vector<MSG> timers;
    const Handler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Only dispatched messages get here, so the firings taken with PeekMessageW below leave
        // the count at zero.
        fired += message == WM_TIMER;
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP);
    const long long start = driver.Now();
    // Ids are full pointer-sized values.
    const UINT_PTR id = static_cast<UINT_PTR>(0x123456789ABCull);
    EXPECT_EQ(SetTimer(hwnd, id, 100, nullptr), id);
    driver.AdvanceTime(99);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    driver.AdvanceTime(1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_EQ(msg.time, static_cast<DWORD>(start + 100));

    // Late retrieval never piles firings up: the next one is a period after this message.
    driver.AdvanceTime(1000);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // Ten periods have passed since the first firing, yet one message comes, stamped with the
    // present time; the next is due at start + 1200.
    EXPECT_EQ(msg.time, static_cast<DWORD>(start + 1100));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // Setting it again restarts the count; RunFor delivers each firing at its time.
    driver.AdvanceTime(50);
    SetTimer(hwnd, id, 100, nullptr);
    // Set again at start + 1150, the timer fires at 1250 and 1350 in a run that ends at 1400. The
    // old count would have given 1200, 1300 and 1400, one firing more.
    driver.RunFor(250);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(KillTimer(hwnd, id));
    EXPECT_FALSE(KillTimer(hwnd, id));
    driver.RunFor(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(SetTimer(hwnd, 1, 100, [](HWND, UINT, UINT_PTR, DWORD) {}), 0u); // no procedures
    DestroyWindow(hwnd);
}

TEST_F(Messaging, TimerPeriodsAreClamped) {
    const struct {
        UINT period;
        // The period in force after clamping to the range 10 to 0x7FFFFFFF. A period of 9 gives
        // nothing after 9 ms and a message after 10.
        long long effective;
    } cases[] = {{0, 10}, {9, 10}, {10, 10}, {11, 11}, {0xFFFFFFFFu, 0x7FFFFFFF}};
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    for (const auto& each : cases) {
        SetTimer(hwnd, 1, each.period, nullptr);
        MSG msg;
        driver.AdvanceTime(each.effective - 1);
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << each.period;
        driver.AdvanceTime(1);
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << each.period;
    }
    DestroyWindow(hwnd);
}

TEST_F(Messaging, ATimerKilledInItsOwnHandlerNeverFiresAgain) {
    int fired = 0;
    const Handler handler = [&](HWND hwnd, UINT message, WPARAM wParam,
                                LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER) {
            ++fired;
            KillTimer(hwnd, wParam);
        }
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP);
    SetTimer(hwnd, 3, 10, nullptr);
    driver.RunFor(1000);
    EXPECT_EQ(fired, 1);

    // A destroyed window's timers go with it.
    SetTimer(hwnd, 4, 10, nullptr);
    DestroyWindow(hwnd);
    driver.RunFor(100);
    EXPECT_EQ(fired, 1);
}

TEST_F(Messaging, PostsFromAnotherThreadWakeABlockedGetMessage) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    driver.SetIdleBound(60'000);
    std::thread poster([&] {
        // Real time, to let the main thread block in GetMessageW first. The result does not hang
        // on it: a message posted earlier would be found at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(PostMessageW(hwnd, WM_USER, 11, 0));
    });
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 11u);
    poster.join();

    // PostQuitMessage would put WM_QUIT in the queue of the calling thread, so it is posted to the
    // window, whose thread is the one waiting.
    std::thread quitter([&] { PostMessageW(hwnd, WM_QUIT, 0, 0); });
    EXPECT_TRUE(WaitMessage());
    quitter.join();
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    DestroyWindow(hwnd);
}
