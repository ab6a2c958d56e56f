/*
 * Exercises the test driver behind the window system's message calls. Steps and settings are given
 * to the driver first, and a blocking call such as GetMessageW or MessageBoxW then runs them from
 * inside itself, so each test arranges everything before it blocks. The fixture tests share the
 * fixture's driver and cover steps, the clock, stalls, pumping, tracing and object counts. The
 * reset tests build a driver themselves and pass it a callback that collects failures, so what it
 * reports can be checked without failing the test. The last groups cover a blocking call made
 * after the driver is gone and the GDI object counts.
 */
#include "WinTestSupport.h"

#include "support/UnhurriedRuns.h"
#include "support/WindowSystemTest.h"
#include "system/Clock.h"
#include "win/Bitmaps.h"
#include "win/Dialogs.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Tovik::Platform::Win;
using WinTest::Handler;
using WinTest::MakeWindow;

using Driver = CWindowSystemTest;

// Each blocking call finds the queue empty and runs one idle step, whose message then ends the
// wait. The order vector is read between the two calls to show that the second step has not run
// early.
TEST_F(Driver, IdleStepsRunWhenTheGuiThreadWouldBlock) {
    std::vector<int> order;
    driver.OnIdle([&] {
        order.push_back(1);
        // A null window makes this a thread message, which GetMessageW hands out like a window's
        // message, so the first wait ends with TRUE.
        PostMessageW(nullptr, WM_USER, 1, 0);
    });
    driver.OnIdle([&] {
        order.push_back(2);
        PostQuitMessage(5);
    });
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // The queue is empty again, so the second step runs here. Its quit message makes GetMessageW
    // answer FALSE, with the exit code 5 in wParam.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A request step waits for its request: the first box passes it by (its idle step runs there),
// the second runs it before its answer, and a step for the next request counts from its own
// adding.
TEST_F(Driver, RequestStepsRunInsideTheRequestTheyNumber) {
    std::vector<std::string> order;
    // Logs before it blocks, so entries that follow a "box" entry come from steps run inside that
    // box or later.
    const auto box = [&](const char16_t* text) {
        order.push_back("box " + std::string(text[0] == u'a' ? "a" : "b"));
        MessageBoxW(nullptr, text, u"", 0);
    };
    // Counted from zero at the moment of adding: number 0 is the first box and number 1 the
    // second. The inner step is added while the second box is open, so its 0 means the third box.
    driver.OnRequest(1, [&] {
        order.push_back("second");
        driver.OnRequest(0, [&] { order.push_back("third"); });
    });
    driver.OnIdle([&] { order.push_back("idle"); });
    box(u"a");
    box(u"b");
    box(u"a");
    EXPECT_EQ(order,
              (std::vector<std::string>{"box a", "idle", "box b", "second", "box a", "third"}));
    // Each box is also kept as a request until it is taken, whether or not a step ran in it.
    EXPECT_EQ(driver.Agent().TakeRequests().size(), 3u);
}

// The test does not sleep: with auto-advance on, the wait itself moves the driver's clock to the
// due time of the timer.
TEST_F(Driver, AutoAdvanceMovesTheClockToTheNextTimer) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    const long long start = driver.Now();
    SetTimer(hwnd, 1, 500, nullptr);
    driver.SetAutoAdvance(true);
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(driver.Now(), start + 500);
    // The driver's clock and the system clock must agree after the jump. Now() counts
    // milliseconds, so it is multiplied by 1,000,000 to match the finer counter; 500 ms is
    // 500,000,000 counts.
    EXPECT_EQ(Tovik::System::GetClock().GetCounter(), (start + 500) * 1'000'000);
    DestroyWindow(hwnd);
}

