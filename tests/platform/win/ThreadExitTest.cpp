#include "WinTestSupport.h"

#include "win/Errors.h"
#include "win/Messaging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace Tovik::Platform::Win;
using ::testing::HasSubstr;
using WinTest::Handler;
using WinTest::MakeWindow;

namespace {

// What calls made after a thread's state is gone answered.
struct SLateAnswers {
    HWND ownWindow = nullptr;
    HWND otherThreadsWindow = nullptr;
    ATOM atom = 0;
    bool created = true, postedToSelf = true, peeked = true, gotMessage = true,
         ownStillThere = true;
    LRESULT sent = -1;
    bool postedToOther = false;
    ATOM atomAgain = 0;
};

// Destroyed after the window system's own state of the thread when made before it: thread_local
// objects go in the reverse order of their construction, as static ones do at process exit.
struct SLateCaller {
    SLateAnswers* answers = nullptr;
    ~SLateCaller() {
        if (!answers)
            return;
        SLateAnswers& a = *answers;
        a.created = MakeWindow(nullptr, WS_POPUP) != nullptr;
        a.postedToSelf = PostMessageW(nullptr, WM_USER, 0, 0);
        MSG msg;
        a.peeked = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        a.gotMessage = GetMessageW(&msg, nullptr, 0, 0) != FALSE;
        a.ownStillThere = IsWindow(a.ownWindow);
        a.sent = SendMessageW(a.otherThreadsWindow, WM_USER, 0, 0);
        a.postedToOther = PostMessageW(a.otherThreadsWindow, WM_USER + 1, 0, 0);
        a.atomAgain = GlobalAddAtomA("Tovik.LateCaller");
    }
};

} // namespace

TEST(ThreadExit, CallsAfterTheStateIsGoneFailWithoutRebuildingItAndProcessWideOnesWork) {
    std::vector<std::string> failures;
    CTestDriver driver([&](const std::string& failure) { failures.push_back(failure); });
    int sentHere = 0;
    const Handler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        sentHere += message == WM_USER;
        return std::nullopt;
    };
    const HWND mine = MakeWindow(&handler, WS_POPUP);
    SLateAnswers answers;
    answers.otherThreadsWindow = mine;
    std::thread worker([&] {
        thread_local SLateCaller late; // made before the thread's window-system state
        late.answers = &answers;
        answers.atom = GlobalAddAtomA("Tovik.LateCaller");
        answers.ownWindow = MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 1, 1}, 0, "left");
        SetTimer(answers.ownWindow, 1, 10, nullptr);
    });
    worker.join();

    EXPECT_FALSE(answers.created); // never rebuilt: windows can no longer be made
    EXPECT_FALSE(answers.postedToSelf);
    EXPECT_FALSE(answers.peeked);
    EXPECT_FALSE(answers.gotMessage);
    EXPECT_FALSE(answers.ownStillThere);
    EXPECT_EQ(answers.sent, 0);
    EXPECT_TRUE(answers.postedToOther);
    EXPECT_EQ(answers.atomAgain, answers.atom);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("\"left\""));

    driver.Pump();
    EXPECT_EQ(sentHere, 0); // the send was refused, not delivered late
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)); // the post was dispatched
    DestroyWindow(mine);
}

namespace {

// A process-wide cache as the framework keeps them: made on the main thread, released by its
// static destructor at exit, after the main thread's window-system state has gone.
struct SProcessCache {
    HWND window = nullptr;
    ATOM atom = 0;
    ~SProcessCache() {
        const bool destroyed = DestroyWindow(window);
        const bool alive = IsWindow(window);
        const bool sameAtom = GlobalAddAtomA("Tovik.ProcessCache") == atom;
        const bool created = MakeWindow(nullptr, WS_POPUP) != nullptr;
        MSG msg;
        const bool peeked = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        const LRESULT sent = SendMessageW(window, WM_USER, 0, 0);
        if (!destroyed && !alive && sameAtom && !created && !peeked && sent == 0)
            std::fprintf(stderr, "cache released cleanly\n");
        else
            std::fprintf(stderr, "cache saw destroyed %d alive %d atom %d created %d peeked %d\n",
                         destroyed, alive, sameAtom, created, peeked);
    }
};

} // namespace

TEST(ProcessExit, StaticDestructorsCallingTheWindowSystemRunCleanly) {
    EXPECT_EXIT(
        {
            static SProcessCache cache;
            cache.atom = GlobalAddAtomA("Tovik.ProcessCache");
            cache.window = MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 1, 1}, 0, "cached");
            std::exit(cache.window && cache.atom ? 0 : 2);
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(HasSubstr("window left at thread exit"), HasSubstr("\"cached\""),
                         HasSubstr("cache released cleanly")));
}
