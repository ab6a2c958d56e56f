#pragma once

#include "core/Dirty.h"
#include "core/EventProvider.h"
#include "layout/LayoutCellInterfaces.h"
#include "layout/LayoutOptions.h"

namespace Tovik::Layout {

// The base of every layout cell: size within limits, fixed sides, placement, parent link,
// display, scaling, offset, deferred layout and the change events. A new cell has its layout
// disabled and dirty, so that building a tree lays nothing out; the owner enables the root's
// layout (with apply) once the tree is complete.
//
// The changed event (also the size-changed event) is notified on size changes and layout
// invalidation, the layout event on position changes; while events are suspended both stay
// silent and resuming notifies each at most once.
//
// Ownership: the parent link is not owned. A cell destroyed while it still has a parent leaves
// that parent first, so the parent never keeps a dangling child. GUI thread only.
class CLayoutCell : public virtual ILayoutCell {
public:
    // One child of a group: the child (never owned unless owned is set), the group's own copy of
    // its options.
    struct CLayoutElement {
        CLayoutElement(ILayoutCell* child, const CLayoutOptions& childOptions, bool isOwned)
            : cell(child)
            , options(childOptions)
            , owned(isOwned) {}

        ILayoutCell* cell;
        CLayoutOptions options;
        bool owned;
    };

    CLayoutCell();
    ~CLayoutCell() override;

    CLayoutCell(const CLayoutCell&) = delete;
    CLayoutCell& operator=(const CLayoutCell&) = delete;

    // Marks the layout dirty and lays out from the parent (or, for a root, in place).
    virtual void InvalidateLayout();
    // Places the cell again at its stored point (when layout is enabled).
    virtual void InvalidatePlacement();

    // IConst2DSize, I2DSize
    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEvent() override { return m_changedEvent; }
    // Fixed sides keep their value; the result is clamped to the maximum, then the minimum.
    void SetSize(const Core::C2DSize& size) override;

    // ILayoutCell
    void UpdatePosition() override;
    void SetPosition(const Geometry::Point<double>& origin) override;
    void UpdateVisibility() override {}
    ILayoutCell* GetParentCell() const override;
    void SetParentCell(IGroupLayoutCell* parent, ILayoutOptions* options) override;
    void DetachFromParent() override;
    void SetDisplay(bool display) override;
    bool IsDisplayed() const override { return m_display; }
    bool IsDisplayedInTree() const override;
    void SetScaling(double scaling) override;
    double GetScaling() const override { return m_scaling; }
    double GetEffectiveScaling() const override;
    void SetLayoutEnabled(bool enable, bool apply) override;
    bool IsLayoutEnabled() const override { return m_layoutEnabled; }
    void RequestLayout() override;
    bool SetEventsEnabled(bool enabled) override;
    void BeginLayoutChange() override;
    void EndLayoutChange() override;
    Core::C2DPoint GetPosition() const override { return m_position; }
    Core::IEventProvider& GetLayoutEvent() override { return m_layoutEvent; }
    void SetPreferredSize(const Core::C2DSize& size) override;
    void SetHeight(int height) override;
    void SetWidth(int width) override;
    void SetMaxSize(const Core::C2DSize& size) override;
    Core::C2DSize GetMaxSize() const override { return m_maxSize; }
    void SetMinSize(const Core::C2DSize& size) override;
    Core::C2DSize GetMinSize() const override { return m_minSize; }
    Core::C2DPoint GetOffset() const override { return m_offset; }
    void SetOffset(const Core::C2DPoint& offset) override;

protected:
    // Records where the cell was placed: optionally marks the placement done, and notifies the
    // layout event when the position changed.
    void SetPlacedPosition(const Core::C2DPoint& position, bool clearPlacement);
    void SetPlacementPoint(const Geometry::Point<double>& point) { m_placementPoint = point; }
    const Geometry::Point<double>& GetPlacementPoint() const { return m_placementPoint; }
    ILayoutOptions* GetLayoutOptions() const { return m_options; }

    bool IsWidthFixed() const { return m_widthFixed; }
    bool IsHeightFixed() const { return m_heightFixed; }
    bool IsLayoutDirty() const { return m_layoutDirty.IsDirty(); }
    // Marks the size for recomputation without a request: for a cell that is computing it.
    void MarkLayoutDirty() { m_layoutDirty.SetDirty(); }
    void ClearLayoutDirty() { m_layoutDirty.ClearDirty(); }

private:
    // What enabling layout runs: a waiting layout, else a waiting placement.
    void ApplyPendingLayout();
    // SetWidth and SetHeight on one side.
    void SetFixedSide(bool& fixed, int& side, int value, int maximum, int minimum);
    int ClampWidth(int width) const;
    int ClampHeight(int height) const;

    Core::CDirty m_layoutDirty;
    Core::CDirty m_placementDirty;
    Core::C2DPoint m_offset;
    Geometry::Point<double> m_placementPoint;
    Core::C2DPoint m_position;
    Core::C2DSize m_size;
    Core::C2DPoint m_positionSnapshot;
    Core::C2DSize m_sizeSnapshot;
    Core::CEventProvider m_changedEvent;
    Core::CEventProvider m_layoutEvent;
    bool m_eventsEnabled = true;
    bool m_layoutEnabled = false;
    bool m_savedLayoutEnabled = false;
    int m_changeCounter = 0;
    bool m_display = true;
    bool m_displayChanged = false;
    bool m_scalingChanged = false;
    double m_scaling = 1.0;
    IGroupLayoutCell* m_parent = nullptr;
    ILayoutOptions* m_options = nullptr;
    bool m_widthFixed = false;
    bool m_heightFixed = false;
    bool m_relayoutRequested = false;
    Core::C2DSize m_maxSize{-1, -1};
    Core::C2DSize m_minSize{-1, -1};
};

// A size times a scaling, each side rounded half away from zero.
Core::C2DSize ScaleCellSize(const Core::C2DSize& size, double scaling);
// The cell's size times its own scaling; (0, 0) for no cell.
Core::C2DSize GetScaledCellSize(const ILayoutCell* cell);
// Sets the cell's size from a scaled size: divided by the cell's scaling and rounded, or (0, 0)
// when that scaling is not positive.
void SetCellSizeUnscaled(ILayoutCell* cell, const Core::C2DSize& scaledSize);

} // namespace Tovik::Layout
