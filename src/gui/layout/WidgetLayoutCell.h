#pragma once

#include "gui/layout/ObjectLayoutCell.h"

namespace Tovik::GUI {

class IWidget;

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

protected:
    bool MovesWidget() const override { return m_moveWidget; }
    bool ManagesVisibility() const override { return m_manageVisibility; }
    void OnSizeComputed() override;

private:
    IWidget* m_nativeWidget;
    bool m_moveWidget = true;
    bool m_manageVisibility = true;
    void* m_loaderContext = nullptr;
};

} // namespace Tovik::GUI
