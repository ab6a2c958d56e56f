#pragma once

#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/Point.h"
#include "graphics/drawing/SizeInterfaces.h"

namespace Tovik::Layout {

class CLayoutOptions;
class ILayoutOptions;
class IGroupLayoutCell;

// One cell of a layout tree: a rectangle that sizes itself from its content or from explicit
// sizes within its limits, and is placed by its parent. A layout pass runs UpdateLayout
// bottom-up and Place top-down. Positions are integers relative to the parent's inner box;
// origins are scaled absolute points in doubles.
//
// Ownership: a cell never owns its parent; groups own the children handed to them as owned.
// Threads: the GUI thread only; nothing here locks, and layouts allocate.
class ILayoutCell : public virtual Graphics::I2DSize {
public:
    // Group cells remove (and delete the owned of) their children.
    virtual void RemoveAllCells() = 0;
    // Lays the cell out again at its stored placement point.
    virtual void UpdatePosition() = 0;
    // Sizes the cell, then places it at origin: how a tree's root is laid out.
    virtual void SetPosition(const Geometry::Point<double>& origin) = 0;
    // Computes the size when the layout is dirty.
    virtual void UpdateLayout() = 0;
    // Passes the displayed state on to children and widgets.
    virtual void UpdateVisibility() = 0;
    virtual void Place(const Geometry::Point<double>& origin, const Core::C2DPoint& position) = 0;
    virtual ILayoutCell* GetParentCell() const = 0;
    // Only stores both links; the group calls it when it takes the cell.
    virtual void SetParentCell(IGroupLayoutCell* parent, ILayoutOptions* options) = 0;
    virtual void DetachFromParent() = 0;
    virtual void SetDisplay(bool display) = 0;
    virtual bool IsDisplayed() const = 0;
    // The own display flag and every ancestor's.
    virtual bool IsDisplayedInTree() const = 0;
    // A negative or not finite scaling is refused (the cell keeps its own); 0 collapses it.
    virtual void SetScaling(double scaling) = 0;
    virtual double GetScaling() const = 0;
    // The own scaling times the ancestors'.
    virtual double GetEffectiveScaling() const = 0;
    // While disabled, requests only mark the layout dirty; enabling with apply runs what waits.
    virtual void SetLayoutEnabled(bool enable, bool apply) = 0;
    virtual bool IsLayoutEnabled() const = 0;
    virtual void RequestLayout() = 0;
    // Suspends or resumes the change and layout events; resuming notifies once what changed
    // meanwhile. Returns the previous state.
    virtual bool SetEventsEnabled(bool enabled) = 0;
    // Nestable: requests inside only mark; the outermost end runs one layout.
    virtual void BeginLayoutChange() = 0;
    virtual void EndLayoutChange() = 0;
    virtual Core::C2DPoint GetPosition() const = 0;
    // Notified when the position changes.
    virtual Core::IEventProvider& GetLayoutEvent() = 0;
    // Fixes both sides (later SetSize calls keep them) and sets them within the limits.
    virtual void SetPreferredSize(const Core::C2DSize& size) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetWidth(int width) = 0;
    // A negative side means no limit on it; the minimum wins over the maximum.
    virtual void SetMaxSize(const Core::C2DSize& size) = 0;
    virtual Core::C2DSize GetMaxSize() const = 0;
    virtual void SetMinSize(const Core::C2DSize& size) = 0;
    virtual Core::C2DSize GetMinSize() const = 0;
    virtual Core::C2DPoint GetOffset() const = 0;
    // Moves the cell's content (not the slot its parent gives it).
    virtual void SetOffset(const Core::C2DPoint& offset) = 0;

    ~ILayoutCell() override = default;
};

// A cell that holds children: margins, requested size, automatic sizing and the alignment of
// its content inside it.
class IGroupLayoutCell : public virtual ILayoutCell {
public:
    // Stores a copy of options beside the cell and returns that copy's interface, through which
    // the child's options are changed later (changing the value passed in has no effect). A null
    // cell returns null. An owned cell is deleted by the group.
    virtual ILayoutOptions* AddCell(ILayoutCell* cell, const CLayoutOptions& options,
                                    bool owned) = 0;
    virtual void RemoveCell(ILayoutCell* cell, bool deleteIfOwned) = 0;
    // Later AddCell calls insert right after this child; null inserts at the beginning.
    virtual void SetInsertionPoint(ILayoutCell* after) = 0;
    // The first child in list order, or null.
    virtual ILayoutCell* GetFirstCell() const = 0;
    virtual void SetAutoWidth(bool autoWidth) = 0;
    virtual void SetAutoHeight(bool autoHeight) = 0;
    // The size used on each side that is not automatic.
    virtual void SetCellSize(const Core::C2DSize& size) = 0;
    virtual void SetCellWidth(int width) = 0;
    virtual void SetCellHeight(int height) = 0;
    // Where the content goes when the cell is larger than it: 0 left/top, 1 centre, 2
    // right/bottom.
    virtual void SetInternalAlign(int hAlign, int vAlign) = 0;
    virtual void SetHAlign(int align) = 0;
    virtual int GetHAlign() const = 0;
    virtual void SetVAlign(int align) = 0;
    virtual int GetVAlign() const = 0;
    virtual void SetHMargin(int margin) = 0;
    virtual int GetHMargin() const = 0;
    virtual void SetVMargin(int margin) = 0;
    virtual int GetVMargin() const = 0;

    ~IGroupLayoutCell() override = default;
};

} // namespace Tovik::Layout
