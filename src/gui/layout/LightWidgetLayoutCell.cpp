/*
 * Lays out a light widget as a cell that starts from the widget's current graphics size.
 */
#include "gui/layout/LightWidgetLayoutCell.h"

#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

namespace Tovik::GUI {

// The widget's graphics must already exist, because their size is read here.
CLightWidgetLayoutCell::CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin,
                                               int spacing, int layoutType)
    : CObjectLayoutCell(widget, widget.GetGraphics().GetSize(), hMargin, vMargin, spacing,
                        layoutType) {}

void CLightWidgetLayoutCell::OnRequestedSizeFollowed() {
    ResizeWidget(GetScaledWidgetSize());
}

} // namespace Tovik::GUI
