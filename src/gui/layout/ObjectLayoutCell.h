#pragma once

#include "core/Command.h"
#include "layout/GroupLayoutCell.h"

#include <memory>

namespace Tovik::GUI {

class IObject;

// What the widget layout cell and the light-widget layout cell share: a group cell that places
// one widget (a native one or a light one) and lays its own children out inside it. When the
// layout places the cell, the widget is moved to the cell's origin plus its offset, sized to the
// cell's size times the effective scaling (negative sides as 0) and shown while the cell is
// displayed in the tree and the widget is wanted visible. The widget's own size changes come
// back: by default its size becomes the cell's requested size on each side whose keep flag is
// clear; with follow widget size, it fixes the cell's size. Size changes that the cell itself
// makes are not fed back.
//
// Ownership: the widget is borrowed and must outlive the cell, or the cell's layout must be
// disabled first (the cell listens to the widget's size while its layout is enabled). GUI
// thread only.
class CObjectLayoutCell : public Layout::CGroupLayoutCell {
public:
    ~CObjectLayoutCell() override;

    // Whether the widget is wanted visible; it is shown only while the cell is also displayed.
    virtual void SetWidgetVisible(bool visible);
    virtual bool IsWidgetVisible() const { return m_widgetVisible; }

    // The widget may be resized from outside and its size then fixes the cell's.
    void SetFollowWidgetSize(bool follow) { m_followWidgetSize = follow; }
    bool IsFollowingWidgetSize() const { return m_followWidgetSize; }
    // A side whose flag is set keeps the requested size the cell was given instead of taking
    // the widget's.
    void SetKeepRequestedSize(bool keepWidth, bool keepHeight);

    // ILayoutCell
    void UpdateLayout() override;
    void UpdateVisibility() override;
    void Place(const Geometry::Point<double>& origin, const Core::C2DPoint& position) override;
    // The widget's size is listened to exactly while the layout is enabled.
    void SetLayoutEnabled(bool enable, bool apply) override;

protected:
    // The requested size is the widget's at construction; automatic width and height are off.
    CObjectLayoutCell(IObject& widget, const Core::C2DSize& requestedSize, int hMargin, int vMargin,
                      int spacing, int layoutType);

    virtual bool MovesWidget() const { return true; }
    // Where the coordinates the cell is placed in start, in the widget's parent: the cell's
    // position is added to it when the widget is moved.
    virtual Core::C2DPoint GetPlacementOrigin() const { return {0, 0}; }
    virtual bool ManagesVisibility() const { return true; }
    // Runs after UpdateLayout computed a new size from the content and the requested size.
    virtual void OnSizeComputed() {}
    // Runs after a size change of the widget became the cell's requested size.
    virtual void OnRequestedSizeFollowed() {}

    // The cell's size (negative sides as 0) times the effective scaling: the widget's size.
    Core::C2DSize GetScaledWidgetSize() const;
    // Sets the widget's size, when it differs, without feeding it back.
    void ResizeWidget(const Core::C2DSize& size);
    // The widget's size divided by the effective scaling; (0, 0) when that is not positive.
    Core::C2DSize GetUnscaledWidgetSize() const;

private:
    void OnWidgetSizeChanged();
    void ListenToWidgetSize(bool listen);

    IObject* m_widget;
    bool m_followWidgetSize = false;
    std::unique_ptr<Core::TCommand<CObjectLayoutCell>> m_sizeListener;
    bool m_keepRequestedWidth = false;
    bool m_keepRequestedHeight = false;
    bool m_widgetVisible;
    bool m_resizingWidget = false;
};

} // namespace Tovik::GUI
