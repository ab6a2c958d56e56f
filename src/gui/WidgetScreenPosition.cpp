/*
 * Converts widget coordinates to screen coordinates by adding the widget's offset in its host,
 * then converting from the host's client area.
 */
#include "gui/WidgetScreenPosition.h"

#include "gui/WidgetInterfaces.h"
#include "gui/windows/WindowPlacement.h"

namespace Tovik::GUI {

void WidgetPointToScreen(const IWidgetBase& widget, Core::C2DPoint& point) {
    IWidget* host = widget.GetHostWidget();
    if (host == nullptr)
        return;
    const Core::C2DPoint offset = widget.GetPositionInHost();
    point.x += offset.x;
    point.y += offset.y;
    WidgetClientToScreen(*host, point);
}

Core::C2DPoint GetWidgetScreenPosition(const IWidgetBase& widget) {
    // Without a host the result stays (0, 0).
    Core::C2DPoint point{0, 0};
    WidgetPointToScreen(widget, point);
    return point;
}

} // namespace Tovik::GUI
