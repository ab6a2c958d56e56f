#pragma once

#include "gui/layout/ObjectLayoutCell.h"

namespace Tovik::GUI {

class ILightWidget;

// Puts a light widget into a layout tree: the widget is always moved, sized, shown and hidden
// when the layout places the cell, and its children are laid out inside it. A size the widget
// takes from outside that the cell's limits refuse is put back to the cell's size.
//
// Ownership: the light widget is borrowed (see CObjectLayoutCell). GUI thread only.
class CLightWidgetLayoutCell : public CObjectLayoutCell {
public:
    // The requested size is the size of the widget's content graphics.
    CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing,
                           int layoutType);

protected:
    void OnRequestedSizeFollowed() override;
};

} // namespace Tovik::GUI
