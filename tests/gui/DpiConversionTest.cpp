/*
 * Tests the conversion between logical pixels, 96 to the inch, and the physical pixels of a
 * window's monitor, together with the thread awareness that governs it. The fixture simulates a
 * 96-DPI and a 144-DPI monitor side by side; a test puts a window on one of them, sets the
 * thread's awareness and compares the results with fixed numbers. An unaware thread gets the
 * identity even for a window on the 144-DPI monitor. HasDpiTable decides which fixture's tests run
 * and which are skipped, while the ScaleRectangle test needs neither window nor monitor.
 */
#include "gui/windows/DpiConversion.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;

class DpiConversion : public CFixture {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test's body from running.
        if (!HasDpiTable())
            GTEST_SKIP() << "runs with the per-monitor DPI table";
        monitors = driver.SetMonitors(
            {{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});
    }

    // A per-monitor-aware top-level window on the monitor of the DPI asked for.
    Win::HWND MakeWindow(unsigned dpi) {
        // Set before the window is created, because a window takes its awareness from the creating
        // thread. The thread keeps this context afterwards, so a test that needs another one sets
        // it after this call.
        Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        return CreateTestWindow(Win::WS_POPUP, dpi == 144 ? 2000 : 100, 100, 300, 200);
    }

    std::vector<Win::HMONITOR> monitors;
};

TEST_F(DpiConversion, ConvertsAtTheWindowsDpiRoundingHalfAwayFromZero) {
    struct Case {
        unsigned dpi;
        C2DPoint logical;
        C2DPoint physical;      // LogicalToPhysical(logical)
        C2DPoint backToLogical; // PhysicalToLogical(logical)
    };
    // At 144 DPI the factor is 1.5: -3 gives -4.5 and so -5, where rounding halves up would give
    // -4. The last column applies the reverse conversion to the same input, not to the physical
    // result: 10 / 1.5 = 6.67 gives 7.
    const Case cases[] = {
        {96, {-3, 3}, {-3, 3}, {-3, 3}}, {144, {-3, 3}, {-5, 5}, {-2, 2}},
        {144, {3, 3}, {5, 5}, {2, 2}},   {144, {1, -1}, {2, -2}, {1, -1}},
        {144, {10, 0}, {15, 0}, {7, 0}},
    };
    for (const Case& c : cases) {
        const Win::HWND hwnd = MakeWindow(c.dpi);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(GetWindowDpi(hwnd), c.dpi);
        EXPECT_DOUBLE_EQ(GetWindowScaleFactor(hwnd), c.dpi / 96.0);
        EXPECT_EQ(LogicalToPhysical(hwnd, c.logical), c.physical) << c.dpi;
        EXPECT_EQ(PhysicalToLogical(hwnd, c.logical), c.backToLogical) << c.dpi;
        const C2DSize size(c.logical.x, c.logical.y);
        EXPECT_EQ(LogicalToPhysical(hwnd, size), C2DSize(c.physical.x, c.physical.y));
        EXPECT_EQ(PhysicalToLogical(hwnd, size), C2DSize(c.backToLogical.x, c.backToLogical.y));
        EXPECT_EQ(LogicalToPhysicalValue(hwnd, c.logical.x), c.physical.x);
        // Corner and size are converted separately. For 1 at 144 DPI both give 1; converting the
        // far edge 2 instead would give 1 as well and leave a width of 0.
        EXPECT_EQ(PhysicalToLogicalRect(hwnd, C2DRectangle(c.logical, size)),
                  C2DRectangle(c.backToLogical, C2DSize(c.backToLogical.x, c.backToLogical.y)));
        Win::DestroyWindow(hwnd);
    }
}

// The window is on the 144-DPI monitor, but the calling thread's awareness decides, so the answer
// is 96.
TEST_F(DpiConversion, AnUnawareThreadSeesTheIdentity) {
    const Win::HWND hwnd = MakeWindow(144);
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_UNAWARE);
    EXPECT_FALSE(IsThreadDpiAware());
    EXPECT_EQ(GetWindowDpi(hwnd), 96u);
    EXPECT_EQ(GetWindowScaleFactor(hwnd), 1.0);
    EXPECT_EQ(LogicalToPhysical(hwnd, C2DPoint(-3, 3)), C2DPoint(-3, 3));
    EXPECT_EQ(GetActualWindowPosition({2000, 50}), C2DPoint(2000, 50));
    Win::DestroyWindow(hwnd);
}

