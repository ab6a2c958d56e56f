/*
 * Measures, moves, sizes and restacks native windows, converting between the logical pixels
 * callers use and the physical ones the system works in. Two coordinate conventions run side by
 * side: sizes and child positions are converted with a window's scale, while GetWindowTopLeft and
 * SetWindowScreenPosition use screen coordinates inside a CDpiUnawareScope. Values from one must
 * not be mixed with the other. Getters and setters pair up on whether the frame counts:
 * GetWindowSize with SetWindowPhysicalSize, GetWindowLogicalSize with SetWindowSizeNoFrame.
 */
#include "gui/windows/WindowGeometry.h"

#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <algorithm>
#include <cstdint>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

constexpr Win::UINT kZOrderFlags = 0x213; // no owner z-order, no activation, no move, no size
constexpr Win::UINT kMoveFlags =
    0x21D; // no size, no z-order, no redraw, no activation, no owner z-order
constexpr Win::UINT kSizeFlags = 0x216; // no move, no z-order, no activation, no owner z-order

void SetZOrder(Win::HWND window, Win::HWND insertAfter) {
    if (window != nullptr)
        Win::SetWindowPos(window, insertAfter, 0, 0, 0, 0, kZOrderFlags);
}

Core::C2DSize Extent(const Win::RECT& rect) {
    return {rect.right - rect.left, rect.bottom - rect.top};
}

Win::RECT WindowRect(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    return rect;
}

Win::RECT ClientRect(Win::HWND window) {
    Win::RECT rect{};
    Win::GetClientRect(window, &rect);
    return rect;
}

// The frame around the client area within a widget's size. A top-level window's widget is sized
// as its client area (GetWindowSize): no frame lies inside it.
Win::RECT EmptyFrame(Win::HWND window) {
    Win::RECT frame{};
    // Growing an empty rectangle leaves just the frame: a 2-pixel border gives {-2, -2, 2, 2}. At
    // 96 DPI a logical pixel equals a physical one, so the result can be combined with logical
    // sizes.
    if (IsChildWindow(window))
        AdjustWindowRectForDpi(window, frame, 96);
    return frame;
}

} // namespace

// The value -1 is the system's DPI-unaware context. The swap returns the context it replaced, so
// nested scopes must end in reverse order, as locals do.
CDpiUnawareScope::CDpiUnawareScope()
    : m_previous(SwapThreadDpiAwarenessContext(reinterpret_cast<void*>(-1))) {}

CDpiUnawareScope::~CDpiUnawareScope() {
    SwapThreadDpiAwarenessContext(m_previous);
}

CWindowDpiAwarenessScope::CWindowDpiAwarenessScope(Win::HWND window)
    : m_previous(SetThreadDpiAwarenessFromWindow(window)) {}

CWindowDpiAwarenessScope::~CWindowDpiAwarenessScope() {
    SwapThreadDpiAwarenessContext(m_previous);
}

// The system inserts a window behind the given one, so landing above other means going behind its
// predecessor. When other is already frontmost, that predecessor is null, which equals HWND_TOP
// and puts the window at the top.
void PlaceWindowAbove(Win::HWND window, Win::HWND other) {
    SetZOrder(window, Win::GetWindow(other, Win::GW_HWNDPREV));
}
void PlaceWindowBelow(Win::HWND window, Win::HWND other) {
    SetZOrder(window, other);
}
void MoveWindowToTop(Win::HWND window) {
    SetZOrder(window, Win::HWND_TOP);
}
void SendWindowToBack(Win::HWND window) {
    SetZOrder(window, Win::HWND_BOTTOM);
}
void MakeWindowTopMost(Win::HWND window) {
    SetZOrder(window, Win::HWND_TOPMOST);
}

Core::C2DSize GetWindowSize(Win::HWND window) {
    if (window == nullptr)
        return {};
    return Extent(IsChildWindow(window) ? WindowRect(window) : ClientRect(window));
}

// Differs from GetWindowLogicalSize for a top-level window, where this one leaves the frame out.
Core::C2DSize GetWindowLogicalExtent(Win::HWND window) {
    return window != nullptr ? PhysicalToLogical(window, GetWindowSize(window)) : Core::C2DSize{};
}

Core::C2DSize GetWindowLogicalSize(Win::HWND window) {
    return window != nullptr ? PhysicalToLogical(window, Extent(WindowRect(window)))
                             : Core::C2DSize{};
}

Core::C2DSize GetClientLogicalSize(Win::HWND window) {
    return window != nullptr ? PhysicalToLogical(window, Extent(ClientRect(window)))
                             : Core::C2DSize{};
}

