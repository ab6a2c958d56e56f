/*
 * Converts points, sizes and rectangles between logical units and a window's pixels, and reads or
 * switches the calling thread's DPI awareness. IsThreadDpiAware is the gate: once it answers true
 * the function table exists, so the code behind it uses Table() without a null test. Point and
 * size conversions take their factor from GetWindowDpi through ConversionScale and apply it in
 * ScalePair. GetWindowScaleFactor and its X and Y variants follow a separate path that asks the
 * system for the window's DPI directly, so the two can give different factors for the same window.
 */
#include "gui/windows/DpiConversion.h"

#include "core/CharString.h"
#include "core/files/Module.h"
#include "core/text/DpiFunctions.h"
#include "gui/windows/WindowClassManager.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Dpi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cmath>

namespace Tovik::GUI {
namespace {

namespace Win = Platform::Win;
using Core::RoundToPixel;

// 96 times this rounds to exactly 1.0, which the identity test in ConversionScale relies on; 144
// gives 1.5.
constexpr double kInverse96 = 0.010416666666666666;

const System::CDpiFunctions* Table() {
    return System::GetDpiFunctions();
}

// The factor of a window's DPI that conversions apply, 0 when they are the identity.
double ConversionScale(Win::HWND window) {
    if (!IsThreadDpiAware())
        return 0.0;
    const double scale = GetWindowDpi(window) * kInverse96;
    // A factor of exactly 1.0 is reported as 0 too, so callers have one value to test: 96 DPI
    // gives 0, 120 DPI gives 1.25.
    return scale > 0.0 && scale != 1.0 ? scale : 0.0;
}

// Two values times the scale (or its inverse), rounded; unchanged for a scale of 0.
Core::C2DPoint ScalePair(int a, int b, double scale, bool inverse) {
    // Returning here also keeps the inverse below from dividing by zero.
    if (!scale)
        return {a, b};
    // Rounding makes a round trip lossy. At 1.5, logical 5 becomes 7.5 and so 8, and 8 goes back
    // to 5; but physical 7 becomes logical 5, which maps to 8.
    const double factor = inverse ? 1.0 / scale : scale;
    return {RoundToPixel(a * factor), RoundToPixel(b * factor)};
}

double ScaleForExtent(Win::HWND window, int logical, bool horizontal) {
    const double scale = GetWindowScaleFactor(window);
    // A logical extent of zero or less cannot serve as the divisor below, so the plain scale is
    // the answer.
    if (logical <= 0 || !window)
        return scale;
    Win::RECT rect{};
    const bool read = IsChildWindow(window) ? Win::GetWindowRect(window, &rect)
                                            : Win::GetClientRect(window, &rect);
    if (!read)
        return scale;
    const int actual = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    // Pixel rounding alone can reach the threshold: logical 101 at 1.25 is 126.25, so an actual
    // 126 is off by 0.25 and the answer is 126 / 101. Multiplying the logical extent by that
    // factor lands on the real edge.
    if (std::fabs(actual - logical * scale) >= 0.25)
        return static_cast<double>(actual) / logical;
    return scale;
}

// A private class for the probe window of GetActualWindowPosition, registered once.
const char* ProbeClassName() {
    // The static's initialiser runs once, even with several threads calling, so the class is
    // registered a single time. The module handle in the name keeps copies of this code in
    // different modules of one process from claiming the same class name.
    static const Core::CCharString name = [] {
        Core::CCharString text;
        const System::CModule module;
        text.Format("Tovik::GUI::PositionProbe%p", module.GetHandle());
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win::DefWindowProcW;
        windowClass.hInstance = static_cast<Win::HINSTANCE>(module.GetHandle());
        windowClass.lpszClassName = text;
        GetWindowClassManager().RegisterClass(windowClass);
        return text;
    }();
    return name;
}

} // namespace

bool IsThreadDpiAware() {
    const System::CDpiFunctions* table = Table();
    if (!table)
        return false;
    const int awareness =
        table->GetAwarenessFromDpiAwarenessContext(table->GetThreadDpiAwarenessContext());
    return awareness == Win::DPI_AWARENESS_SYSTEM_AWARE ||
           awareness == Win::DPI_AWARENESS_PER_MONITOR_AWARE;
}

// The second Table() call needs no null test because IsThreadDpiAware has already answered true.
bool IsLegacyDpiAwareThread() {
    if (!IsThreadDpiAware())
        return false;
    const System::CDpiFunctions* table = Table();
    return !table->AreDpiAwarenessContextsEqual(table->GetThreadDpiAwarenessContext(),
                                                Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

DpiAwarenessContext SwapThreadDpiAwarenessContext(DpiAwarenessContext context) {
    const System::CDpiFunctions* table = Table();
    // A null from an earlier swap that did nothing may be passed back here as the context to
    // restore; it is ignored.
    if (!table || !context)
        return nullptr;
    return table->SetThreadDpiAwarenessContext(context);
}

DpiAwarenessContext SetThreadDpiAwarenessFromWindow(Win::HWND window) {
    const System::CDpiFunctions* table = Table();
    if (!table || !window)
        return nullptr;
    return SwapThreadDpiAwarenessContext(table->GetWindowDpiAwarenessContext(window));
}

void EnableNonClientDpiScalingIfAware(Win::HWND window) {
    if (IsThreadDpiAware())
        Table()->EnableNonClientDpiScaling(window);
}

unsigned GetWindowDpi(Win::HWND window) {
    const System::CDpiFunctions* table = Table();
    if (!table || !window || !IsThreadDpiAware())
        return Win::USER_DEFAULT_SCREEN_DPI;
    if (table->GetAwarenessFromDpiAwarenessContext(table->GetWindowDpiAwarenessContext(window)) ==
        Win::DPI_AWARENESS_PER_MONITOR_AWARE)
        return table->GetDpiForWindow(window);
    // Climbs from a child to its top-level window. GetParent is asked only while IsChildWindow
    // holds, since for a popup it can answer the owner, which may be on another monitor.
    Win::HWND top = window;
    while (IsChildWindow(top)) {
        const Win::HWND parent = Win::GetParent(top);
        if (!parent)
            break;
        top = parent;
    }
    // A window that touches no monitor gives null here and falls back to 96 instead of borrowing
    // the nearest monitor's DPI.
    const Win::HMONITOR monitor = Win::MonitorFromWindow(top, Win::MONITOR_DEFAULTTONULL);
    if (!monitor)
        return Win::USER_DEFAULT_SCREEN_DPI;
    unsigned dpiX = 0, dpiY = 0;
    if (table->GetDpiForMonitor(monitor, Win::MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != Win::S_OK ||
        dpiX == 0)
        return Win::USER_DEFAULT_SCREEN_DPI;
    return dpiX;
}

double GetWindowScaleFactor(Win::HWND window) {
    if (!IsThreadDpiAware())
        return 1.0;
    // Unlike GetWindowDpi, this does not look up the monitor for a window that is not per-monitor
    // aware; it takes what GetDpiForWindow answers.
    const unsigned dpi = Table()->GetDpiForWindow(window);
    // A dead or null window has no DPI: a factor of 0 would collapse every size.
    return dpi ? dpi * kInverse96 : 1.0;
}

double GetWindowScaleFactorX(Win::HWND window, int logicalWidth) {
    return ScaleForExtent(window, logicalWidth, true);
}

double GetWindowScaleFactorY(Win::HWND window, int logicalHeight) {
    return ScaleForExtent(window, logicalHeight, false);
}

Core::C2DPoint LogicalToPhysical(Win::HWND window, const Core::C2DPoint& point) {
    return ScalePair(point.x, point.y, ConversionScale(window), false);
}

Core::C2DSize LogicalToPhysical(Win::HWND window, const Core::C2DSize& size) {
    const Core::C2DPoint scaled =
        ScalePair(size.width, size.height, ConversionScale(window), false);
    return {scaled.x, scaled.y};
}

Core::C2DPoint PhysicalToLogical(Win::HWND window, const Core::C2DPoint& point) {
    return ScalePair(point.x, point.y, ConversionScale(window), true);
}

Core::C2DSize PhysicalToLogical(Win::HWND window, const Core::C2DSize& size) {
    const Core::C2DPoint scaled = ScalePair(size.width, size.height, ConversionScale(window), true);
    return {scaled.x, scaled.y};
}

Core::C2DRectangle PhysicalToLogicalRect(Win::HWND window, const Core::C2DRectangle& r) {
    // Position and size are rounded separately, so the right edge may differ from a converted
    // edge: at 1.5, x 1 and width 1 become 1 and 1, ending at 2, while the physical edge 2 alone
    // converts to 1.
    return {PhysicalToLogical(window, r.GetPosition()), PhysicalToLogical(window, r.GetSize())};
}

int LogicalToPhysicalValue(Win::HWND window, int value) {
    const double s = ConversionScale(window);
    return s ? RoundToPixel(value * s) : value;
}

Core::C2DRectangle ScaleRectangle(const Core::C2DRectangle& rect, double fx, double fy) {
    if ((fx == 1.0 && fy == 1.0) || fx <= 0.0 || fy <= 0.0)
        return rect;
    const double left = std::floor(rect.x * fx);
    const double top = std::floor(rect.y * fy);
    // The sum is formed in double so that x + width cannot overflow int. With x 1, width 3 and a
    // factor of 1.5, the left edge is floor(1.5) = 1 and the right edge ceil(6) = 6, giving a
    // width of 5.
    const double right = std::ceil((static_cast<double>(rect.x) + rect.width) * fx);
    const double bottom = std::ceil((static_cast<double>(rect.y) + rect.height) * fy);
    return {Core::TruncateToPixel(left), Core::TruncateToPixel(top),
            Core::TruncateToPixel(right - left), Core::TruncateToPixel(bottom - top)};
}

bool AdjustWindowRectForDpi(Win::HWND window, Win::RECT& rect, int dpi) {
    const auto style = static_cast<Win::DWORD>(Win::GetWindowLongW(window, Win::GWL_STYLE));
    const auto exStyle = static_cast<Win::DWORD>(Win::GetWindowLongW(window, Win::GWL_EXSTYLE));
    // The window system has no menu bars: no window here has a menu to make room for.
    constexpr int hasMenu = Win::FALSE;
    if (IsThreadDpiAware()) {
        const System::CDpiFunctions* table = Table();
        const unsigned forDpi =
            dpi > 0 ? static_cast<unsigned>(dpi) : table->GetDpiForWindow(window);
        return table->AdjustWindowRectExForDpi(&rect, style, hasMenu, exStyle, forDpi) != 0;
    }
    return Win::AdjustWindowRectEx(&rect, style, hasMenu, exStyle) != 0;
}

int GetDpiAwareSystemMetrics(int index) {
    if (!IsThreadDpiAware())
        return Win::GetSystemMetrics(index);
    const System::CDpiFunctions* table = Table();
    const int value = table->GetSystemMetricsForDpi(index, Win::USER_DEFAULT_SCREEN_DPI);
    // Metrics requested for 96 DPI are already logical, but the screen size is not scaled by the
    // requested DPI and needs the conversion below.
    if (index != Win::SM_CXSCREEN && index != Win::SM_CYSCREEN)
        return value;
    const Win::HMONITOR primary = Win::MonitorFromPoint({0, 0}, Win::MONITOR_DEFAULTTOPRIMARY);
    unsigned dpiX = 0, dpiY = 0;
    if (table->GetDpiForMonitor(primary, Win::MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != Win::S_OK)
        return value;
    const unsigned dpi = index == Win::SM_CXSCREEN ? dpiX : dpiY;
    // A primary screen 2560 pixels wide at 144 DPI gives 1706.67, rounded to 1707.
    return dpi ? RoundToPixel(static_cast<double>(value) / dpi * 96.0) : value;
}

// Finds the position by experiment: a hidden one-pixel popup is moved to the logical position and
// its physical rectangle is read back. The probe is created before the context switch, so it has
// the thread's own DPI awareness.
Core::C2DPoint GetActualWindowPosition(const Core::C2DPoint& logicalScreenPosition) {
    if (!IsThreadDpiAware())
        return logicalScreenPosition;
    const System::CModule module;
    const Win::HWND probe =
        Win::CreateWindowExA(0, ProbeClassName(), "", Win::WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             static_cast<Win::HINSTANCE>(module.GetHandle()), nullptr);
    if (!probe)
        return logicalScreenPosition;
    // Placed as a generic window places itself: in DPI-unaware coordinates, without sizing,
    // z-order, redraw or activation.
    const DpiAwarenessContext previous =
        SwapThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_UNAWARE);
    Win::SetWindowPos(probe, nullptr, logicalScreenPosition.x, logicalScreenPosition.y, 0, 0,
                      0x21D);
    // The context must be restored before GetWindowRect, which would otherwise answer in the
    // scaled coordinates of an unaware thread instead of physical pixels. It also keeps the switch
    // from leaking to the caller.
    SwapThreadDpiAwarenessContext(previous);
    Win::RECT rect{};
    Win::GetWindowRect(probe, &rect);
    Win::DestroyWindow(probe);
    return {rect.left, rect.top};
}

} // namespace Tovik::GUI