TEST_F(DpiConversion, ThreadAwarenessAndItsSwaps) {
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    EXPECT_TRUE(IsThreadDpiAware());
    // System awareness counts as legacy, per-monitor awareness does not.
    EXPECT_TRUE(IsLegacyDpiAwareThread());
    const DpiAwarenessContext previous =
        SwapThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    EXPECT_EQ(previous, Win::DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    EXPECT_TRUE(IsThreadDpiAware());
    EXPECT_FALSE(IsLegacyDpiAwareThread());
    EXPECT_EQ(SwapThreadDpiAwarenessContext(nullptr), nullptr);

    const Win::HWND hwnd = MakeWindow(96);
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_UNAWARE);
    // Returns the thread's context from before the call and takes over the window's, which the
    // next line checks.
    EXPECT_EQ(SetThreadDpiAwarenessFromWindow(hwnd), Win::DPI_AWARENESS_CONTEXT_UNAWARE);
    EXPECT_EQ(Win::GetThreadDpiAwarenessContext(), Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    EXPECT_EQ(SetThreadDpiAwarenessFromWindow(nullptr), nullptr);
    Win::DestroyWindow(hwnd);
}

// A child of a system-aware window reads the DPI of its top-level window's monitor, not the
// system DPI (96 here).
TEST_F(DpiConversion, AChildOfASystemAwareWindowFollowsItsMonitor) {
    // Replaces the 144-DPI monitor with a 120-DPI one. The result then differs from the system's
    // 96 as well as from the fixture's usual value.
    driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 120, false}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    const Win::HWND top = CreateTestWindow(Win::WS_POPUP, 2000, 100, 300, 200);
    const Win::HWND child = CreateTestWindow(Win::WS_CHILD, 0, 0, 50, 50, top);
    ASSERT_NE(child, nullptr);
    // Asked from a per-monitor-aware thread, which sees every monitor's own DPI.
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    EXPECT_EQ(GetWindowDpi(child), 120u);
    EXPECT_EQ(GetWindowDpi(top), 120u);
    // Destroys the child too.
    Win::DestroyWindow(top);
}

TEST_F(DpiConversion, ScaleFactorsFollowTheActualExtent) {
    const Win::HWND hwnd = MakeWindow(144); // client 300 x 200 physical
    // 200 x 1.5 = 300 is the actual width; 150 logical would be 225, far from 300.
    EXPECT_DOUBLE_EQ(GetWindowScaleFactorX(hwnd, 200), 1.5);
    // The DPI factor does not fit the actual width, so the ratio of the two extents is used: 300 /
    // 150 = 2.
    EXPECT_DOUBLE_EQ(GetWindowScaleFactorX(hwnd, 150), 2.0);
    EXPECT_DOUBLE_EQ(GetWindowScaleFactorY(hwnd, 133), 200.0 / 133); // 199.5 is 0.5 away
    // An extent of zero allows no ratio, so the DPI factor stands.
    EXPECT_DOUBLE_EQ(GetWindowScaleFactorY(hwnd, 0), 1.5);
    Win::DestroyWindow(hwnd);
}

TEST_F(DpiConversion, FramesAndMetricsForTheDpi) {
    const Win::HWND hwnd = MakeWindow(144);
    // The window is made as a plain popup without a frame. The adjustment depends on the window's
    // style, so it needs a caption first.
    Win::SetWindowLongW(hwnd, Win::GWL_STYLE, static_cast<Win::LONG>(Win::WS_CAPTION));
    Win::RECT rect{0, 0, 100, 100};
    EXPECT_TRUE(AdjustWindowRectForDpi(hwnd, rect, 0)); // the window's own 144 DPI
    // Each part is rounded before adding: 4.5 becomes 5 and 34.5 becomes 35, together 40. Scaling
    // the sum of 26 would give 39.
    EXPECT_EQ(rect.top, -40);                           // fixed frame 3 and caption 23, at 1.5
    Win::RECT at96{0, 0, 100, 100};
    // A DPI other than 0 takes precedence over the window's own, so the frame is 3 + 23 = 26.
    EXPECT_TRUE(AdjustWindowRectForDpi(hwnd, at96, 96));
    EXPECT_EQ(at96.top, -26);
    // The screen in logical pixels of the primary monitor; other metrics at 96 DPI.
    driver.SetMonitors({{{0, 0, 2880, 1620}, 144, true}});
    EXPECT_EQ(GetDpiAwareSystemMetrics(Win::SM_CXSCREEN), 1920);
    EXPECT_EQ(GetDpiAwareSystemMetrics(Win::SM_CYSCREEN), 1080);
    EXPECT_EQ(GetDpiAwareSystemMetrics(Win::SM_CYCAPTION), 23);
    Win::DestroyWindow(hwnd);
}

