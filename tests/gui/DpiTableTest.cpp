/*
 * Drives the table returned by GetDpiFunctions against a test window system whose monitors the
 * first test lays out itself. That test runs in one chain: thread awareness, then a window that
 * takes it over, then the window's monitor, metrics and finally the process awareness, so its
 * steps can't be reordered freely. It requires a table, while the second test skips itself as soon
 * as there is one, so a single process exercises one of the two.
 */
#include "core/text/DpiFunctions.h"

#include "support/WindowSystemTest.h"
#include "win/Dpi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::System::CDpiFunctions;
using Tovik::System::GetDpiFunctions;

// The table's entries take and return contexts as void*, so the typed constants are converted for
// EXPECT_EQ to compare equal types.
void* Context(Win::DPI_AWARENESS_CONTEXT context) {
    return context;
}

// The class is registered by the initializer of a function-local static, so it happens once per
// process however often windows are created.
const char* PlainClass() {
    static const char* const name = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win::DefWindowProcW;
        windowClass.lpszClassName = "TovikDpiTablePlain";
        Win::RegisterClassExA(&windowClass);
        return "TovikDpiTablePlain";
    }();
    return name;
}

using DpiTable = CWindowSystemTest;

// The table the library registers answers through the window system, scaled paths included.
TEST_F(DpiTable, AnswersFromTheWindowSystem) {
    const CDpiFunctions* table = GetDpiFunctions();
    ASSERT_NE(table, nullptr);
    const auto monitors =
        driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});

    // The setter returns the previous context, which shows that the thread started unaware. It has
    // to run before CreateWindowExA, since a window takes its awareness from the thread that
    // creates it.
    EXPECT_EQ(table->SetThreadDpiAwarenessContext(
                  Context(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)),
              Context(Win::DPI_AWARENESS_CONTEXT_UNAWARE));
    EXPECT_EQ(table->GetThreadDpiAwarenessContext(),
              Context(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    // x = 2000 lies on the second monitor, which starts at 1920, hence the 144 expected below.
    const Win::HWND hwnd = Win::CreateWindowExA(0, PlainClass(), "", Win::WS_POPUP, 2000, 100, 300,
                                                200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(table->GetDpiForWindow(hwnd), 144u);
    void* context = table->GetWindowDpiAwarenessContext(hwnd);
    EXPECT_EQ(table->GetAwarenessFromDpiAwarenessContext(context), 2);
    EXPECT_TRUE(table->AreDpiAwarenessContextsEqual(
        context, Context(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)));
    EXPECT_TRUE(table->EnableNonClientDpiScaling(hwnd));

    unsigned x = 0, y = 0;
    EXPECT_EQ(table->GetDpiForMonitor(monitors[1], 0, &x, &y), 0);
    EXPECT_EQ(x, 144u);
    // A caption of 23 at 96 DPI gives 23 * 1.5 = 34.5, rounded up to 35.
    EXPECT_EQ(table->GetSystemMetricsForDpi(Win::SM_CYCAPTION, 144), 35);
    Win::RECT rect{0, 0, 100, 100};
    // Each part is rounded by itself: 3 * 1.5 = 4.5 gives 5, and 5 + 35 = 40. Scaling the sum 26
    // would give 39.
    EXPECT_TRUE(table->AdjustWindowRectExForDpi(&rect, Win::WS_CAPTION, 0, 0, 144));
    EXPECT_EQ(rect.top, -40); // fixed frame 3 and caption 23, at 1.5

    // Starts at a value that is no expected answer, so the 0 below must have been written by the
    // call.
    int awareness = -1;
    EXPECT_EQ(table->GetProcessDpiAwareness(nullptr, &awareness), 0);
    EXPECT_EQ(awareness, 0);
    EXPECT_EQ(table->SetProcessDpiAwareness(2), 0);
    EXPECT_EQ(table->GetProcessDpiAwareness(nullptr, &awareness), 0);
    EXPECT_EQ(awareness, 2);
    // The process awareness was set to 2 above, and a second choice is refused.
    EXPECT_FALSE(table->SetProcessDpiAwarenessContext(Context(Win::DPI_AWARENESS_CONTEXT_UNAWARE)));
    Win::DestroyWindow(hwnd);
}

// Runs in the CTest entry that sets TOVIK_DPI_FUNCTIONS=none: the library still registers its
// table while it loads, and the answer is null for the whole process.
TEST(DpiTableWithoutDpiTable, IsNullForTheWholeProcess) {
    if (GetDpiFunctions())
        GTEST_SKIP() << "the table exists in this run";
    EXPECT_EQ(GetDpiFunctions(), nullptr);
    // Static, so that its address would stay valid after the test if registration kept it. The
    // attempt is refused, and the answer stays null.
    static const CDpiFunctions other{};
    EXPECT_FALSE(Tovik::System::RegisterDpiFunctions(&other));
    EXPECT_EQ(GetDpiFunctions(), nullptr);
}

} // namespace
