#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

// Window z-order and geometry in the framework's conventions: sizes and positions cross this
// layer in logical pixels; screen positions are read and written with the calling thread
// DPI-unaware; windows are moved and sized without activation, without owner z-order and, for
// moves, without redraw (the framework redraws itself). A null window does nothing or answers
// the neutral value. Calls belong on the window's thread.
namespace Tovik::GUI {

// Sizes reach the window system inside 0..kMaxWindowCoordinate, so that no frame computation
// overflows; positions that come from documents (skin windows) inside -kMaxWindowCoordinate..
// kMaxWindowCoordinate, the range a window message's 16-bit coordinates carry.
inline constexpr int kMaxWindowCoordinate = 32767;

// The calling thread DPI-unaware for one scope, restored also when an exception passes.
class CDpiUnawareScope {
public:
    CDpiUnawareScope();
    ~CDpiUnawareScope();
    CDpiUnawareScope(const CDpiUnawareScope&) = delete;
    CDpiUnawareScope& operator=(const CDpiUnawareScope&) = delete;

private:
    void* m_previous;
};

// The calling thread in a window's own DPI awareness for one scope (its messages' space), restored
// also when an exception passes; nothing changes without the DPI table or a window.
class CWindowDpiAwarenessScope {
public:
    explicit CWindowDpiAwarenessScope(Platform::Win::HWND window);
    ~CWindowDpiAwarenessScope();
    CWindowDpiAwarenessScope(const CWindowDpiAwarenessScope&) = delete;
    CWindowDpiAwarenessScope& operator=(const CWindowDpiAwarenessScope&) = delete;

private:
    void* m_previous;
};

// Z-order
void PlaceWindowAbove(Platform::Win::HWND window, Platform::Win::HWND other);
void PlaceWindowBelow(Platform::Win::HWND window, Platform::Win::HWND other);
void MoveWindowToTop(Platform::Win::HWND window);
void SendWindowToBack(Platform::Win::HWND window);
void MakeWindowTopMost(Platform::Win::HWND window);

// Sizes: physical outer size of a child, client size of a top-level window.
Core::C2DSize GetWindowSize(Platform::Win::HWND window);
Core::C2DSize GetWindowLogicalExtent(Platform::Win::HWND window);
Core::C2DSize GetWindowLogicalSize(Platform::Win::HWND window);
Core::C2DSize GetClientLogicalSize(Platform::Win::HWND window);
// Client origin relative to the outer corner and client size, logical.
Core::C2DRectangle GetClientRectLogical(Platform::Win::HWND window);
Core::C2DSize GetClientSizeFromSize(Platform::Win::HWND window, const Core::C2DSize& size);
Core::C2DRectangle GetClientRectFromSize(Platform::Win::HWND window, const Core::C2DSize& size);

// Positions
Core::C2DPoint GetWindowTopLeft(Platform::Win::HWND window);
Core::C2DPoint GetWindowLogicalPosition(Platform::Win::HWND window);
Core::C2DPoint GetWindowOffsetInParent(Platform::Win::HWND window);
void MoveChildWindowTo(Platform::Win::HWND window, const Core::C2DPoint& logical);
void MoveChildWindowBy(Platform::Win::HWND window, const Core::C2DPoint& logicalOffset);
void MoveWindowBy(Platform::Win::HWND window, const Core::C2DPoint& logicalOffset);
void SetWindowScreenPosition(Platform::Win::HWND window, const Core::C2DPoint& position);
void SetWindowLogicalSize(Platform::Win::HWND window, const Core::C2DSize& logical);
// A child's outer size, a top-level window's client size.
void SetWindowPhysicalSize(Platform::Win::HWND window, const Core::C2DSize& size);
void SetWindowSizeNoFrame(Platform::Win::HWND window, const Core::C2DSize& logical);
void ScreenToClientUnaware(Platform::Win::HWND window, Core::C2DPoint& point);
void ClientToScreenUnaware(Platform::Win::HWND window, Core::C2DPoint& point);
Core::C2DPoint GetMouseScreenPosition();
// The rectangle's top-left corner moved so that it stays inside the virtual screen, its corner
// visible when it is larger.
Core::C2DPoint ConstrainToScreen(const Core::C2DRectangle& rect);
// Whether the window takes the mouse at the logical client point: its WM_NCHITTEST answer is not
// HTTRANSPARENT.
bool HitTestWindow(Platform::Win::HWND window, const Core::C2DPoint& logical);
// The window's WM_NCHITTEST answer at the logical client point; HTNOWHERE without window.
Platform::Win::LRESULT GetHitTestCode(Platform::Win::HWND window, const Core::C2DPoint& logical);

} // namespace Tovik::GUI
