/*
 * Fits the shared widget cell to a native widget, whose frame takes up room and whose coordinates
 * may start at a light widget inside the host.
 */
#include "gui/layout/WidgetLayoutCell.h"

#include "gui/WidgetInterfaces.h"

namespace Tovik::GUI {

CWidgetLayoutCell::CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing,
                                     int layoutType)
    : CObjectLayoutCell(widget, widget.GetSize(), hMargin, vMargin, spacing, layoutType)
    , m_nativeWidget(&widget) {}

Core::C2DPoint CWidgetLayoutCell::GetPlacementOrigin() const {
    if (!m_placementParent)
        return {0, 0};
    return m_placementParent->GetPositionInHost();
}

void CWidgetLayoutCell::OnSizeComputed() {
    if (!IsAutoWidth() && !IsAutoHeight())
        return;
    const double scaling = GetEffectiveScaling();
    if (scaling <= 0.0)
        return;
    const Core::C2DSize outer = m_nativeWidget->GetSize();
    const Core::C2DRectangle client = m_nativeWidget->GetClientRect();
    const Core::C2DSize scaled = Layout::ScaleCellSize(GetSize(), scaling);
    Core::C2DSize withFrame = scaled;
    // The children need the client area, so the frame is added in widget pixels: with an outer
    // width of 110, a client width of 100 and content of 200, the widget gets 210.
    if (IsAutoWidth())
        withFrame.width += outer.width - client.width;
    if (IsAutoHeight())
        withFrame.height += outer.height - client.height;
    if (withFrame == scaled)
        return;
    SetSize({Core::RoundToPixel(withFrame.width / scaling),
             Core::RoundToPixel(withFrame.height / scaling)});
    // A dirty mark left by SetSize would make the next UpdateLayout compute everything again.
    ClearLayoutDirty();
}

} // namespace Tovik::GUI
