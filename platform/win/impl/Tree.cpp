// The window tree, z-order, geometry and visible/enabled state.
#include "win/impl/Tree.h"

#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Dpi.h"
#include "win/impl/Focus.h"
#include "win/impl/Paint.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace Tovik::Platform::Win {

namespace Impl {

// Keeps windows in a tree of records whose child lists run from the top of the z-order to the
// bottom, and answers or changes their place, rectangle and style bits. Roots have no handle,
// which is what ends a climb through the parents. Each public function takes the desktop mutex and
// resolves the handle; helpers ending in Locked expect that mutex to be held. A rectangle is
// stored relative to the parent's client area, so screen positions are summed up the tree.
// Functions that notify a window change the state in a locked step and send with the mutex
// released.
CWindowRecord* TopLevelOf(CWindowRecord& window) noexcept {
    CWindowRecord* each = &window;
    while (each->parent && each->parent->handle)
        each = each->parent;
    return each;
}

// The reference is copied out before the erase, because the list may hold the last one and window
// would die with its node. After this, place points at an erased node and only linked says so;
// parent stays set. Returns null, changing nothing, for a record that is not in a list.
std::shared_ptr<CWindowRecord> UnlinkLocked(CWindowRecord& window) {
    if (!window.linked || !window.parent)
        return nullptr;
    std::shared_ptr<CWindowRecord> self = *window.place;
    window.parent->children.erase(window.place);
    window.linked = false;
    return self;
}

namespace {

bool IsTopmost(const CWindowRecord& window) noexcept {
    return window.IsTopLevel() && (window.exStyle & WS_EX_TOPMOST);
}

} // namespace

// Expects window->parent to be set to the new parent already. The list is kept as topmost windows
// first, then the rest; with siblings T1, T2, A, B, placing an ordinary X after T1 gives T1, T2,
// X, A, B.
void InsertInZOrderLocked(std::shared_ptr<CWindowRecord> window, HWND insertAfter) {
    auto& siblings = window->parent->children;
    // Unlinking comes before any position is computed, so neither the band scan nor the chosen
    // position can land on the window's own old node.
    UnlinkLocked(*window);
    const bool topLevel = window->IsTopLevel();
    // The special values also change the topmost bit, and only for top-level windows; HWND_TOP or
    // a sibling leaves it as it was. The bit must be settled before the band is chosen below.
    if (topLevel && insertAfter == HWND_TOPMOST)
        window->exStyle |= WS_EX_TOPMOST;
    else if (topLevel && (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM))
        window->exStyle &= ~WS_EX_TOPMOST;
    const bool topmost = IsTopmost(*window);
    // The topmost band comes first, and is small.
    auto band = siblings.begin();
    while (band != siblings.end() && IsTopmost(**band))
        ++band;
    // The default is the top of the window's own band, used for HWND_TOP, HWND_TOPMOST and
    // HWND_NOTOPMOST, and also when insertAfter turns out not to be a linked sibling. Child
    // windows are never topmost, so among them band is simply the front.
    auto position = topmost ? siblings.begin() : band;
    if (insertAfter == HWND_BOTTOM) {
        position = siblings.end();
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
               insertAfter != HWND_NOTOPMOST) {
        auto* after = static_cast<CWindowRecord*>(Desktop().handles.Find(
            reinterpret_cast<std::uintptr_t>(insertAfter), EHandleKind::Window));
        if (after && after->linked && after->parent == window->parent)
            // A window never leaves its band.
            position = IsTopmost(*after) == topmost ? std::next(after->place) : band;
    }
    // The reference is taken first because window is empty once it has been moved into the list.
    CWindowRecord& record = *window;
    record.place = siblings.insert(position, std::move(window));
    record.linked = true;
}

// Widths are given at 96 dpi and scaled once per part. The top inset of a captioned sizing window
// at 96 dpi is 4 + 23 = 27.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool withScrollBars, int dpi) noexcept {
    auto scaled = [dpi](int value) {
        // Adding half of 96 rounds to the nearest pixel: 23 at 120 dpi is 2808 / 96 = 29, where
        // plain division would give 28.
        return (value * dpi + 48) / 96;
    };
    // Only the widest matching frame counts, tested from thick to thin; the client edge is then
    // added to it before scaling.
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += 2;
    RECT insets{scaled(frame), scaled(frame), scaled(frame), scaled(frame)};
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be present; testing for
    // nonzero would give a title bar to a window with a plain border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += scaled(23);
    if (withScrollBars && (style & WS_VSCROLL))
        insets.right += scaled(17);
    if (withScrollBars && (style & WS_HSCROLL))
        insets.bottom += scaled(17);
    return insets;
}

