// What the default window procedure draws: the class background, the flat non-client frame and
// the WM_PRINT walk over a window and its children.
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Dpi.h"
#include "win/impl/Paint.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Tovik::Platform::Win::Impl {

namespace {

// The parts of a window's non-client area in window coordinates (0, 0 at the outer top-left).
struct SFrameLayout {
    RECT outer{};
    RECT client{};
    int frame = 0;        // the border, 1 px outline included
    int clientEdge = 0;   // the sunken edge around the client and scroll bars
    int caption = 0;      // height of the caption bar below the top border
    int vScroll = 0;      // width of the vertical scroll bar area
    int hScroll = 0;      // height of the horizontal scroll bar area
    std::u16string title; // drawn in the caption bar
};

// Copies what the drawing needs under one lock, so that PaintDefaultFrame and PrintDefault can
// draw without it. Empty for a handle that names no window.
std::optional<SFrameLayout> FrameLayoutOf(HWND hwnd) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return std::nullopt;
    const int dpi = static_cast<int>(WindowDpiLocked(*window));
    const DWORD style = window->style;
    const DWORD exStyle = window->exStyle;
    // Each part's size is the difference between insets that do and do not count it. With
    // plain.left 3, plain.top 26, edged.left and edged.right 5 and scrolled.right 22, the frame is
    // 3, the caption 23, the client edge 2 and the vertical bar 17.
    const RECT plain = NonClientInsets(style, exStyle & ~WS_EX_CLIENTEDGE, false, dpi);
    const RECT edged = NonClientInsets(style, exStyle, false, dpi);
    const RECT scrolled = NonClientInsets(style, exStyle, true, dpi);
    SFrameLayout layout;
    layout.outer =
        RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    const RECT client = ClientRectInParent(*window);
    layout.client = RECT{client.left - window->rect.left, client.top - window->rect.top,
                         client.right - window->rect.left, client.bottom - window->rect.top};
    layout.frame = plain.left;
    layout.clientEdge = edged.left - plain.left;
    layout.caption = plain.top - plain.left;
    layout.vScroll = scrolled.right - edged.right;
    layout.hScroll = scrolled.bottom - edged.bottom;
    if (layout.caption > 0)
        layout.title = window->text;
    return layout;
}

// Fills the band of the given thickness just inside rect.
void FillRing(HDC hdc, const RECT& rect, int thickness, HBRUSH brush) {
    // A border of 1 px is all outline: PaintDefaultFrame then passes 0 for the second ring and
    // nothing is drawn.
    if (thickness <= 0)
        return;
    // The side bands run between the top and bottom ones, so no pixel is filled twice: for a 100 x
    // 50 rectangle at the origin and thickness 3 they cover rows 3 to 46.
    const RECT bands[] = {
        {rect.left, rect.top, rect.right, rect.top + thickness},
        {rect.left, rect.bottom - thickness, rect.right, rect.bottom},
        {rect.left, rect.top + thickness, rect.left + thickness, rect.bottom - thickness},
        {rect.right - thickness, rect.top + thickness, rect.right, rect.bottom - thickness},
    };
    for (const RECT& band : bands)
        FillRect(hdc, &band, brush);
}

RECT Deflate(const RECT& rect, int by) {
    return RECT{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

} // namespace

bool EraseBackground(HWND hwnd, HDC hdc) {
    HBRUSH background = nullptr;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        const CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window || !window->windowClass)
            return false;
        background = window->windowClass->background;
    }
    if (!background)
        return false;
    // Filling the clip's bounding box covers everything the DC can draw on; the clip itself still
    // cuts the fill to shape.
    RECT box;
    if (GetClipBox(hdc, &box) == RGN_ERROR)
        return false;
    return FillRect(hdc, &box, background) != 0;
}

