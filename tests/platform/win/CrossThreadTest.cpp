/*
 * Checks that a send to another thread's window runs on the thread that owns the window and that
 * the sender gets either its result or an error. The tests create the target on an owner thread,
 * pass its handle back through a promise and join that thread before they end. A thread serves
 * incoming sends only while it retrieves messages or waits in a send of its own, so the loops,
 * waits and flags here decide when a send can be served.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Messaging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

using namespace Tovik::Platform::Win;
using WinTest::Handler;
using WinTest::MakeWindow;

using CrossThreadSend = CWindowSystemTest;

namespace {

// A window belongs to the thread that created it, and its handler must run there whichever thread
// sends.
bool OnOwnThread(HWND hwnd) {
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// Serves this thread's incoming sends until done is set.
void ServeUntil(const std::atomic<bool>& done) {
    MSG msg;
    while (!done.load()) {
        // Called for its side effect of running sends from other threads; a message it happens to
        // remove is dropped.
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::yield();
    }
}

} // namespace

TEST_F(CrossThreadSend, RunsOnTheOwningThreadOnlyInsideRetrievalAndReturnsItsResult) {
    // Covers both ways to retrieve: a PeekMessageW loop that returns at once, and GetMessageW,
    // which blocks until there is something.
    for (const bool blocking : {false, true}) {
        std::promise<HWND> made;
        std::atomic<int> served{0};
        std::thread owner([&] {
            // A plain bool is enough, as only the owner thread touches it: the loop sets it around
            // each retrieval, and the handler reads it from inside that call.
            bool retrieving = false;
            const Handler handler = [&](HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) -> std::optional<LRESULT> {
                if (message != WM_USER)
                    return std::nullopt;
                EXPECT_TRUE(OnOwnThread(hwnd));
                EXPECT_TRUE(retrieving); // never in the middle of other code
                *reinterpret_cast<WPARAM*>(lParam) = wParam + 1;
                ++served;
                // The sender gets two values by different ways: this result, and wParam + 1
                // written through its pointer. The pointer leads to the sender's stack and stays
                // valid because the sender is still waiting.
                return static_cast<LRESULT>(wParam * 2);
            };
            const HWND hwnd = MakeWindow(&handler, WS_POPUP);
            made.set_value(hwnd);
            MSG msg{};
            for (;;) {
                retrieving = true;
                const BOOL got = blocking ? GetMessageW(&msg, nullptr, 0, 0)
                                          : PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
                retrieving = false;
                // GetMessageW announces WM_QUIT by returning FALSE, while PeekMessageW hands it
                // out as an ordinary message, so each way needs its own end condition.
                if (blocking ? got == FALSE : got && msg.message == WM_QUIT)
                    break;
                // The sends never come out of retrieval as messages.
                EXPECT_TRUE(!got || msg.message != WM_USER);
                if (!blocking)
                    std::this_thread::yield();
            }
            DestroyWindow(hwnd);
        });
        const HWND hwnd = made.get_future().get();

        // Several senders at once: each gets its own result and sees what the handler wrote.
        constexpr int kSenders = 4, kSends = 50;
        std::vector<std::thread> senders;
        for (int s = 0; s < kSenders; ++s) {
            senders.emplace_back([&, s] {
                for (int i = 0; i < kSends; ++i) {
                    // Each send of a round gets a value of its own, from 0 to 3 * 1000 + 49 =
                    // 3049, so a result that reached the wrong sender would show.
                    const WPARAM value = static_cast<WPARAM>(s * 1000 + i);
                    WPARAM written = 0;
                    EXPECT_EQ(
                        SendMessageW(hwnd, WM_USER, value, reinterpret_cast<LPARAM>(&written)),
                        static_cast<LRESULT>(value * 2));
                    EXPECT_EQ(written, value + 1);
                }
            });
        }
        for (std::thread& sender : senders)
            sender.join();
        // All 4 * 50 = 200 sends were handled, each once.
        EXPECT_EQ(served.load(), kSenders * kSends) << "blocking " << blocking;
        // The window system's own sends cross threads the same way.
        EXPECT_TRUE(SetWindowTextA(hwnd, "from afar"));
        char text[16] = {};
        EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 9);
        EXPECT_STREQ(text, "from afar");
        // Posted to the owner's window, because PostQuitMessage would end only the calling
        // thread's loop.
        PostMessageW(hwnd, WM_QUIT, 0, 0);
        owner.join();
    }
}

TEST_F(CrossThreadSend, ThreadsSendingToEachOtherAtOnceNeverDeadlock) {
    // Each handler sends back to the other thread's window until the count runs out, so every
    // send nests sends in both directions while both threads wait.
    HWND mine = nullptr;
    HWND theirs = nullptr;
    // Takes the other window by reference, since mineHandler is built before theirs has a handle.
    const auto pingPong = [](HWND& other) {
        return [&other](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_USER)
                return std::nullopt;
            EXPECT_TRUE(OnOwnThread(hwnd));
            // Each level adds 1, so a send with n returns n + 1. A depth of 5 runs through 5, 4,
            // 3, 2, 1 and 0 and comes back as 6.
            return wParam == 0 ? 1 : 1 + SendMessageW(other, WM_USER, wParam - 1, 0);
        };
    };
    const Handler mineHandler = pingPong(theirs);
    mine = MakeWindow(&mineHandler, WS_POPUP);
    constexpr int kRounds = 100;
    constexpr WPARAM kDepth = 5;
    std::atomic<bool> mineDone{false}, theirsDone{false};
    std::promise<HWND> made;
    std::thread other([&] {
        const Handler theirsHandler = pingPong(mine);
        const HWND hwnd = MakeWindow(&theirsHandler, WS_POPUP);
        made.set_value(hwnd);
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(SendMessageW(mine, WM_USER, kDepth, 0), static_cast<LRESULT>(kDepth + 1));
        // Having finished its own sends, this thread must go on serving: the test thread may have
        // rounds left, and they need a thread that retrieves. The test thread does the same in
        // return.
        theirsDone = true;
        ServeUntil(mineDone);
        DestroyWindow(hwnd);
    });
    // The other thread may already be sending to mine, but that handler runs on this thread and
    // not before it sends or retrieves, so it cannot read theirs before this assignment.
    theirs = made.get_future().get();
    for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(SendMessageW(theirs, WM_USER, kDepth, 0), static_cast<LRESULT>(kDepth + 1));
    mineDone = true;
    ServeUntil(theirsDone);
    other.join();
    DestroyWindow(mine);
}

TEST_F(CrossThreadSend, ASenderThatWaitsPastTheBoundStallsAndItsSendIsDropped) {
    std::string dump;
    // The bound and the stall handler have to be in place before the send that is to exceed the
    // one and report to the other.
    driver.SetIdleBound(50);
    driver.SetStallHandler([&](const std::string& text) { dump = text; });
    // Not atomic, because the handler runs on the owner thread and the value is read here only
    // after the join.
    int served = 0;
    std::promise<HWND> made;
    std::promise<void> release;
    std::thread owner([&] {
        const Handler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            served += message == WM_USER;
            return std::nullopt;
        };
        const HWND hwnd = MakeWindow(&handler, WS_POPUP);
        made.set_value(hwnd);
        release.get_future().wait(); // busy elsewhere: never retrieves meanwhile
        MSG msg;
        // The first retrieval of this thread, made after the send has timed out. A send still
        // waiting in line would be served here and make served 1.
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        DestroyWindow(hwnd);
    });
    const HWND hwnd = made.get_future().get();
    // Cleared first, so that the error checked below comes from this send. The result 0 alone
    // could also be a handler's answer.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_THAT(dump, ::testing::HasSubstr("a send waited too long"));
    release.set_value();
    owner.join();
    EXPECT_EQ(served, 0);
}

// Each case ends the target before it serves the send; the sender, waiting, is told at once.
// A window of the test thread proves the wait: a probe thread's send to it runs only while the
// test thread waits in its own send, and only then the target is ended.
TEST(CrossThreadSendEnds, ASendThatCannotBeServedReturnsZeroAtOnce) {
    // In the first case the window is destroyed while its thread lives on; in the second the
    // thread returns and leaves the window behind; in the third the window is gone before the send
    // starts.
    enum class EEnd { DestroyedBeforeServed, ThreadExitsWhileWaiting, DeadHandle };
    for (const EEnd end :
         {EEnd::DestroyedBeforeServed, EEnd::ThreadExitsWhileWaiting, EEnd::DeadHandle}) {
        std::vector<std::string> failures;
        // Each case has its own driver, whose failures go into a list, so that the report of a
        // window left behind can be examined.
        CTestDriver driver([&](const std::string& failure) { failures.push_back(failure); });
        std::atomic<int> calls{0};
        std::promise<HWND> made;
        std::promise<void> go;
        std::atomic<bool> returned{false};
        std::thread owner([&] {
            const Handler handler = [&](HWND, UINT message, WPARAM,
                                        LPARAM) -> std::optional<LRESULT> {
                // Counts the send and also the destruction messages. The cases that call
                // DestroyWindow reset the count after it, so a final 0 means that the send never
                // ran and that a thread's exit delivered no destruction messages either.
                calls += message == WM_USER || message == WM_DESTROY || message == WM_NCDESTROY;
                return std::nullopt;
            };
            const HWND hwnd = MakeWindow(&handler, WS_POPUP, nullptr, {0, 0, 1, 1}, 0, "target");
            if (end == EEnd::DeadHandle) {
                DestroyWindow(hwnd);
                calls = 0;
            }
            made.set_value(hwnd);
            if (end == EEnd::DeadHandle)
                return;
            go.get_future().wait();
            if (end == EEnd::DestroyedBeforeServed) {
                DestroyWindow(hwnd);
                calls = 0;
                // Alive, and never retrieving, until the sender is back: destruction told it.
                while (!returned.load())
                    std::this_thread::yield();
            }
        });
        const HWND target = made.get_future().get();
        const Handler probeHandler = [&](HWND, UINT message, WPARAM,
                                         LPARAM) -> std::optional<LRESULT> {
            // Lets the owner go on. A promise can be set only once, so there must be just one
            // WM_APP in each case.
            if (message == WM_APP)
                go.set_value();
            return std::nullopt;
        };
        const HWND probe = MakeWindow(&probeHandler, WS_POPUP);
        std::thread prober;
        // A send to a dead handle does not wait, so nothing would serve the probe's send during
        // it.
        if (end != EEnd::DeadHandle)
            prober = std::thread([&] { SendMessageW(probe, WM_APP, 0, 0); });

        SetLastError(0);
        EXPECT_EQ(SendMessageW(target, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // Releases an owner that is spinning, which must happen before the join.
        returned = true;
        owner.join();
        if (prober.joinable())
            prober.join();
        EXPECT_EQ(calls.load(), 0) << static_cast<int>(end);
        // Holds for the exit case too, as a window does not outlive its thread.
        EXPECT_FALSE(IsWindow(target));
        DestroyWindow(probe);
        // A thread that exits with its window left reports it; no other case leaves anything.
        if (end == EEnd::ThreadExitsWhileWaiting) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_THAT(failures[0], ::testing::HasSubstr("window left at thread exit"));
            EXPECT_THAT(failures[0], ::testing::HasSubstr("\"target\""));
        } else {
            EXPECT_TRUE(failures.empty()) << failures.front();
        }
    }
}