TEST_F(Driver, AStalledGetMessageReturnsQuitWithADumpAndLaterCallsReturnAtOnce) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = "Tovik.Stalled";
    // Static, so a repeated run in the same process does not register the class again, which would
    // fail because the name is taken.
    static const ATOM registered = RegisterClassExA(&windowClass);
    ASSERT_NE(registered, 0);
    const HWND hwnd = CreateWindowExA(0, "Tovik.Stalled", "stuck", WS_POPUP, 0, 0, 5, 5, nullptr,
                                      nullptr, nullptr, nullptr);
    // The id 77 is 0x4D, the form in which the dump is expected to print it.
    SetTimer(hwnd, 77, 1000, nullptr);
    std::string dump;
    driver.SetStallHandler([&](const std::string& text) { dump = text; });
    driver.SetIdleBound(50);
    MSG msg;
    // The filter lets through WM_USER for this window, which nobody posts, and the timer's message
    // lies outside it. The wait therefore runs into the 50 ms bound and ends as if the loop had
    // been told to quit.
    EXPECT_EQ(GetMessageW(&msg, hwnd, WM_USER, WM_USER), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_NE(dump.find("Tovik.Stalled"), std::string::npos) << dump;
    EXPECT_NE(dump.find("stuck"), std::string::npos) << dump;
    EXPECT_NE(dump.find("id 0x4D period 1000"), std::string::npos) << dump;

    // From now on blocking calls return at once, whatever the bound.
    driver.SetIdleBound(Tovik::Testing::kUnhurriedRunMs);
    // Measured around all three calls together, so one of them waiting for long is enough to break
    // the limit below.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_TRUE(WaitMessage());
    // Nobody posted a quit message, yet even a peek hands one out after the stall, so loops built
    // on PeekMessageW end too.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_LT(std::chrono::steady_clock::now() - before,
              std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
    DestroyWindow(hwnd);
}

TEST_F(Driver, ASecondStallInOneTestAborts) {
    driver.SetIdleBound(20);
    // An empty handler replaces the default one, which would report the first stall as a test
    // failure.
    driver.SetStallHandler([](const std::string&) {});
    // The statement runs in a child process, so neither the stall nor the abort touches the driver
    // of the process that runs the tests.
    EXPECT_DEATH(
        {
            MSG msg;
            GetMessageW(&msg, nullptr, 0, 0);
            std::thread other([] {
                // The second wait needs a thread of its own: after a stall, further calls on the
                // first thread return at once, as the test above shows, and would not stall again.
                MSG otherMsg;
                GetMessageW(&otherMsg, nullptr, 0, 0);
            });
            other.join();
        },
        "a second stall in one test");
}

TEST_F(Driver, PumpLeavesWmQuitForTheLoopItBelongsTo) {
    int served = 0;
    const Handler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Adds 1 for WM_USER and 0 for other messages, since creating and destroying the window
        // also calls this handler.
        served += message == WM_USER;
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP);
    PostMessageW(hwnd, WM_USER, 0, 0);
    PostQuitMessage(3);
    // Must deliver the posted message and then return with the quit message still queued. If the
    // pump swallowed it, the program's own loop would wait for a quit that had already passed.
    driver.Pump();
    EXPECT_EQ(served, 1);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(hwnd);
}

