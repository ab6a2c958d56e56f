/*
 * Checks how the window system scales coordinates, messages and metrics for callers and windows of
 * differing DPI awareness, on three monitors of unequal DPI. A window takes its awareness from the
 * thread that creates it, so the tests set the thread's context first, create the window, and then
 * often switch context to look at the same window from another space. Expected values are worked
 * out by hand from the monitor DPI, the system DPI and 96, with distances measured from the
 * monitor's top-left corner. The thread's context is state that carries from one step to the next,
 * so the order of the context switches matters throughout.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Dpi.h"
#include "win/Errors.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Tovik::Platform::Win;
using WinTest::Calls;
using WinTest::MakeWindow;

namespace {

// RECT has no equality operator. As an array, its four edges can be compared in one EXPECT_EQ, and
// a failure prints them all.
std::array<LONG, 4> Corners(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Reads a window's rectangle as a caller in the given context would see it. The thread's former
// context is put back before returning, so a test can use this in the middle of a step without
// changing the space its later calls run in.
RECT WindowRectIn(DPI_AWARENESS_CONTEXT context, HWND hwnd) {
    const DPI_AWARENESS_CONTEXT previous = SetThreadDpiAwarenessContext(context);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    SetThreadDpiAwarenessContext(previous);
    return rect;
}

// A left monitor at 144, the primary at 120 (the system DPI) and a right monitor at 144.
class DpiTest : public CWindowSystemTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests can index the three
    // handles without checking again.
    void SetUp() override {
        monitors = driver.SetMonitors({{{-1920, 0, 0, 1080}, 144, false},
                                       {{0, 0, 1920, 1080}, 120, true},
                                       {{1920, 0, 3840, 1080}, 144, false}});
        ASSERT_EQ(monitors.size(), 3u);
    }
    // In the order of the list given to SetMonitors: [0] is the left monitor, [1] the primary, [2]
    // the right one.
    std::vector<HMONITOR> monitors;
};

} // namespace

TEST_F(DpiTest, CallersSeeCoordinatesInTheirOwnContext) {
    // Makes the two rectangles below physical pixels. Each window starts 300 pixels right of and
    // 150 below its monitor's corner and measures 600 x 300, which divides evenly at each scale
    // used in the cases.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HWND right = MakeWindow(nullptr, WS_POPUP, nullptr, {2220, 150, 2820, 450});
    const HWND left = MakeWindow(nullptr, WS_POPUP, nullptr, {-1620, 150, -1020, 450});

    // Only the distance from the monitor's corner is scaled, the corner itself stays. For the
    // unaware caller the right window starts at 1920 + 300 * 96 / 144 = 2120 and the left one at
    // -1920 + 200 = -1720. For the system aware caller the offset is 300 * 120 / 144 = 250, which
    // gives 2170 and -1670.
    struct SCase {
        const char* name;
        DPI_AWARENESS_CONTEXT context;
        std::array<LONG, 4> right;
        std::array<LONG, 4> left;
        LONG clientWidth;
    } const cases[] = {
        // 96 / 144 about each monitor's corner
        {"unaware",
         DPI_AWARENESS_CONTEXT_UNAWARE,
         {2120, 100, 2520, 300},
         {-1720, 100, -1320, 300},
         400},
        // system DPI 120 / 144
        {"system aware",
         DPI_AWARENESS_CONTEXT_SYSTEM_AWARE,
         {2170, 125, 2670, 375},
         {-1670, 125, -1170, 375},
         500},
        {"per monitor",
         DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE,
         {2220, 150, 2820, 450},
         {-1620, 150, -1020, 450},
         600},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        SetThreadDpiAwarenessContext(each.context);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(right, &rect));
        EXPECT_EQ(Corners(rect), each.right);
        ASSERT_TRUE(GetWindowRect(left, &rect));
        EXPECT_EQ(Corners(rect), each.left);
        ASSERT_TRUE(GetClientRect(right, &rect));
        // A plain popup has no frame, so the client area is as large as the window, and its height
        // is half its width at each scale.
        EXPECT_EQ(Corners(rect),
                  (std::array<LONG, 4>{0, 0, each.clientWidth, each.clientWidth / 2}));
        // The point is read in the caller's context as well: the corner the caller sees must lead
        // back to the monitor the window is on.
        EXPECT_EQ(MonitorFromPoint({each.right[0], each.right[1]}, MONITOR_DEFAULTTONULL),
                  monitors[2]);

        // Points mapped there and back land where they started, negative ones included.
        for (HWND hwnd : {right, left}) {
            // Odd values matter here: the unaware offset 2121 - 1920 = 201 is 301.5 physical
            // pixels, so a conversion that loses the fraction on the way could come back one off.
            // The point (7, -3) lies on no monitor.
            for (const POINT start : {POINT{2121, 101}, POINT{-1717, 103}, POINT{7, -3}}) {
                // Both calls rewrite the point in place, so the start is kept for the comparison.
                POINT point = start;
                ASSERT_TRUE(ScreenToClient(hwnd, &point));
                ASSERT_TRUE(ClientToScreen(hwnd, &point));
                EXPECT_EQ(point.x, start.x);
                EXPECT_EQ(point.y, start.y);
            }
        }
        // Setting the rectangle the caller reads back leaves the physical one unchanged.
        GetWindowRect(right, &rect);
        ASSERT_TRUE(MoveWindow(right, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, FALSE));
        EXPECT_EQ(Corners(WindowRectIn(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, right)),
                  (std::array<LONG, 4>{2220, 150, 2820, 450}));
        // A rectangle the caller sets is the one it reads back, odd values included.
        ASSERT_TRUE(MoveWindow(right, 2121, 101, 401, 201, FALSE));
        GetWindowRect(right, &rect);
        EXPECT_EQ(Corners(rect), (std::array<LONG, 4>{2121, 101, 2522, 302}));
        // Puts the window back to its physical rectangle, since the next case expects to start
        // from it and not from the odd one.
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        MoveWindow(right, 2220, 150, 600, 300, FALSE);
    }
    DestroyWindow(right);
    DestroyWindow(left);
}

TEST_F(DpiTest, MessagesCarryTheWindowsOwnCoordinates) {
    std::vector<std::array<int, 2>> moves, sizes;
    // The window calls this handler through its address, and the handler writes to the two
    // vectors, so all of them have to outlive the window.
    const WinTest::Handler handler = [&](HWND, UINT message, WPARAM,
                                         LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MOVE)
            moves.push_back({GetXLParam(lParam), GetYLParam(lParam)});
        if (message == WM_SIZE)
            sizes.push_back({GetXLParam(lParam), GetYLParam(lParam)});
        return std::nullopt;
    };
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    const HWND hwnd = MakeWindow(&handler, WS_POPUP, nullptr, {2120, 100, 2520, 300});
    // WM_MOVE and WM_SIZE are sent, not posted, so both vectors are complete when this returns and
    // no message loop is needed.
    MoveWindow(hwnd, 2121, 101, 401, 201, FALSE);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 401);
    // The first entry comes from creating the window, the second from MoveWindow.
    EXPECT_EQ(moves, (std::vector<std::array<int, 2>>{{2120, 100}, {2121, 101}}));
    EXPECT_EQ(sizes, (std::vector<std::array<int, 2>>{{400, 200}, {401, 201}}));
    // Each edge is scaled by 1.5 on its own and halves round up: left 1920 + 201 * 1.5 = 2221.5
    // becomes 2222, top 151.5 becomes 152, right is 1920 + 602 * 1.5 = 2823 and bottom 453. The
    // physical width is therefore the difference of the edges, 601, and not a rounded 401 * 1.5.
    EXPECT_EQ(Corners(WindowRectIn(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, hwnd)),
              (std::array<LONG, 4>{2222, 152, 2823, 453}));
    DestroyWindow(hwnd);
}

// A DPI-unaware window on the 144-DPI monitor reads its mouse messages, its hover and the wheel's
// point in its own (96-DPI) space; GetCursorPos answers in the caller's context.
TEST_F(DpiTest, MouseInputCarriesTheWindowsOwnCoordinatesAndTheCursorTheCallers) {
    std::vector<std::pair<UINT, std::array<int, 2>>> seen;
    const WinTest::Handler handler = [&](HWND, UINT message, WPARAM,
                                         LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_MOUSEHOVER ||
            message == WM_MOUSEWHEEL)
            seen.push_back({message, {GetXLParam(lParam), GetYLParam(lParam)}});
        return message == WM_MOUSEWHEEL ? std::optional<LRESULT>(0) : std::nullopt;
    };
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    // Physically at (2220, 150), 600 x 300.
    const HWND hwnd = MakeWindow(&handler, WS_POPUP | WS_VISIBLE, nullptr, {2120, 100, 2520, 300});
    // The driver's positions below are physical, so the numbers only hold if the window really
    // starts at 2220.
    ASSERT_EQ(Corners(WindowRectIn(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, hwnd))[0], 2220);
    driver.MoveToScreen({2280, 180}); // physical client point (60, 30)
    driver.Press(CTestDriver::EButton::Left);
    driver.Release(CTestDriver::EButton::Left);
    // The hover time of 10 ms has to run out during RunFor, because the expected list has the
    // hover ahead of the wheel.
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER, hwnd, 10};
    ASSERT_TRUE(TrackMouseEvent(&track));
    driver.RunFor(20);
    driver.Wheel(WHEEL_DELTA, hwnd);
    using Seen = std::vector<std::pair<UINT, std::array<int, 2>>>;
    // The first three carry client points: (60, 30) * 96 / 144 = (40, 20). The wheel carries a
    // screen point, scaled about the monitor's corner: 1920 + 360 * 2 / 3 = 2160 and 180 * 2 / 3 =
    // 120. The button's release is not listed because the handler does not record it.
    EXPECT_EQ(seen, (Seen{{WM_MOUSEMOVE, {40, 20}},
                          {WM_LBUTTONDOWN, {40, 20}},
                          {WM_MOUSEHOVER, {40, 20}},
                          {WM_MOUSEWHEEL, {2160, 120}}}));

    // The cursor has not moved since (2280, 180), only the reader changes. For the system aware
    // caller that is 1920 + 360 * 120 / 144 = 2220 and 180 * 5 / 6 = 150.
    const std::pair<DPI_AWARENESS_CONTEXT, POINT> callers[] = {
        {DPI_AWARENESS_CONTEXT_UNAWARE, {2160, 120}},
        {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, {2220, 150}},
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, {2280, 180}}};
    for (const auto& [context, expected] : callers) {
        SetThreadDpiAwarenessContext(context);
        POINT cursor{};
        EXPECT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, expected.x) << context;
        EXPECT_EQ(cursor.y, expected.y) << context;
    }
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    DestroyWindow(hwnd);
}

TEST_F(DpiTest, WindowDpiFollowsTheWindowsOwnAwareness) {
    // An unaware window stays at 96 and a system aware one at the system DPI of 120 wherever it
    // is. Only the two per-monitor contexts take up the 144 of the right monitor.
    struct SCase {
        DPI_AWARENESS_CONTEXT context;
        UINT onPrimary;
        UINT onRight;
    } const cases[] = {
        {DPI_AWARENESS_CONTEXT_UNAWARE, 96, 96},
        {DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED, 96, 96},
        {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, 120, 120},
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, 120, 144},
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, 120, 144},
    };
    for (const SCase& each : cases) {
        SetThreadDpiAwarenessContext(each.context);
        const HWND hwnd = MakeWindow(nullptr, WS_POPUP, nullptr, {100, 100, 300, 200});
        // From here the thread's context differs from most of the windows' own, so the answers
        // below have to come from the window and not from the caller.
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        EXPECT_EQ(GetWindowDpiAwarenessContext(hwnd), each.context);
        EXPECT_EQ(GetDpiForWindow(hwnd), each.onPrimary);
        EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), monitors[1]);
        driver.MoveWindowToMonitor(hwnd, monitors[2]);
        EXPECT_EQ(GetDpiForWindow(hwnd), each.onRight);
        EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), monitors[2]);
        DestroyWindow(hwnd);
    }
}

TEST_F(DpiTest, DpiChangesReachPerMonitorWindowsInWindowsOrder) {
    // Written by the handler and reset for each case, so a case without WM_DPICHANGED is expected
    // to leave it all zero.
    RECT suggested{};
    bool keepSize = false;
    const WinTest::Handler top = [&](HWND, UINT message, WPARAM wParam,
                                     LPARAM lParam) -> std::optional<LRESULT> {
        // Answering TRUE replaces the scaled size with the one written here, so the suggested
        // rectangle becomes 1920 + 320 = 2240 by 100 + 170 = 270. Without an answer the size is
        // scaled: 200 * 144 / 120 = 240 and 100 * 144 / 120 = 120, giving 2160 and 220.
        if (message == WM_GETDPISCALEDSIZE && keepSize) {
            EXPECT_EQ(wParam, 144u);
            *reinterpret_cast<SIZE*>(lParam) = {320, 170};
            return TRUE;
        }
        if (message == WM_DPICHANGED) {
            // The new DPI comes twice, for x in the low word and for y in the high word.
            EXPECT_EQ(wParam, MakeWParam(144, 144));
            // Copied at once, because the rectangle behind lParam is only good while the message
            // is being handled.
            suggested = *reinterpret_cast<const RECT*>(lParam);
        }
        return std::nullopt;
    };
    const auto v2 = DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2;
    struct SCase {
        DPI_AWARENESS_CONTEXT context;
        bool keepSize;
        // The traced messages in order of arrival, for both windows together; the loop below
        // checks which window got which.
        std::vector<UINT> expected; // 0 for the child's messages
        std::array<LONG, 4> suggested;
    } const cases[] = {
        // The primary is at 120: moving to 144 scales 200 x 100 by 6/5.
        {v2,
         false,
         {WM_GETDPISCALEDSIZE, WM_DPICHANGED_BEFOREPARENT, WM_DPICHANGED,
          WM_DPICHANGED_AFTERPARENT},
         {1920, 100, 2160, 220}},
        {v2,
         true,
         {WM_GETDPISCALEDSIZE, WM_DPICHANGED_BEFOREPARENT, WM_DPICHANGED,
          WM_DPICHANGED_AFTERPARENT},
         {1920, 100, 2240, 270}},
        {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, false, {WM_DPICHANGED}, {1920, 100, 2160, 220}},
        {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, false, {}, {}},
        {DPI_AWARENESS_CONTEXT_UNAWARE, false, {}, {}},
    };
    for (const SCase& each : cases) {
        keepSize = each.keepSize;
        suggested = {};
        SetThreadDpiAwarenessContext(each.context);
        const HWND hwnd = MakeWindow(&top, WS_POPUP, nullptr, {0, 100, 200, 200});
        // The messages before and after the parent's go to child windows, so without a child the
        // V2 order could not be seen. It is created before the context switch and so shares its
        // parent's awareness.
        const HWND child = MakeWindow(nullptr, WS_CHILD, hwnd, {0, 0, 50, 50});
        SetThreadDpiAwarenessContext(v2);
        // Tracing starts once both windows exist and is limited to the four DPI messages, so the
        // list can be compared as a whole.
        driver.Trace(nullptr, {WM_GETDPISCALEDSIZE, WM_DPICHANGED, WM_DPICHANGED_BEFOREPARENT,
                               WM_DPICHANGED_AFTERPARENT});
        driver.MoveWindowToMonitor(hwnd, monitors[2]);
        std::vector<UINT> seen;
        for (const auto& [window, message] : Calls(driver.TakeTrace())) {
            const bool toChild =
                message == WM_DPICHANGED_BEFOREPARENT || message == WM_DPICHANGED_AFTERPARENT;
            // The two child messages must reach the child, and the size question and WM_DPICHANGED
            // the top-level window.
            EXPECT_EQ(window, toChild ? child : hwnd);
            seen.push_back(message);
        }
        driver.StopTrace();
        EXPECT_EQ(seen, each.expected);
        EXPECT_EQ(Corners(suggested), each.suggested);
        // Destroys the child along with its parent.
        DestroyWindow(hwnd);
    }
}

TEST_F(DpiTest, AMonitorsNewDpiReachesTheWindowsOnIt) {
    // Both windows are per-monitor aware, so only the monitor they are on can decide which of them
    // is told.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    const HWND onPrimary = MakeWindow(nullptr, WS_POPUP, nullptr, {100, 100, 300, 200});
    const HWND onRight = MakeWindow(nullptr, WS_POPUP, nullptr, {2000, 100, 2200, 200});
    driver.Trace(nullptr, {WM_DPICHANGED});
    driver.SetMonitorDpi(monitors[2], 192);
    const auto calls = Calls(driver.TakeTrace());
    driver.StopTrace();
    // Has to be fatal, as the next line reads the first entry.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, onRight);
    EXPECT_EQ(GetDpiForWindow(onRight), 192u);
    EXPECT_EQ(GetDpiForWindow(onPrimary), 120u);
    UINT x = 0, y = 0;
    // The monitor's handle still works after its DPI has changed.
    EXPECT_EQ(GetDpiForMonitor(monitors[2], MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 192u);
    EXPECT_EQ(y, 192u);
    DestroyWindow(onPrimary);
    DestroyWindow(onRight);
}

TEST_F(DpiTest, MetricsAndFramesScaleWithTheDpi) {
    // Values scale by 144 / 96 and halves round up: a caption of 23 gives 34.5 and so 35, a scroll
    // bar of 17 gives 25.5 and so 26, a border of 1 gives 2.
    struct SCase {
        int index;
        int at96;
        int at144;
    } const cases[] = {
        {SM_CYCAPTION, 23, 35}, {SM_CXVSCROLL, 17, 26}, {SM_CXBORDER, 1, 2}, {SM_CXSIZEFRAME, 4, 6},
        {SM_CXEDGE, 2, 3},      {SM_CXICON, 32, 48},    {SM_CXDRAG, 4, 6},   {SM_CYDOUBLECLK, 4, 6},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.index);
        EXPECT_EQ(GetSystemMetricsForDpi(each.index, 96), each.at96);
        EXPECT_EQ(GetSystemMetricsForDpi(each.index, 144), each.at144);
    }
    RECT rect{0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRectExForDpi(&rect, WS_CAPTION | WS_THICKFRAME, FALSE, 0, 96));
    // The sides grow by the sizing frame of 4, the top by frame and caption together, 4 + 23 = 27.
    EXPECT_EQ(Corners(rect), (std::array<LONG, 4>{-4, -27, 104, 104}));
    rect = {0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRectExForDpi(&rect, WS_CAPTION | WS_THICKFRAME, FALSE, 0, 144));
    // Frame and caption are each rounded before they are added: 6 + 35 = 41.
    EXPECT_EQ(Corners(rect), (std::array<LONG, 4>{-6, -41, 106, 106}));

    // A per-monitor window's frame is its monitor's: the outer rectangle asked for at its DPI
    // gives the client size back.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The client area wanted, 300 x 200. The call below grows it to the outer rectangle {1994, 59,
    // 2306, 306}, which is where the 59 in the hit tests comes from.
    rect = {2000, 100, 2300, 300};
    AdjustWindowRectExForDpi(&rect, WS_CAPTION | WS_THICKFRAME, FALSE, 0, 144);
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_CAPTION | WS_THICKFRAME, nullptr, rect);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(Corners(client), (std::array<LONG, 4>{0, 0, 300, 200}));
    // Its caption band is 35 pixels high below a 6-pixel frame.
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MakeLParam(2100, 59 + 38)), HTCAPTION);
    // Frame and caption take 6 + 35 = 41 rows from 59 on, so 59 + 41 = 100 is the first client
    // row, while 97 above is still in the caption.
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MakeLParam(2100, 59 + 41)), HTCLIENT);
    DestroyWindow(hwnd);

    // GetSystemMetrics answers at the system DPI, and at 96 for unaware callers.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 29);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    // The virtual screen spans all three monitors, so it begins at the left one's edge and not at
    // 0.
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1920);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3 * 1920);
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1536); // 1920 * 96 / 120
    // 1080 * 96 / 120.
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 864);
}

TEST_F(DpiTest, NonClientMetricsAcceptOnlyTheirSizes) {
    // Each character form takes two sizes that differ by 4 bytes, the structure with and without
    // its last member, iPaddedBorderWidth. The size of one form is refused for the other, as 504
    // is for A and 344 for W.
    struct SCase {
        bool wide;
        UINT size;
        BOOL accepted;
    } const cases[] = {
        {false, 340, TRUE},  {false, 344, TRUE}, {false, 343, FALSE},
        {false, 504, FALSE}, {false, 0, FALSE},  {true, 500, TRUE},
        {true, 504, TRUE},   {true, 344, FALSE}, {true, 508, FALSE},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(std::to_string(each.size) + (each.wide ? " W" : " A"));
        // Larger than the largest size tried, so there are bytes to look at past the end, and
        // aligned for the casts below.
        alignas(8) unsigned char buffer[600];
        // The pattern makes a write past the given size show up.
        std::memset(buffer, 0xAB, sizeof buffer);
        // The structure begins with its own size, cbSize, which here agrees with the size passed
        // as an argument.
        std::memcpy(buffer, &each.size, sizeof each.size);
        // Cleared so that an error left by an earlier refused case cannot pass for this one's.
        SetLastError(0);
        const BOOL result =
            each.wide ? SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, each.size, buffer, 0)
                      : SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, each.size, buffer, 0);
        EXPECT_EQ(result, each.accepted);
        if (!each.accepted) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            continue;
        }
        EXPECT_EQ(buffer[each.size], 0xAB); // nothing written past the size given
        if (each.wide) {
            const auto& metrics = *reinterpret_cast<const NONCLIENTMETRICSW*>(buffer);
            EXPECT_EQ(metrics.iCaptionHeight, 23); // this thread is unaware: 96-DPI units
            // A negative height asks for a character height in pixels rather than a cell height.
            EXPECT_EQ(metrics.lfMessageFont.lfHeight, -12);
            EXPECT_EQ(std::u16string(metrics.lfMessageFont.lfFaceName), u"DejaVu Sans");
        } else {
            const auto& metrics = *reinterpret_cast<const NONCLIENTMETRICSA*>(buffer);
            EXPECT_EQ(metrics.iScrollWidth, 17);
            EXPECT_STREQ(metrics.lfStatusFont.lfFaceName, "DejaVu Sans");
        }
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // 23 * 120 / 96 = 28.75, rounded to 29.
    EXPECT_EQ(metrics.iCaptionHeight, 29); // at the system DPI of 120
    // Another action is refused even though the structure and its size are the ones just accepted.
    EXPECT_FALSE(SystemParametersInfoW(0x0030, sizeof metrics, &metrics, 0));
}

TEST_F(DpiTest, AwarenessContextsFollowTheirRules) {
    // Threads without a context of their own follow the process default, settable once.
    EXPECT_EQ(GetThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_UNAWARE);
    PROCESS_DPI_AWARENESS process{};
    EXPECT_EQ(GetProcessDpiAwareness(nullptr, &process), S_OK);
    EXPECT_EQ(process, PROCESS_DPI_UNAWARE);
    // Has to come before this thread sets a context of its own, or the next line could not show
    // the thread following the process.
    EXPECT_TRUE(SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE));
    EXPECT_EQ(GetThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    EXPECT_FALSE(SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The older call shares the one-time setting, so it is refused too, and the process keeps the
    // value set first.
    EXPECT_EQ(SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE), E_ACCESSDENIED);
    EXPECT_EQ(GetProcessDpiAwareness(nullptr, &process), S_OK);
    EXPECT_EQ(process, PROCESS_SYSTEM_DPI_AWARE);

    // Returns the context in force before, here the one taken from the process default. From now
    // on the thread has its own.
    EXPECT_EQ(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE),
              DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    // The predefined contexts run from -1 to -5, so this is none of them. A refused value gives
    // null and leaves the thread's context alone, as the check after the null call confirms.
    EXPECT_EQ(SetThreadDpiAwarenessContext(reinterpret_cast<DPI_AWARENESS_CONTEXT>(-6)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetThreadDpiAwarenessContext(nullptr), nullptr);
    EXPECT_EQ(GetThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);

    // Awareness is coarser than context: GDI scaling counts as unaware, and V2 as plain
    // per-monitor. The comparison further down still tells the two per-monitor contexts apart.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED),
              DPI_AWARENESS_UNAWARE);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(nullptr), DPI_AWARENESS_INVALID);
    EXPECT_TRUE(AreDpiAwarenessContextsEqual(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE,
                                             DPI_AWARENESS_CONTEXT_SYSTEM_AWARE));
    EXPECT_FALSE(AreDpiAwarenessContextsEqual(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE,
                                              DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
}

TEST_F(DpiTest, MonitorHandlesAndLookupsAreChecked) {
    // Right of and below all three monitors, so the flag alone decides the answer; the nearest is
    // the right one.
    const POINT outside{5000, 5000};
    EXPECT_EQ(MonitorFromPoint(outside, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(outside, MONITOR_DEFAULTTOPRIMARY), monitors[1]);
    EXPECT_EQ(MonitorFromPoint(outside, MONITOR_DEFAULTTONEAREST), monitors[2]);
    // The flag helps a point that is off the screen, but not a null window.
    EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), nullptr);

    UINT x = 0, y = 0;
    // Both outputs are required, even if the caller wants only one.
    EXPECT_EQ(GetDpiForMonitor(monitors[0], MDT_EFFECTIVE_DPI, &x, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetDpiForMonitor(monitors[0], static_cast<MONITOR_DPI_TYPE>(1), &x, &y),
              E_INVALIDARG);
    EXPECT_EQ(GetDpiForMonitor(reinterpret_cast<HMONITOR>(0x12345), MDT_EFFECTIVE_DPI, &x, &y),
              E_INVALIDARG);
    // An unaware caller is told 96, as its coordinates are scaled for it.
    EXPECT_EQ(GetDpiForMonitor(monitors[0], MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 96u);

    // Handles of replaced monitors go stale.
    const HMONITOR old = monitors[0];
    // Replaces the whole layout. The fixture's monitors vector is not refreshed, so its handles
    // belong to the old layout from here on.
    driver.SetMonitors({{{0, 0, 1280, 1024}, 96, false}});
    EXPECT_EQ(GetDpiForMonitor(old, MDT_EFFECTIVE_DPI, &x, &y), E_INVALIDARG);
    // The only monitor is at 96, so an unaware caller gets its width unscaled.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}
