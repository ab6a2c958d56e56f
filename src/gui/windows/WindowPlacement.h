#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

// Placing windows and finding the windows above widgets, shared by dialogs, widgets and editors.
// GUI thread; the DPI-unaware switches apply to the calling thread only and are undone before
// returning.
namespace Tovik::GUI {

class IObject;
class IWidget;

// Centres the window over its parent window, or over the primary screen without one, kept
// inside the virtual screen; centres again when the move changed its size (another monitor's
// scale).
void CenterWindow(IObject& window);
void CenterWindowOnce(IObject& window);

void WidgetClientToScreen(const IWidget& widget, Core::C2DPoint& point);
void WidgetScreenToClient(const IWidget& widget, Core::C2DPoint& point);
// The first window without the child style from the widget's window upwards; null when the
// climb ends without one.
Platform::Win::HWND GetTopLevelWindowHandle(const IWidget& widget);
bool IsInActiveWindow(const IWidget& widget);
bool IsInActiveWindow(Platform::Win::HWND window);
// The handle names a live window that carries a framework widget.
bool IsFrameworkWidgetWindow(Platform::Win::HWND window);

} // namespace Tovik::GUI
