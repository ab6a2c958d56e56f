/*
 * Turns pointer moves over a widget into two parameter positions. The size is read from the
 * widget's graphics on each move, so the mapping follows a resize without being told. The mouse
 * control sits in front of the base class's target and passes a move on before it writes.
 */
#include "datamodel/guiwidgets/MouseCoordinatesPad.h"

#include "gui/input/Events.h"

namespace Tovik::DataModel::GUIWidgets {

CMouseCoordinatesMouseControl::CMouseCoordinatesMouseControl(GUI::IMouseTarget* next,
                                                             const Graphics::IConst2DSize& size,
                                                             Controls::IParamControl& x,
                                                             Controls::IParamControl& y)
    : CMouseTarget(next)
    , m_size(size)
    , m_x(x)
    , m_y(y) {}

void CMouseCoordinatesMouseControl::OnMouseMove(const GUI::IMouseEvent& event) {
    CMouseTarget::OnMouseMove(event);
    const Core::C2DSize size = GetSize();
    const Core::C2DPoint point = event.GetPosition();
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return;
    // Dividing by the width minus one lets the last column reach exactly 1: at width 101, column
    // 50 gives 0.5 and column 100 gives 1. A width of 1 would divide by zero.
    if (size.width > 1)
        m_x.SetPosition(double(point.x) / (size.width - 1));
    if (size.height > 1)
        m_y.SetPosition(double(size.height - point.y - 1) / (size.height - 1));
}

CGUIParamMouseCoordinates::CGUIParamMouseCoordinates(ICaptureParam* xParam, ICaptureParam* yParam)
    : m_x(xParam)
    , m_y(yParam)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), m_graphics, m_x, m_y) {
    ConnectGraphics();
}

CGUIParamMouseCoordinates::~CGUIParamMouseCoordinates() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
