#pragma once

#include "gui/layout/ObjectLayoutCell.h"

namespace Tovik::GUI {

class IWidget;
class IWidgetBase;

// Puts a native widget into a layout tree: the widget is moved, sized, shown and hidden when the
// layout places the cell (each of moving and showing can be switched off), and its children are
// laid out inside the widget's client area: on automatic sides the cell adds the widget's frame
// (its size minus its client size) to the size its children need.
//
// Ownership: the widget is borrowed (see CObjectLayoutCell). GUI thread only.
class CWidgetLayoutCell : public CObjectLayoutCell {
public:
    CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing, int layoutType);

    // Whether Place moves the widget.
    void SetMoveWidget(bool move) { m_moveWidget = move; }
    // Whether the layout shows and hides the widget.
    void SetManageVisibility(bool manage) { m_manageVisibility = manage; }
    // Kept for the skin loader; the cell never uses it.
    void SetLoaderContext(void* context) { m_loaderContext = context; }
    void* GetLoaderContext() const { return m_loaderContext; }
    // A native widget laid out among the children of a light widget: the layout places it in
    // that light widget's coordinates, so it is moved to the light widget's position in their
    // common host plus its place (null: the layout's coordinates are the widget's parent's).
    void SetPlacementParent(const IWidgetBase* lightParent) { m_placementParent = lightParent; }

protected:
    bool MovesWidget() const override { return m_moveWidget; }
    bool ManagesVisibility() const override { return m_manageVisibility; }
    void OnSizeComputed() override;
    Core::C2DPoint GetPlacementOrigin() const override;

private:
    IWidget* m_nativeWidget;
    bool m_moveWidget = true;
    bool m_manageVisibility = true;
    void* m_loaderContext = nullptr;
    const IWidgetBase* m_placementParent = nullptr;
};

} // namespace Tovik::GUI