TEST_F(Driver, TraceRecordsSentPostedAndDispatchedMessagesWithResults) {
    const Handler handler = [](HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM) -> std::optional<LRESULT> {
        // Sending from inside the handler nests one call in another. The inner message answers 40,
        // so the outer one answers 41, and the two results can be told apart in the trace.
        if (message == WM_USER)
            return SendMessageW(hwnd, WM_USER + 1, wParam, 0) + 1;
        if (message == WM_USER + 1)
            return 40;
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP);
    const HWND other = MakeWindow(nullptr, WS_POPUP);
    driver.Trace(hwnd, {WM_USER, WM_USER + 1});
    PostMessageW(hwnd, WM_USER, 2, 0);
    // Has a traced message number but goes to another window, so it must stay out of the trace.
    PostMessageW(other, WM_USER, 2, 0);
    SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x")); // filtered out
    driver.Pump();
    const auto trace = driver.TakeTrace();
    using EKind = STraceEntry::EKind;
    // Entries stand in the order the messages began, not ended: the dispatched WM_USER comes
    // before the message sent from within it, although its result 41 is known only after the inner
    // call has returned 40.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].kind, EKind::Posted);
    EXPECT_EQ(trace[1].kind, EKind::Dispatched);
    EXPECT_EQ(trace[1].result, 41);
    EXPECT_EQ(trace[2].kind, EKind::Sent);
    EXPECT_EQ(trace[2].message, WM_USER + 1u);
    EXPECT_EQ(trace[2].result, 40);
    EXPECT_EQ(trace[2].threadId, GetCurrentThreadId());
    driver.StopTrace();
    SendMessageW(hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(driver.TakeTrace().empty());
    // The class name is passed in lower case, while the predicate compares exact spelling. Both
    // lookups must settle on the same window, so the lookup by class ignores case.
    EXPECT_EQ(driver.FindWindowByClass("tovikscripted"), driver.FindWindow([&](HWND each) {
        char name[32];
        GetClassNameA(each, name, sizeof name);
        return std::string(name) == "TovikScripted";
    }));
    SetWindowTextA(other, "Other");
    EXPECT_EQ(driver.FindWindowByTitle("Other"), other);
    DestroyWindow(hwnd);
    DestroyWindow(other);
}

// Drivers made by hand, to see what the per-test reset reports and keeps.
TEST(DriverReset, ReportsAndRemovesLeakedWindowsButKeepsClassesAtomsAndEarlierWindows) {
    // Static because a window procedure is a plain function and cannot capture; a member of a
    // local struct can reach only the static locals around it.
    static int calls = 0;
    struct SProc {
        static LRESULT Counting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            ++calls;
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    };
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &SProc::Counting;
    windowClass.lpszClassName = "Tovik.Reset";
    static const ATOM registered = RegisterClassExA(&windowClass);
    ASSERT_NE(registered, 0);
    auto make = [](const char* title) {
        return CreateWindowExA(0, "Tovik.Reset", title, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                               nullptr, nullptr);
    };

    std::vector<std::string> failures;
    // Made before either driver, so it belongs to neither and must survive the first one's reset.
    const HWND earlier = make("process-wide");
    HWND leaked = nullptr;
    HWND leakedChild = nullptr;
    ATOM atom = 0;
    {
        // The inner scope ends this driver's life, and its destructor does the reset that the
        // checks below look at.
        CTestDriver first([&](const std::string& failure) { failures.push_back(failure); });
        atom = GlobalAddAtomA("Tovik.Reset.Atom");
        leaked = make("forgotten");
        leakedChild = CreateWindowExA(0, "Tovik.Reset", "inner", WS_CHILD, 0, 0, 1, 1, leaked,
                                      nullptr, nullptr, nullptr);
        // Left in the queue on purpose, to see that the reset also drops messages nobody fetched.
        PostMessageW(leaked, WM_USER, 0, 0);
        // Creating the windows has already called the procedure, so the count starts again here
        // and covers just the reset.
        calls = 0;
    }
    EXPECT_EQ(calls, 0); // removed without calling the procedure
    // One report names both leaked windows, rather than one report for each.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("forgotten"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("inner"), std::string::npos) << failures[0];
    EXPECT_EQ(failures[0].find("process-wide"), std::string::npos) << failures[0];
    EXPECT_FALSE(IsWindow(leaked));
    EXPECT_FALSE(IsWindow(leakedChild));
    EXPECT_TRUE(IsWindow(earlier));

    {
        CTestDriver second([&](const std::string& failure) { failures.push_back(failure); });
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)); // the queue was emptied
        // Adding a name that is already in the table answers its existing atom, so an equal value
        // shows that the table outlived the reset.
        EXPECT_EQ(GlobalAddAtomA("Tovik.Reset.Atom"), atom);
        // Succeeds only while the class is still registered, which shows that the reset kept it.
        const HWND again = make("again");
        EXPECT_TRUE(again);
        DestroyWindow(again);
        DestroyWindow(earlier);
    }
    // Still the single failure of the first driver: the second one cleaned up after itself and
    // added none.
    EXPECT_EQ(failures.size(), 1u);
}

