// The standard scroll bars' state (SetScrollInfo, GetScrollInfo), clamped as on Win32.
#include "win/Controls.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/impl/Internal.h"

#include <algorithm>

namespace Tovik::Platform::Win {

namespace {

// Stores and reports the range, page and positions of a window's two standard scroll bars. Both
// entry points check their arguments here first, then find the window's record under the desktop
// mutex. A set overwrites just the fields its mask names and then clamps the whole state, so a get
// can copy fields out without checking them again.
bool Accepted(int bar, const SCROLLINFO* info) noexcept {
    if ((bar == SB_HORZ || bar == SB_VERT) && info && info->cbSize == sizeof(SCROLLINFO))
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Page within the range's size, position within what the page leaves.
void Clamp(Impl::SScrollBarState& bar) noexcept {
    // Raising max first makes the span at least 1, and the clamps below need their lower bound not
    // to exceed the upper one.
    bar.max = std::max(bar.max, bar.min);
    // Both ends count, so 0 to 99 spans 100. The sum is done in long long because the full int
    // range does not fit an int.
    const long long span = static_cast<long long>(bar.max) - bar.min + 1;
    bar.page = static_cast<UINT>(std::min<long long>(bar.page, span));
    // The last position still shows a full page: with 0 to 99 and a page of 10 it is 90, while a
    // page of 0 or 1 allows 99.
    const long long last = bar.max - std::max<long long>(static_cast<long long>(bar.page) - 1, 0);
    bar.pos = static_cast<int>(
        std::clamp<long long>(bar.pos, bar.min, std::max<long long>(last, bar.min)));
    bar.trackPos = static_cast<int>(
        std::clamp<long long>(bar.trackPos, bar.min, std::max<long long>(last, bar.min)));
}

} // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) noexcept {
    if (!Accepted(bar, info))
        return 0;
    int position = 0;
    {
        // The lock ends with this block, so RedrawWindow below runs without it.
        Impl::CDesktop& desktop = Impl::Desktop();
        std::lock_guard lock(desktop.mutex);
        Impl::CWindowRecord* window = Impl::FindWindowLocked(hwnd);
        if (!window)
            return 0;
        Impl::SScrollBarState& state = window->scrollBars[bar];
        if (info->fMask & SIF_RANGE) {
            state.min = info->nMin;
            state.max = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            state.page = info->nPage;
        if (info->fMask & SIF_POS)
            state.pos = info->nPos;
        if (info->fMask & SIF_TRACKPOS)
            state.trackPos = info->nTrackPos;
        // Needed even when no position was passed: at position 90 of 0 to 99, setting only a page
        // of 50 moves the position to 50.
        Clamp(state);
        position = state.pos;
    }
    // Standard scroll bars lie in the window's frame, not its client area, hence RDW_FRAME.
    if (redraw)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) noexcept {
    if (!Accepted(bar, info))
        return FALSE;
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    const Impl::CWindowRecord* window = Impl::FindWindowLocked(hwnd);
    if (!window)
        return FALSE;
    const Impl::SScrollBarState& state = window->scrollBars[bar];
    // Fields the mask does not name keep what the caller had in them.
    if (info->fMask & SIF_RANGE) {
        info->nMin = state.min;
        info->nMax = state.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = state.page;
    if (info->fMask & SIF_POS)
        info->nPos = state.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = state.trackPos;
    return TRUE;
}

} // namespace Tovik::Platform::Win
