// System metrics per DPI, window-rectangle adjustment per DPI and the non-client metrics.
#include "win/impl/Dpi.h"
#include "win/impl/InputQueue.h"

#include "win/Dpi.h"
#include "win/Errors.h"
#include "win/Window.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// The window system's own metrics at 96 DPI (the frame sizes match the non-client insets).
std::optional<int> MetricAt96(int index) noexcept {
    // The values are unscaled; MetricForDpi scales them to the DPI it is asked for.
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return 3;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    // Zero is a real answer here, unlike the empty result below, which sends MetricForDpi on to
    // its other sources.
    case SM_CXPADDEDBORDER:
        return 0;
    default:
        return std::nullopt;
    }
}

// Screen metrics, in the caller's space; null for other indices.
std::optional<int> ScreenMetricLocked(int index) noexcept {
    const auto& monitors = MonitorsLocked();
    if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
        auto primary = std::find_if(monitors.begin(), monitors.end(),
                                    [](const SMonitor& each) { return each.primary; });
        // Dereferenced without an end check: SetMonitorsLocked marks exactly one monitor as
        // primary and the list is never left empty.
        const RECT rect = CallerRectLocked(*primary);
        return index == SM_CXSCREEN ? rect.right - rect.left : rect.bottom - rect.top;
    }
    // Relies on the four virtual-screen indices being consecutive, from SM_XVIRTUALSCREEN to
    // SM_CYVIRTUALSCREEN; the default case of the switch below then stands for the height.
    if (index < SM_XVIRTUALSCREEN || index > SM_CYVIRTUALSCREEN)
        return std::nullopt;
    // The union starts from a real monitor, not from zeros, so a layout that doesn't touch the
    // origin isn't stretched to it. For an unaware caller, a monitor at 0..1920 with 96 DPI and
    // one at 1920..5760 with 192 DPI give 0..1920 and 1920..3840, so a width of 3840.
    RECT bounds = CallerRectLocked(monitors.front());
    for (const SMonitor& each : monitors) {
        const RECT rect = CallerRectLocked(each);
        bounds = {std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                  std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
    }
    switch (index) {
    case SM_XVIRTUALSCREEN:
        return bounds.left;
    case SM_YVIRTUALSCREEN:
        return bounds.top;
    case SM_CXVIRTUALSCREEN:
        return bounds.right - bounds.left;
    default:
        return bounds.bottom - bounds.top;
    }
}

// Tries the scaled table first, then the mouse button swap, then the screen metrics. Only the
// table values depend on dpi: screen metrics follow the caller's awareness instead. An index that
// none of them knows gives 0.
int MetricForDpi(int index, UINT dpi) noexcept {
    if (const std::optional<int> value = MetricAt96(index))
        return ScaleRounded(*value, static_cast<int>(dpi), 96);
    if (index == SM_SWAPBUTTON)
        return Hardware().swapped.load() ? 1 : 0;
    // The lock is taken only here, as the table and the atomic swap flag don't need it.
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return ScreenMetricLocked(index).value_or(0);
}

// The DPI an unaware caller is served at, else the system DPI.
UINT CallerSystemDpi() noexcept {
    // Answered before locking, since the fixed 96 doesn't depend on the monitor list. Per-monitor
    // aware callers get the system DPI too, because no monitor is named here.
    if (AwarenessOf(CurrentDpiContext()) == DPI_AWARENESS_UNAWARE)
        return USER_DEFAULT_SCREEN_DPI;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return SystemDpiLocked();
}

template <typename Char>
void SetFont(TLogFont<Char>& font, int height) {
    // Clears every field first, so those not set below are zero.
    font = {};
    font.lfHeight = height;
    font.lfWeight = 400;
    const char face[] = "DejaVu Sans"; // ASCII: the same units in both forms
    // The range includes the terminating null, so the face name ends properly.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
}

// Fills a complete local structure, then copies out only as many bytes as the caller's cbSize
// announces. The caller must set cbSize beforehand; it has to equal the full or the legacy size,
// and parameter must be 0 or the same number.
template <typename Char>
BOOL GetNonClientMetrics(UINT parameter, void* data, UINT legacySize) noexcept {
    auto* metrics = static_cast<TNonClientMetrics<Char>*>(data);
    constexpr UINT fullSize = sizeof(TNonClientMetrics<Char>);
    // The older size ends before iPaddedBorderWidth, whatever the caller allocated.
    const UINT size = metrics ? metrics->cbSize : 0;
    if (!metrics || (size != fullSize && size != legacySize) ||
        (parameter != 0 && parameter != size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int dpi = static_cast<int>(CallerSystemDpi());
    const auto scaled = [dpi](int value) {
        return ScaleRounded(value, dpi, 96);
    };
    TNonClientMetrics<Char> filled{};
    // Keeps the caller's own size, as the copy below overwrites cbSize as well.
    filled.cbSize = size;
    filled.iBorderWidth = scaled(1);
    filled.iScrollWidth = filled.iScrollHeight = scaled(17);
    filled.iCaptionWidth = filled.iCaptionHeight = scaled(23);
    filled.iSmCaptionWidth = filled.iSmCaptionHeight = scaled(17);
    filled.iMenuWidth = filled.iMenuHeight = scaled(19);
    // A negative lfHeight asks for a character height rather than a cell height. At 144 DPI, 12
    // becomes 18 and the fonts get -18.
    for (TLogFont<Char>* font : {&filled.lfCaptionFont, &filled.lfSmCaptionFont, &filled.lfMenuFont,
                                 &filled.lfStatusFont, &filled.lfMessageFont})
        SetFont(*font, -scaled(12));
    std::memcpy(metrics, &filled, size);
    return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT parameter, void* data, bool wide) noexcept {
    if (action != SPI_GETNONCLIENTMETRICS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The last argument is the legacy structure size, which differs because the face names in the
    // five fonts take two bytes per unit in the wide form and one in the other.
    return wide ? GetNonClientMetrics<char16_t>(parameter, data, 500)
                : GetNonClientMetrics<char>(parameter, data, 340);
}

} // namespace

int GetSystemMetricsForDpi(int index, UINT dpi) noexcept {
    return MetricForDpi(index, dpi);
}

int GetSystemMetrics(int index) noexcept {
    return MetricForDpi(index, CallerSystemDpi());
}

// Grows a client rectangle in place to the window rectangle that encloses it, by moving each edge
// outwards by its inset. On failure the rectangle is left untouched.
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL /*menu: no menu bars here*/,
                              DWORD exStyle, UINT dpi) noexcept {
    if (!rect || dpi == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT insets = NonClientInsets(style, exStyle, false, static_cast<int>(dpi));
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) noexcept {
    // Uses the system DPI, or 96 for an unaware caller, and not the DPI of a particular monitor.
    return AdjustWindowRectExForDpi(rect, style, menu, exStyle, CallerSystemDpi());
}

BOOL SystemParametersInfoA(UINT action, UINT parameter, void* data, UINT /*winIni*/) noexcept {
    return SystemParametersInfo(action, parameter, data, false);
}

BOOL SystemParametersInfoW(UINT action, UINT parameter, void* data, UINT /*winIni*/) noexcept {
    return SystemParametersInfo(action, parameter, data, true);
}

} // namespace Tovik::Platform::Win