Core::C2DRectangle GetClientRectLogical(Win::HWND window) {
    if (window == nullptr)
        return {};
    Win::POINT origin{0, 0};
    // The client origin on the screen minus the outer corner is the left and top frame thickness:
    // 108 - 100 gives 8 physical pixels, converted afterwards.
    Win::ClientToScreen(window, &origin);
    const Win::RECT outer = WindowRect(window);
    const Core::C2DPoint offset =
        PhysicalToLogical(window, Core::C2DPoint{origin.x - outer.left, origin.y - outer.top});
    const Core::C2DSize size = GetClientLogicalSize(window);
    return {offset.x, offset.y, size.width, size.height};
}

Core::C2DSize GetClientSizeFromSize(Win::HWND window, const Core::C2DSize& size) {
    const Win::RECT frame = EmptyFrame(window);
    return {size.width - (frame.right - frame.left), size.height - (frame.bottom - frame.top)};
}

// A child's frame of {-2, -2, 2, 2} turns a size of 100 x 50 into the rectangle {2, 2, 96, 46}; a
// top-level window has no frame here and gets {0, 0, 100, 50}.
Core::C2DRectangle GetClientRectFromSize(Win::HWND window, const Core::C2DSize& size) {
    const Win::RECT frame = EmptyFrame(window);
    const Core::C2DSize client = GetClientSizeFromSize(window, size);
    return {-frame.left, -frame.top, client.width, client.height};
}

Core::C2DPoint GetWindowTopLeft(Win::HWND window) {
    if (window == nullptr)
        return {};
    CDpiUnawareScope unaware;
    const Win::RECT rect = WindowRect(window);
    return {rect.left, rect.top};
}

Core::C2DPoint GetWindowLogicalPosition(Win::HWND window) {
    if (window == nullptr || !IsChildWindow(window))
        return {};
    const Win::RECT rect = WindowRect(window);
    Win::POINT corner{rect.left, rect.top};
    Win::HWND parent = Win::GetParent(window);
    if (parent == nullptr)
        return PhysicalToLogical(window, Core::C2DPoint{corner.x, corner.y});
    // A child is positioned in its parent's client area, so the corner is moved into that space
    // before the parent's scale is applied.
    Win::ScreenToClient(parent, &corner);
    return PhysicalToLogical(parent, Core::C2DPoint{corner.x, corner.y});
}

// Measured between the two outer corners, so the parent's frame is included, unlike in
// GetWindowLogicalPosition. Both corners come from DPI-unaware reads and can be subtracted
// directly.
Core::C2DPoint GetWindowOffsetInParent(Win::HWND window) {
    if (window == nullptr || !IsChildWindow(window))
        return {};
    Win::HWND parent = Win::GetParent(window);
    if (parent == nullptr)
        return {};
    const Core::C2DPoint own = GetWindowTopLeft(window);
    const Core::C2DPoint of = GetWindowTopLeft(parent);
    return {own.x - of.x, own.y - of.y};
}

void MoveChildWindowTo(Win::HWND window, const Core::C2DPoint& logical) {
    if (window == nullptr || !IsChildWindow(window))
        return;
    const Core::C2DPoint physical = LogicalToPhysical(window, logical);
    Win::SetWindowPos(window, nullptr, physical.x, physical.y, 0, 0, kMoveFlags);
}

void MoveChildWindowBy(Win::HWND window, const Core::C2DPoint& logicalOffset) {
    if (window == nullptr || !IsChildWindow(window))
        return;
    const Core::C2DPoint offset = LogicalToPhysical(window, logicalOffset);
    if (offset.x == 0 && offset.y == 0)
        return;
    // Position and offset are converted separately and added as physical pixels: at a scale of
    // 1.5, position 10 and offset 4 give 15 + 6 = 21.
    const Core::C2DPoint position = LogicalToPhysical(window, GetWindowLogicalPosition(window));
    Win::SetWindowPos(window, nullptr, position.x + offset.x, position.y + offset.y, 0, 0,
                      kMoveFlags);
}

void MoveWindowBy(Win::HWND window, const Core::C2DPoint& logicalOffset) {
    if (window == nullptr)
        return;
    const Core::C2DPoint offset = LogicalToPhysical(window, logicalOffset);
    if (offset.x == 0 && offset.y == 0)
        return;
    // WindowRect answers in screen coordinates, which SetWindowPos expects for a top-level window;
    // a child is placed relative to its parent and needs MoveChildWindowBy.
    const Win::RECT rect = WindowRect(window);
    Win::SetWindowPos(window, nullptr, rect.left + offset.x, rect.top + offset.y, 0, 0, kMoveFlags);
}

void SetWindowScreenPosition(Win::HWND window, const Core::C2DPoint& position) {
    if (window == nullptr)
        return;
    CDpiUnawareScope unaware;
    Win::SetWindowPos(window, nullptr, position.x, position.y, 0, 0, kMoveFlags);
}

