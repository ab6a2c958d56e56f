// The default window procedure.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Dpi.h"
#include "win/impl/Internal.h"
#include "win/impl/Paint.h"
#include "win/impl/Text.h"
#include "win/impl/Tree.h"

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

void StoreText(HWND hwnd, const char16_t* text) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    if (CWindowRecord* window = FindWindowLocked(hwnd))
        window->text = ViewOf(text);
}

// The point comes in the window's own space (its messages' space), so the window's rectangles
// are read in that space too.
LRESULT HitTest(HWND hwnd, LPARAM lParam) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return HTNOWHERE;
    // This scope must be in place before the conversions below, so that they give the window's own
    // coordinates and match the point.
    const CCoordinatesScope own(window->dpiContext);
    const POINT point{GetXLParam(lParam), GetYLParam(lParam)};
    const POINT parent = ClientOriginOnScreen(*window->parent);
    // window->rect is relative to the parent's client area, so the parent's client origin is added
    // first: left 10 in a parent whose client starts at 200 is 210 on screen.
    const RECT outer = ScreenRectToCallerLocked(
        *window, RECT{window->rect.left + parent.x, window->rect.top + parent.y,
                      window->rect.right + parent.x, window->rect.bottom + parent.y});
    const RECT inParent = ClientRectInParent(*window);
    const POINT origin = ScreenPointToCallerLocked(*window, ClientOriginOnScreen(*window));
    const SIZE client =
        SizeToCallerLocked(*window, inParent.right - inParent.left, inParent.bottom - inParent.top);
    auto inside = [&](const RECT& rect) {
        return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
               point.y < rect.bottom;
    };
    if (!inside(outer))
        return HTNOWHERE;
    if (inside(RECT{origin.x, origin.y, origin.x + client.cx, origin.y + client.cy}))
        return HTCLIENT;
    // The insets give the caption band: left is the bare border, top is border plus caption. With
    // left 4, top 27 and outer.top 100, rows 104 to 126 answer HTCAPTION and rows 100 to 103 fall
    // through to HTBORDER.
    const RECT frame = NonClientInsets(window->style, window->exStyle, false,
                                       static_cast<int>(WindowDpiLocked(*window)));
    // WS_CAPTION is made of two bits and both must be set: a plain WS_BORDER window has one of
    // them and no caption.
    if ((window->style & WS_CAPTION) == WS_CAPTION && point.y >= outer.top + frame.left &&
        point.y < outer.top + frame.top)
        return HTCAPTION;
    return HTBORDER;
}

// Null for a top-level window, although its record has a parent too (a root), so messages passed
// up from child to parent stop there.
HWND ParentOf(HWND hwnd) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    return window && (window->style & WS_CHILD) ? window->parent->handle : nullptr;
}

} // namespace

// No case holds the desktop mutex while it sends a message, since the receiving procedure may run
// any code; state is copied under the lock and used after it.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create)
            StoreText(hwnd, create->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        StoreText(hwnd, reinterpret_cast<const char16_t*>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return 0;
        // wParam is the buffer's size in characters. It is capped before the cast, as a count such
        // as 0xFFFFFFFF would turn into -1.
        return CopyToBuffer(window->text, reinterpret_cast<char16_t*>(lParam),
                            static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        return window ? static_cast<LRESULT>(window->text.size()) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // Closing runs in steps that each pass through the window's procedure, which can stop any of
    // them: Alt+F4 sends WM_SYSCOMMAND, that sends WM_CLOSE, and WM_CLOSE destroys the window.
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 counts as SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            bool noClose = false;
            {
                CDesktop& desktop = Desktop();
                std::lock_guard lock(desktop.mutex);
                CWindowRecord* window = FindWindowLocked(hwnd);
                // A window that is already gone counts as noClose, so nothing is sent to a dead
                // handle.
                noClose = !window || (window->windowClass->style & CS_NOCLOSE);
            }
            if (!noClose)
                Send(hwnd, WM_CLOSE);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4: bit 29 of lParam says Alt was down.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_NCHITTEST:
        return HitTest(hwnd, lParam);
    case WM_MOUSEACTIVATE: {
        const HWND parent = ParentOf(hwnd);
        if (parent) {
            // A nonzero answer from the parent wins. If the parent uses this default too, the
            // question climbs until a top-level window answers MA_ACTIVATE.
            if (const LRESULT answer = Send(parent, WM_MOUSEACTIVATE, wParam, lParam))
                return answer;
        }
        return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        if (LoWord(wParam) != WA_INACTIVE)
            SetFocus(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_SETCURSOR: {
        // A child asks its parent first; over the client area the class cursor is set.
        if (const HWND parent = ParentOf(hwnd)) {
            if (Send(parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        }
        if (static_cast<short>(LoWord(static_cast<WPARAM>(lParam))) != HTCLIENT)
            return FALSE;
        HCURSOR cursor = nullptr;
        {
            // The cursor is copied in a scope of its own because SetCursor takes the desktop mutex
            // itself.
            CDesktop& desktop = Desktop();
            std::lock_guard lock(desktop.mutex);
            if (CWindowRecord* window = FindWindowLocked(hwnd))
                cursor = window->windowClass->cursor;
        }
        if (cursor)
            SetCursor(cursor);
        return cursor ? TRUE : FALSE;
    }
    case WM_MOUSEWHEEL: {
        const HWND parent = ParentOf(hwnd);
        return parent ? Send(parent, message, wParam, lParam) : 0;
    }
    case WM_PAINT: {
        // Even with nothing drawn, the BeginPaint and EndPaint pair marks the area as painted;
        // without it WM_PAINT would keep coming.
        PAINTSTRUCT paint;
        if (BeginPaint(hwnd, &paint))
            EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_NCPAINT:
        PaintNonClient(hwnd); // the whole frame, whatever region wParam names
        return 0;
    case WM_PRINT:
        PrintDefault(hwnd, reinterpret_cast<HDC>(wParam), lParam);
        return 0;
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<LRESULT>(
            DefaultControlColours(reinterpret_cast<HDC>(wParam), COLOR_WINDOW));
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(
            DefaultControlColours(reinterpret_cast<HDC>(wParam), COLOR_BTNFACE));
    case WM_SETREDRAW: {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        if (CWindowRecord* window = FindWindowLocked(hwnd))
            window->redrawOff = !wParam;
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace Tovik::Platform::Win