TEST_F(DpiConversion, TheActualPositionIsWhereAnUnawareWindowLands) {
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Unaware coordinates on the 144-DPI monitor scale about its corner (1920, 0).
    EXPECT_EQ(GetActualWindowPosition({1920 + 100, 40}), C2DPoint(1920 + 150, 60));
    // On the 96-DPI monitor the factor is 1 and the position stays.
    EXPECT_EQ(GetActualWindowPosition({100, 40}), C2DPoint(100, 40));
}

TEST(ScaleRectangle, WidensOutward) {
    struct Case {
        C2DRectangle rect;
        double fx, fy;
        C2DRectangle expected;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, 1.5, 1.5, {1, 1, 2, 2}},  {{-1, 1, 3, 1}, 1.5, 2.0, {-2, 2, 5, 2}},
        {{1, 1, 1, 1}, 1.0, 1.0, {1, 1, 1, 1}},  {{1, 1, 1, 1}, 0.0, 2.0, {1, 1, 1, 1}},
        {{1, 1, 1, 1}, 2.0, -1.0, {1, 1, 1, 1}}, {{3, 3, 3, 3}, 0.5, 0.5, {1, 1, 2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleRectangle(c.rect, c.fx, c.fy), c.expected)
            << c.rect.x << "," << c.rect.y << " x" << c.fx;
}

// The CTest entry without the DPI table: everything is the identity, whatever the awareness.
using DpiConversionWithoutDpiTable = CFixture;

TEST_F(DpiConversionWithoutDpiTable, EverythingIsTheIdentity) {
    if (HasDpiTable())
        GTEST_SKIP() << "runs without the per-monitor DPI table";
    // A 144-DPI monitor and a per-monitor context would give a factor of 1.5 with the table, so
    // the identity below is not just the result of a 96-DPI screen.
    driver.SetMonitors({{{0, 0, 2880, 1620}, 144, true}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const Win::HWND hwnd = CreateTestWindow(Win::WS_POPUP | Win::WS_CAPTION, 10, 10, 300, 200);
    EXPECT_FALSE(IsThreadDpiAware());
    // Null tells the caller that there was no context to swap.
    EXPECT_EQ(SwapThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_UNAWARE), nullptr);
    EXPECT_EQ(SetThreadDpiAwarenessFromWindow(hwnd), nullptr);
    EXPECT_EQ(GetWindowDpi(hwnd), 96u);
    EXPECT_EQ(GetWindowScaleFactor(hwnd), 1.0);
    EXPECT_EQ(LogicalToPhysical(hwnd, C2DPoint(-3, 3)), C2DPoint(-3, 3));
    EXPECT_EQ(PhysicalToLogical(hwnd, C2DSize(3, 3)), C2DSize(3, 3));
    EXPECT_EQ(LogicalToPhysicalValue(hwnd, 7), 7);
    EXPECT_EQ(GetActualWindowPosition({100, 40}), C2DPoint(100, 40));
    // Frames and metrics come from the plain calls, which see the thread's physical pixels.
    Win::RECT rect{0, 0, 100, 100}, plain{0, 0, 100, 100};
    // The DPI of 144 has no effect here: the result must equal that of the plain call with the
    // window's styles.
    EXPECT_TRUE(AdjustWindowRectForDpi(hwnd, rect, 144));
    Win::AdjustWindowRectEx(&plain, Win::WS_POPUP | Win::WS_CAPTION, Win::FALSE, 0);
    EXPECT_EQ(rect.top, plain.top);
    EXPECT_EQ(GetDpiAwareSystemMetrics(Win::SM_CXSCREEN), Win::GetSystemMetrics(Win::SM_CXSCREEN));
    Win::DestroyWindow(hwnd);
}

} // namespace