// Works from the current style bits, so a style change moves the client area even when the outer
// rectangle stays the same.
RECT ClientRectInParent(const CWindowRecord& window) noexcept {
    const RECT insets = NonClientInsets(window.style, window.exStyle, true,
                                        static_cast<int>(WindowDpiLocked(window)));
    const RECT& outer = window.rect;
    RECT client{outer.left + insets.left, outer.top + insets.top, outer.right - insets.right,
                outer.bottom - insets.bottom};
    // A window smaller than its frame gets an empty client area, never an inverted one: width 5
    // with insets of 4 gives left 4 and right 1, which is raised to 4.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Recurses to the root, which counts as (0, 0), and adds one client offset per level on the way
// back. The result is in physical screen pixels, before any conversion to a caller's space.
POINT ClientOriginOnScreen(const CWindowRecord& window) noexcept {
    if (!window.handle)
        return {0, 0};
    const POINT parent = ClientOriginOnScreen(*window.parent);
    const RECT client = ClientRectInParent(window);
    return {parent.x + client.left, parent.y + client.top};
}

} // namespace Impl

using namespace Impl;

// Next means further down the z-order and previous further up, as the front of the list is the
// top. A null result sets an error here only for an unknown command; having no such relative is
// not an error.
HWND GetWindow(HWND hwnd, UINT command) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return nullptr;
    CWindowRecord* found = nullptr;
    const auto& siblings = window->parent->children;
    switch (command) {
    case GW_HWNDFIRST:
        found = siblings.empty() ? nullptr : siblings.front().get();
        break;
    case GW_HWNDLAST:
        found = siblings.empty() ? nullptr : siblings.back().get();
        break;
    case GW_HWNDNEXT:
        // The linked test must come first: place is not a usable iterator while the window is out
        // of the list.
        if (window->linked && std::next(window->place) != siblings.end())
            found = std::next(window->place)->get();
        break;
    case GW_HWNDPREV:
        if (window->linked && window->place != siblings.begin())
            found = std::prev(window->place)->get();
        break;
    case GW_OWNER:
        found = window->owner;
        break;
    case GW_CHILD:
        found = window->children.empty() ? nullptr : window->children.front().get();
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return found ? found->handle : nullptr;
}