// No stall handler is set, so the stall must arrive through the failure callback given to the
// constructor.
TEST(DriverReset, TheDefaultStallHandlerReportsAFailure) {
    std::vector<std::string> failures;
    CTestDriver driver([&](const std::string& failure) { failures.push_back(failure); });
    driver.SetIdleBound(10);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("stalled"), std::string::npos);
}

TEST(DriverReset, WindowsLeftAtThreadExitAreRemovedWithoutTheirProceduresAndReported) {
    std::vector<std::string> failures;
    CTestDriver driver([&](const std::string& failure) { failures.push_back(failure); });
    int destroyMessages = 0;
    const Handler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        destroyMessages += message == WM_DESTROY || message == WM_NCDESTROY;
        return std::nullopt;
    };
    HWND hwnd = nullptr;
    std::thread worker([&] {
        // The window keeps using the handler through this pointer, so the handler is declared
        // outside the thread and outlives it. The handle is read after the join, so the two
        // threads do not race for it.
        hwnd = MakeWindow(&handler, WS_POPUP, nullptr, {0, 0, 1, 1}, 0, "worker's");
        SetTimer(hwnd, 1, 10, nullptr);
    });
    worker.join();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(destroyMessages, 0);
    // The driver is still alive here, so the report came with the thread's end and not with the
    // driver's reset.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("worker's"), std::string::npos) << failures[0];
}

// Run by their own CTest entry, which sets a short real-time bound for blocking calls made
// without a driver.
TEST(WindowSystemWithoutDriver, ABlockingCallAfterTheDriverIsGoneAbortsWithTheDump) {
    if (!std::getenv("TOVIK_WIN_IDLE_BOUND_MS"))
        GTEST_SKIP() << "runs in the without-driver entry";
    // The inner braces end the driver before the window is made. The pattern wants the window's
    // title ahead of the closing message, so the dump has to be printed first.
    EXPECT_DEATH(
        {
            { CTestDriver driver; }
            const HWND hwnd = MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 1, 1}, 0, "orphan");
            // The clock stands still: this timer never comes due, so nothing can arrive.
            SetTimer(hwnd, 1, 10, nullptr);
            MSG msg;
            GetMessageW(&msg, nullptr, 0, 0);
        },
        "orphan.*no test driver is alive");
}

// Each kind is counted apart, so a test sees exactly which kind a scene leaks.
TEST_F(Driver, GdiObjectCountsFollowCreationAndDeletionPerKind) {
    // The order matters: the indexes into the expected counts below follow it, so 0 is brushes and
    // 4 is memory DCs.
    const UINT kinds[] = {OBJ_BRUSH, OBJ_BITMAP, OBJ_REGION, OBJ_DC, OBJ_MEMDC};
    const auto counts = [&] {
        std::vector<std::size_t> each;
        for (UINT kind : kinds)
            each.push_back(driver.GetGdiObjectCount(kind));
        return each;
    };
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    DeleteDC(CreateCompatibleDC(nullptr)); // makes the stock 1 x 1 bitmap, kept for good
    // Taken after the throwaway DC above, or the lasting stock bitmap would look like a leak of
    // this test.
    const std::vector<std::size_t> before = counts();
    const HBRUSH brush = CreateSolidBrush(0x123456);
    const HDC memory = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
    const HRGN region = CreateRectRgn(0, 0, 1, 1);
    // A DC borrowed from a window counts as OBJ_DC, the created one as OBJ_MEMDC, so each raises a
    // count of its own.
    const HDC window = GetDC(hwnd);
    std::vector<std::size_t> expected = before;
    expected[0] += 1;
    expected[1] += 1;
    expected[2] += 1;
    expected[3] += 1;
    expected[4] += 1;
    EXPECT_EQ(counts(), expected);
    // An unknown kind counts as zero rather than failing.
    EXPECT_EQ(driver.GetGdiObjectCount(OBJ_PEN + 100), 0u);
    // A window's DC is released, whereas a created one is deleted. Both must bring their counts
    // back to where they began.
    ReleaseDC(hwnd, window);
    DeleteObject(region);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteObject(brush);
    EXPECT_EQ(counts(), before);
    DestroyWindow(hwnd);
}