void SetWindowLogicalSize(Win::HWND window, const Core::C2DSize& logical) {
    if (window != nullptr)
        SetWindowPhysicalSize(window, LogicalToPhysical(window, logical));
}

void SetWindowPhysicalSize(Win::HWND window, const Core::C2DSize& size) {
    if (window == nullptr)
        return;
    // Clamped before the frame is added: -5 becomes 0 and 40000 becomes 32767. A top-level window
    // then gets its frame on top, at its own DPI, so that the requested size ends up as its client
    // area.
    Win::RECT outer{0, 0, std::clamp(size.width, 0, kMaxWindowCoordinate),
                    std::clamp(size.height, 0, kMaxWindowCoordinate)};
    if (!IsChildWindow(window))
        AdjustWindowRectForDpi(window, outer, static_cast<int>(GetWindowDpi(window)));
    Win::SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                      kSizeFlags);
}

// The size is taken as the outer one, which makes this the counterpart of GetWindowLogicalSize.
void SetWindowSizeNoFrame(Win::HWND window, const Core::C2DSize& logical) {
    if (window == nullptr)
        return;
    const Core::C2DSize size = LogicalToPhysical(window, logical);
    Win::SetWindowPos(window, nullptr, 0, 0, size.width, size.height, kSizeFlags);
}

namespace {

void MapUnaware(Win::HWND window, Core::C2DPoint& point, Win::BOOL (*map)(Win::HWND, Win::POINT*)) {
    if (window == nullptr)
        return;
    CDpiUnawareScope unaware;
    Win::POINT p{point.x, point.y};
    map(window, &p);
    point = {p.x, p.y};
}

} // namespace

void ScreenToClientUnaware(Win::HWND window, Core::C2DPoint& point) {
    MapUnaware(window, point, [](Win::HWND w, Win::POINT* p) { return Win::ScreenToClient(w, p); });
}

void ClientToScreenUnaware(Win::HWND window, Core::C2DPoint& point) {
    MapUnaware(window, point, [](Win::HWND w, Win::POINT* p) { return Win::ClientToScreen(w, p); });
}

Core::C2DPoint GetMouseScreenPosition() {
    CDpiUnawareScope unaware;
    Win::POINT p{};
    Win::GetCursorPos(&p);
    return {p.x, p.y};
}

Core::C2DPoint ConstrainToScreen(const Core::C2DRectangle& rect) {
    CDpiUnawareScope unaware;
    const int vx = GetDpiAwareSystemMetrics(Win::SM_XVIRTUALSCREEN);
    const int vy = GetDpiAwareSystemMetrics(Win::SM_YVIRTUALSCREEN);
    const int vw = GetDpiAwareSystemMetrics(Win::SM_CXVIRTUALSCREEN);
    const int vh = GetDpiAwareSystemMetrics(Win::SM_CYVIRTUALSCREEN);
    // Negative or huge extents count as empty or screen-wide, so the sums cannot overflow.
    Core::C2DPoint position{rect.x, rect.y};
    // With a screen from 0 to 1920, x 1800 and width 400 give min(1800, 1520) = 1520. A width of
    // 3000 counts as 1920, so x becomes 0. The screen's left edge is negative when a monitor
    // stands left of the primary one, hence vx rather than 0.
    position.x = std::min(position.x, vx + vw - std::clamp(rect.width, 0, vw));
    position.x = std::max(position.x, vx);
    position.y = std::min(position.y, vy + vh - std::clamp(rect.height, 0, vh));
    position.y = std::max(position.y, vy);
    return position;
}

bool HitTestWindow(Win::HWND window, const Core::C2DPoint& logical) {
    // The null check matters: GetHitTestCode answers HTNOWHERE without a window, which would count
    // as a hit here.
    return window != nullptr && GetHitTestCode(window, logical) != Win::HTTRANSPARENT;
}

Win::LRESULT GetHitTestCode(Win::HWND window, const Core::C2DPoint& logical) {
    if (window == nullptr)
        return Win::HTNOWHERE;
    // WM_NCHITTEST carries a screen point in the window's own space: made there, and read there
    // by the window's procedure, whatever this thread's awareness.
    const CWindowDpiAwarenessScope own(window);
    const Core::C2DPoint physical = LogicalToPhysical(window, logical);
    Win::POINT screen{physical.x, physical.y};
    Win::ClientToScreen(window, &screen);
    // x goes in the low 16 bits, y in the next 16. The masks keep the sign bits of a negative x
    // out of y: x -5 and y 300 give 0x012CFFFB.
    const auto lParam =
        static_cast<Win::LPARAM>((static_cast<std::uint32_t>(screen.x) & 0xFFFF) |
                                 ((static_cast<std::uint32_t>(screen.y) & 0xFFFF) << 16));
    return Win::SendMessageW(window, Win::WM_NCHITTEST, 0, lParam);
}

} // namespace Tovik::GUI
