#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

// Logical pixels (1/96 inch) against the physical pixels of a window, the DPI state of the
// calling thread, window frames and system metrics for the right DPI.
//
// Without the per-monitor DPI functions (Tovik::System::GetDpiFunctions) or on a DPI-unaware
// thread, every DPI is 96, every scale factor 1.0 and every conversion the identity. Conversions
// round half away from zero. Stateless: any thread, though window calls belong on the window's.
namespace Tovik::GUI {

using DpiAwarenessContext = void*;

// The table exists and the thread's awareness is system (1) or per-monitor (2).
bool IsThreadDpiAware();
// DPI-aware but not per-monitor v2: such threads get no DPI notifications for child windows.
bool IsLegacyDpiAwareThread();
// Sets the thread's context and returns the previous one; 0 (nothing done) without the table or
// for a null context. Callers wanting DPI-unaware coordinates pass DPI_AWARENESS_CONTEXT_UNAWARE
// and restore the returned context.
DpiAwarenessContext SwapThreadDpiAwarenessContext(DpiAwarenessContext context);
// Gives the thread the window's context; returns the previous one, 0 without window or table.
DpiAwarenessContext SetThreadDpiAwarenessFromWindow(Platform::Win::HWND window);
void EnableNonClientDpiScalingIfAware(Platform::Win::HWND window);

// The DPI of a window: its own for a per-monitor-aware window, otherwise its top-level window's
// monitor's effective DPI; 96 without table, window or awareness.
unsigned GetWindowDpi(Platform::Win::HWND window);
// The window's DPI (as the system gives it for the window's awareness) / 96; 1.0 when unaware,
// and for a null or dead window.
double GetWindowScaleFactor(Platform::Win::HWND window);
// The scale factor, unless the window's actual width (height) differs from logical x scale by a
// quarter pixel or more: then actual / logical. Actual is the outer size of a child window and
// the client size of any other.
double GetWindowScaleFactorX(Platform::Win::HWND window, int logicalWidth);
double GetWindowScaleFactorY(Platform::Win::HWND window, int logicalHeight);

Core::C2DPoint LogicalToPhysical(Platform::Win::HWND window, const Core::C2DPoint& point);
Core::C2DSize LogicalToPhysical(Platform::Win::HWND window, const Core::C2DSize& size);
Core::C2DPoint PhysicalToLogical(Platform::Win::HWND window, const Core::C2DPoint& point);
Core::C2DSize PhysicalToLogical(Platform::Win::HWND window, const Core::C2DSize& size);
Core::C2DRectangle PhysicalToLogicalRect(Platform::Win::HWND window, const Core::C2DRectangle& r);
int LogicalToPhysicalValue(Platform::Win::HWND window, int value);

// Scales a rectangle to be redrawn outward: left and top round down, right and bottom up. The
// rectangle unchanged when both factors are 1 or either is not positive.
Core::C2DRectangle ScaleRectangle(const Core::C2DRectangle& rect, double fx, double fy);

// Grows a client rectangle by the window's frame for a DPI (0 or less: the window's own).
bool AdjustWindowRectForDpi(Platform::Win::HWND window, Platform::Win::RECT& rect, int dpi);
// A system metric in logical pixels of a DPI-aware thread; the screen size in logical pixels of
// the primary monitor.
int GetDpiAwareSystemMetrics(int index);
// Where the system places, in physical pixels, a window asked for at a logical screen position.
Core::C2DPoint GetActualWindowPosition(const Core::C2DPoint& logicalScreenPosition);

} // namespace Tovik::GUI