// A child answers its parent and a popup its owner; an overlapped window answers null even when it
// has an owner.
HWND GetParent(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return nullptr;
    if (window->style & WS_CHILD)
        return window->parent->handle;
    if ((window->style & WS_POPUP) && window->owner)
        return window->owner->handle;
    return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return nullptr;
    // A null newParent means the desktop root, which makes the window top-level in the tree. The
    // WS_CHILD and WS_POPUP bits are left to the caller.
    CWindowRecord* target = &desktop.desktopRoot;
    if (newParent == HWND_MESSAGE) {
        target = &desktop.messageRoot;
    } else if (newParent) {
        if (!(target = FindWindowLocked(newParent)))
            return nullptr;
        // The climb starts at the target itself, so naming the window as its own parent is refused
        // as well.
        for (CWindowRecord* each = target; each; each = each->parent) {
            if (each == window) { // a window cannot become its own descendant
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        }
    }
    // A root has no handle, so a window that was top-level gets null back, the same value as a
    // failure.
    const HWND previous = window->parent->handle;
    // As Win32 does, a shown window uncovers its place in the old parent and is drawn whole in
    // the new one: moving it changes nothing else that would paint it.
    const bool shown = (window->style & WS_VISIBLE) != 0;
    // Must run while parent is still the old one, since rect is relative to that parent.
    if (shown)
        InvalidateParentAreaLocked(*window, window->rect);
    // UnlinkLocked erases from the list of the current parent, so it has to come before parent is
    // switched. The local reference keeps the record alive while it is in neither list.
    std::shared_ptr<CWindowRecord> self = UnlinkLocked(*window);
    window->parent = target;
    InsertInZOrderLocked(std::move(self), HWND_TOP);
    if (shown)
        InvalidateWholeLocked(*window);
    return previous;
}

BOOL IsChild(HWND parent, HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* ancestor = FindWindowLocked(parent);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!ancestor || !window)
        return FALSE;
    // Stops at the first window without WS_CHILD, so a popup is not a child of its owner or of
    // anything above. The test starts at the parent, so a window is not its own child.
    for (CWindowRecord* each = window; each->handle && (each->style & WS_CHILD);
         each = each->parent) {
        if (each->parent == ancestor)
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowVisible(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    // Visible means that the window and each ancestor below the root have WS_VISIBLE; a hidden
    // parent makes a child with the bit set answer FALSE. A bad handle skips the loop and fails at
    // the return.
    for (CWindowRecord* each = window; each && each->handle; each = each->parent) {
        if (!(each->style & WS_VISIBLE))
            return FALSE;
    }
    return window ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    // Unlike visibility, only the window's own bit is read; a disabled ancestor does not count.
    return window && !(window->style & WS_DISABLED);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowForOutputLocked(hwnd, rect);
    if (!window)
        return FALSE;
    // The parent's client origin is used because rect is relative to it; the window's own origin
    // would add its frame twice.
    const POINT origin = ClientOriginOnScreen(*window->parent);
    *rect = ScreenRectToCallerLocked(
        *window, {window->rect.left + origin.x, window->rect.top + origin.y,
                  window->rect.right + origin.x, window->rect.bottom + origin.y});
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowForOutputLocked(hwnd, rect);
    if (!window)
        return FALSE;
    const RECT client = ClientRectInParent(*window);
    const SIZE size =
        SizeToCallerLocked(*window, client.right - client.left, client.bottom - client.top);
    *rect = {0, 0, size.cx, size.cy};
    return TRUE;
}

namespace {
// A sign of 1 goes from client to screen and -1 goes back. With an origin of (100, 50), client (5,
// 5) becomes (105, 55) and returns to (5, 5).
BOOL MapPoint(HWND hwnd, POINT* point, int sign) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowForOutputLocked(hwnd, point);
    if (!window)
        return FALSE;
    // Through the client origin's position in the caller's space, so that a point mapped there
    // and back lands where it started.
    const POINT origin = ScreenPointToCallerLocked(*window, ClientOriginOnScreen(*window));
    point->x += sign * origin.x;
    point->y += sign * origin.y;
    return TRUE;
}
} // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) noexcept {
    return MapPoint(hwnd, point, 1);
}

BOOL ScreenToClient(HWND hwnd, POINT* point) noexcept {
    return MapPoint(hwnd, point, -1);
}