// Expects the DC's origin at the window's outer top-left corner, as every rectangle of the layout
// counts from there.
void PaintDefaultFrame(HWND hwnd, HDC hdc) {
    const std::optional<SFrameLayout> layout = FrameLayoutOf(hwnd);
    if (!layout)
        return;
    if (layout->frame > 0) {
        FillRing(hdc, layout->outer, 1, GetSysColorBrush(COLOR_WINDOWFRAME));
        FillRing(hdc, Deflate(layout->outer, 1), layout->frame - 1,
                 GetSysColorBrush(COLOR_BTNFACE));
    }
    const RECT inside = Deflate(layout->outer, layout->frame);
    if (layout->caption > 0) {
        RECT bar{inside.left, inside.top, inside.right, inside.top + layout->caption};
        FillRect(hdc, &bar, GetSysColorBrush(COLOR_BTNFACE));
        // The title in the GUI font, left-aligned after a small margin; the caller's DC state
        // is left as it was.
        const int saved = SaveDC(hdc);
        SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        SetBkMode(hdc, TRANSPARENT);
        // Moved only after the bar is filled, so the margin gets the bar's colour too.
        bar.left += 4;
        // DT_NOPREFIX shows an ampersand in the title as it is instead of underlining the next
        // letter.
        DrawTextW(hdc, layout->title.c_str(), static_cast<int>(layout->title.size()), &bar,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        RestoreDC(hdc, saved);
    }
    const RECT& client = layout->client;
    if (layout->vScroll > 0) {
        const RECT bar{client.right, client.top, client.right + layout->vScroll, client.bottom};
        FillRect(hdc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
    }
    if (layout->hScroll > 0) {
        const RECT bar{client.left, client.bottom, client.right, client.bottom + layout->hScroll};
        FillRect(hdc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
    }
    // Neither bar reaches the square where they meet. With the client ending at (205, 130) and
    // both bars 17 wide, it spans (205, 130) to (222, 147).
    if (layout->vScroll > 0 && layout->hScroll > 0) {
        const RECT corner{client.right, client.bottom, client.right + layout->vScroll,
                          client.bottom + layout->hScroll};
        FillRect(hdc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (layout->clientEdge > 0) {
        // The ring goes around client and bars together; filled inward by its own thickness, it
        // stops right at their edges.
        const RECT edge{client.left - layout->clientEdge, client.top - layout->clientEdge,
                        client.right + layout->vScroll + layout->clientEdge,
                        client.bottom + layout->hScroll + layout->clientEdge};
        FillRing(hdc, edge, layout->clientEdge, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

// Draws in layers: frame, background, client, then children, as the flags ask. Each listed child
// gets WM_PRINT in turn, and one that leaves it to the default procedure lands here again, so the
// walk goes down the tree.
void PrintDefault(HWND hwnd, HDC hdc, LPARAM flags) {
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd))
        return;
    const std::optional<SFrameLayout> layout = FrameLayoutOf(hwnd);
    if (!layout)
        return;
    std::vector<std::pair<HWND, RECT>> children; // bottom first, outer rectangles in the client
    {
        // Handles and rectangles are copied because the messages sent below run window procedures,
        // which may change the child list. Walking it backwards puts the topmost child last, over
        // its siblings.
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        if (const CWindowRecord* window = FindWindowLocked(hwnd)) {
            for (auto child = window->children.rbegin(); child != window->children.rend();
                 ++child) {
                if (((*child)->style & WS_VISIBLE) && !(*child)->destroying)
                    children.emplace_back((*child)->handle, (*child)->rect);
            }
        }
    }
    // Drawn before the origin moves, since the frame needs window coordinates.
    if (flags & PRF_NONCLIENT)
        PaintDefaultFrame(hwnd, hdc);
    // The client area is drawn at its place in the window, clipped to it.
    const int saved = SaveDC(hdc);
    const RECT& client = layout->client;
    OffsetViewportOrgEx(hdc, client.left, client.top, nullptr);
    // Given in the shifted coordinates, where the client's corner is (0, 0), so the offset must
    // come first.
    IntersectClipRect(hdc, 0, 0, client.right - client.left, client.bottom - client.top);
    const auto dc = reinterpret_cast<WPARAM>(hdc);
    if (flags & PRF_ERASEBKGND)
        Send(hwnd, WM_ERASEBKGND, dc);
    if (flags & PRF_CLIENT)
        Send(hwnd, WM_PRINTCLIENT, dc, flags);
    if (flags & PRF_CHILDREN) {
        for (const auto& [child, rect] : children) {
            // Each child starts again from the client's origin. Without this save and its restore
            // the offsets would add up: children at 10 and 50 would be drawn at 10 and 60.
            const int level = SaveDC(hdc);
            OffsetViewportOrgEx(hdc, rect.left, rect.top, nullptr);
            IntersectClipRect(hdc, 0, 0, rect.right - rect.left, rect.bottom - rect.top);
            Send(child, WM_PRINT, dc, flags);
            RestoreDC(hdc, level);
        }
    }
    RestoreDC(hdc, saved);
}

} // namespace Tovik::Platform::Win::Impl
