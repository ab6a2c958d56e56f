#pragma once

#include "graphics/drawing/IntegerGeometry.h"

// Screen positions of widgets, native or light, for pop-ups placed at a widget (logical pixels).
// GUI thread.
namespace Tovik::GUI {

class IWidgetBase;

// The point, in the widget's own coordinates, in screen coordinates through the widget's host;
// left unchanged for a widget without host.
void WidgetPointToScreen(const IWidgetBase& widget, Core::C2DPoint& point);
// The widget's top-left corner on the screen.
Core::C2DPoint GetWidgetScreenPosition(const IWidgetBase& widget);

} // namespace Tovik::GUI