namespace {

// A moved, resized, restacked, shown or hidden window: what it uncovered and what it now covers
// are repainted (a top-level window's own store is remade at its new size).
void RepaintAfterPlacementLocked(CWindowRecord& window, const RECT& oldOuter, bool wasShown,
                                 UINT flags) {
    const bool shown = IsShownLocked(window);
    // A change of visibility takes over from the finer checks below. A hidden child also needs its
    // old outer area repainted in the parent, as it no longer covers it.
    if (wasShown != shown) {
        OnVisibilityChangedLocked(window, shown);
        if (!shown && !window.IsTopLevel())
            InvalidateParentAreaLocked(window, oldOuter);
        return;
    }
    if (!shown || (flags & SWP_NOREDRAW))
        return;
    const RECT& now = window.rect;
    const bool moved = now.left != oldOuter.left || now.top != oldOuter.top;
    const bool resized = now.right - now.left != oldOuter.right - oldOuter.left ||
                         now.bottom - now.top != oldOuter.bottom - oldOuter.top;
    // Judged by the flag and not by an actual change of order, so a call without SWP_NOZORDER
    // repaints a shown child even if it stays where it was.
    const bool restacked = !(flags & SWP_NOZORDER);
    if (window.IsTopLevel()) {
        // Moving or restacking alone repaints nothing for a top-level window; only a new size or a
        // frame change does.
        if (resized || (flags & SWP_FRAMECHANGED))
            InvalidateWholeLocked(window);
        return;
    }
    // Both rectangles are needed: the old one for what was uncovered, the new one for what is
    // covered now.
    if (moved || resized || restacked) {
        InvalidateParentAreaLocked(window, oldOuter);
        InvalidateParentAreaLocked(window, now);
        InvalidateWholeLocked(window);
    } else if (flags & SWP_FRAMECHANGED) {
        InvalidateWholeLocked(window);
    }
}

} // namespace

// Bounds each value on its own, so the later sums of position and size work on limited operands. A
// width of -3 becomes 0.
void Impl::SaturatePlacement(int& x, int& y, int& width, int& height) noexcept {
    x = std::clamp(x, -WINDOW_COORDINATE_LIMIT, WINDOW_COORDINATE_LIMIT);
    y = std::clamp(y, -WINDOW_COORDINATE_LIMIT, WINDOW_COORDINATE_LIMIT);
    width = std::clamp(width, 0, WINDOW_COORDINATE_LIMIT);
    height = std::clamp(height, 0, WINDOW_COORDINATE_LIMIT);
}

// Changes the record in one locked step, then tells the window. The order inside the step matters:
// old state is captured first, then rectangle, z-order and style are changed, and the repaint
// compares the two.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height,
                  UINT flags) noexcept {
    CDesktop& desktop = Desktop();
    RECT oldClient, newClient, reported;
    {
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return FALSE;
        oldClient = ClientRectInParent(*window);
        const RECT oldOuter = window->rect;
        const bool wasShown = IsShownLocked(*window);
        // Done on both sides of the conversion: before it to bound the caller's input, after it
        // because scaling can push a value past the limit again.
        SaturatePlacement(x, y, width, height);
        PlacementToPhysicalLocked(*window, !(flags & SWP_NOMOVE), x, y, width, height);
        SaturatePlacement(x, y, width, height);
        RECT& rect = window->rect;
        // Moving keeps the size, and sizing then starts from the moved corner. From {10, 10, 110,
        // 60}, a move to (20, 30) with size 200 by 80 gives {20, 30, 120, 80}, then {20, 30, 220,
        // 110}.
        if (!(flags & SWP_NOMOVE))
            rect = {x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        if (!(flags & SWP_NOSIZE))
            rect = {rect.left, rect.top, rect.left + std::max(width, 0),
                    rect.top + std::max(height, 0)};
        // A window placed after itself keeps its order, and so does one that is in no list, for
        // which UnlinkLocked returns null.
        if (!(flags & SWP_NOZORDER) && insertAfter != hwnd) {
            if (std::shared_ptr<CWindowRecord> self = UnlinkLocked(*window))
                InsertInZOrderLocked(std::move(self), insertAfter);
        }
        // Shown or hidden without WM_SHOWWINDOW, as on Win32.
        if (flags & SWP_SHOWWINDOW)
            window->style |= WS_VISIBLE;
        else if (flags & SWP_HIDEWINDOW)
            window->style &= ~WS_VISIBLE;
        newClient = ClientRectInParent(*window);
        RepaintAfterPlacementLocked(*window, oldOuter, wasShown, flags);
        reported = ClientRectToWindowSpaceLocked(*window, newClient);
    }
    // The mutex is free from here on, so a window procedure may call back into these functions.
    // Changes are detected in physical pixels, but the message carries the converted values; the
    // WORD casts keep the low 16 bits, so -8 travels as 0xFFF8.
    if (newClient.left != oldClient.left || newClient.top != oldClient.top)
        Send(hwnd, WM_MOVE, 0,
             MakeLParam(static_cast<WORD>(reported.left), static_cast<WORD>(reported.top)));
    const int newWidth = newClient.right - newClient.left;
    const int newHeight = newClient.bottom - newClient.top;
    // SWP_FRAMECHANGED forces WM_SIZE because the comparison can miss a style change: a caption
    // added earlier through SetWindowLongPtrW is already counted in oldClient, so both sizes come
    // out equal.
    if (newWidth != oldClient.right - oldClient.left ||
        newHeight != oldClient.bottom - oldClient.top || (flags & SWP_FRAMECHANGED))
        Send(hwnd, WM_SIZE, SIZE_RESTORED,
             MakeLParam(static_cast<WORD>(reported.right - reported.left),
                        static_cast<WORD>(reported.bottom - reported.top)));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) noexcept {
    // The null insertAfter has no effect, as SWP_NOZORDER skips the restacking.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// The window's style, or nothing (with the last error set) for a bad handle.
std::optional<DWORD> StyleOf(HWND hwnd) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    return window ? std::optional<DWORD>(window->style) : std::nullopt;
}

// Looks the handle up afresh and does nothing if it is gone, as a handler run by an earlier send
// may have destroyed the window.
void SetStyleBits(HWND hwnd, DWORD bits, bool on) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (CWindowRecord* window = FindWindowLocked(hwnd))
        window->style = on ? window->style | bits : window->style & ~bits;
}

void ChangeVisibility(HWND hwnd, bool shown) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (CWindowRecord* window = FindWindowLocked(hwnd)) {
        window->style = shown ? window->style | WS_VISIBLE : window->style & ~WS_VISIBLE;
        OnVisibilityChangedLocked(*window, shown);
    }
}

} // namespace

BOOL ShowWindow(HWND hwnd, int command) noexcept {
    // Only plain showing and hiding are supported; minimize, maximize and restore commands are
    // refused before the window is looked up.
    if (command != SW_HIDE && command != SW_SHOWNORMAL && command != SW_SHOWNOACTIVATE &&
        command != SW_SHOW && command != SW_SHOWNA) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Taken before any message goes out, so the result reports the visibility at the time of the
    // call, not success.
    const std::optional<DWORD> style = StyleOf(hwnd);
    if (!style)
        return FALSE;
    const bool show = command != SW_HIDE;
    const bool wasVisible = *style & WS_VISIBLE;
    if (show != wasVisible) {
        // The window hears of the change before its style bit is switched, so a handler still sees
        // the old state.
        Send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        ChangeVisibility(hwnd, show);
    }
    // Only a window that was hidden is activated: showing a visible one again keeps activation
    // where it is.
    if (show && !wasVisible)
        OnWindowShown(hwnd, command);
    else if (!show && wasVisible)
        OnWindowLeaving(hwnd, ELeaving::Hidden);
    return wasVisible;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) noexcept {
    const std::optional<DWORD> style = StyleOf(hwnd);
    if (!style)
        return FALSE;
    const bool wasDisabled = *style & WS_DISABLED;
    // Sent for each disabling call, even when the window is disabled already and nothing else will
    // happen.
    if (!enable)
        Send(hwnd, WM_CANCELMODE);
    // Already in the requested state: for a disabled window and enable FALSE, both sides are true,
    // and no WM_ENABLE is sent.
    if (wasDisabled == !enable)
        return wasDisabled;
    // The bit is set before activation is dealt with and before WM_ENABLE, so code run by either
    // sees the new state.
    SetStyleBits(hwnd, WS_DISABLED, !enable);
    if (!enable)
        OnWindowLeaving(hwnd, ELeaving::Disabled);
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF /*key*/, BYTE alpha, DWORD flags) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return FALSE;
    // The style has to be set before the alpha; taking it off again in WriteLongLocked drops the
    // stored value.
    if (!(window->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without LWA_ALPHA the call succeeds and keeps the previous alpha.
    if (flags & LWA_ALPHA)
        window->layeredAlpha = alpha;
    return TRUE;
}

} // namespace Tovik::Platform::Win
