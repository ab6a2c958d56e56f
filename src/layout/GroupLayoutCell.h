#pragma once

#include "core/EnumValues.h"
#include "core/runtime/Iterator.h"
#include "layout/BaseGroupLayoutCell.h"

#include <list>
#include <memory>

namespace Tovik::Layout {

// How a group lays its children out: side by side (a row), one under the other (a column), or
// on top of each other (a layer stack).
enum ELayoutType : int { kHorizontalLayout = 0, kVerticalLayout = 1, kStackLayout = 2 };

} // namespace Tovik::Layout

// The layout types a number may name (a model value written by a formula, a link or a script).
template <>
struct Tovik::Core::TEnumValues<Tovik::Layout::ELayoutType> {
    static constexpr Tovik::Layout::ELayoutType Values[] = {Tovik::Layout::kHorizontalLayout,
                                                            Tovik::Layout::kVerticalLayout,
                                                            Tovik::Layout::kStackLayout};
};

namespace Tovik::Layout {

// The general container of a layout tree: a row, a column or a layer stack with margins, a
// spacing between children that may stretch (spacing flex), per-child alignment, fixed
// positions, sizes as a fraction of the group, flexible children that share the spare (or
// missing) length with carried rounding, content alignment, a reversed order (flip) and a
// reflow mode that wraps a row or a column into several.
//
// Zero and negative sizes are normal results (too little room shrinks flexible children below
// zero); every computation stays defined for them.
//
// Ownership: the group owns the children added as owned and its copy of every child's options;
// removing or destroying the group unlinks every child from it. GUI thread only; layouts
// allocate (an iterator per walk, a temporary tree per reflowed placement).
class CGroupLayoutCell : public CBaseGroupLayoutCell {
public:
    CGroupLayoutCell(int width, int height, int hMargin, int vMargin, int spacing, int layoutType);
    CGroupLayoutCell(const Core::C2DSize& size, int hMargin, int vMargin, int spacing,
                     int layoutType);
    ~CGroupLayoutCell() override;

    // ILayoutCell
    void RemoveAllCells() override;
    void UpdateVisibility() override;
    void Place(const Geometry::Point<double>& origin, const Core::C2DPoint& position) override;
    // Both apply to every child first.
    void SetLayoutEnabled(bool enable, bool apply) override;
    bool SetEventsEnabled(bool enabled) override;

    // IGroupLayoutCell
    ILayoutOptions* AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned) override;
    // Unlinks the first element holding cell (deleting the child when owned and asked to) and
    // moves the insertion point to the end, found or not.
    void RemoveCell(ILayoutCell* cell, bool deleteIfOwned) override;
    void SetInsertionPoint(ILayoutCell* after) override;
    ILayoutCell* GetFirstCell() const override;
    // The child right before the insertion point; null when inserting at the beginning.
    ILayoutCell* GetInsertionPoint() const;
    // Whether later AddCell calls append; InsertAtEnd makes them append again.
    bool IsInsertingAtEnd() const { return m_insertionPoint == m_cells.end(); }
    void InsertAtEnd() { m_insertionPoint = m_cells.end(); }

    void ComputeContentSize(bool updateChildren) override;

    void SetLayoutType(int layoutType);
    int GetLayoutType() const { return m_layoutType; }
    void SetSpacing(int spacing);
    int GetSpacing() const { return m_spacing; }
    void SetSpacingFlex(double spacingFlex);
    // Wraps the flow into several columns (or rows) when it is longer than the group.
    void SetReflow(bool reflow);
    bool IsReflow() const { return m_reflow; }
    // Walks the children from last to first.
    void SetFlip(bool flip);

    // The children in layout order (reversed with flip); the caller owns the iterator, which
    // must not outlive a change of the children.
    std::unique_ptr<Containers::IIterator<CLayoutElement>> CreateCellsIterator();

private:
    class CAxis;

    template <typename T>
    void SetAndRelayout(T& stored, T value);
    void ComputeFlowContent(const CAxis& axis, bool update);
    void ComputeReflowContent(const CAxis& axis, bool update);
    void ComputeStackContent(bool update);
    // Sizes ratio children and returns the total flex.
    double ApplyRatios();
    void DistributeFlex(const CAxis& axis, double totalFlex);
    void DistributeStackFlex(double totalFlex);
    int CrossPosition(const CAxis& axis, const CLayoutElement& element,
                      const Core::C2DSize& extent) const;
    void PlaceChild(ILayoutCell* child, const Core::C2DPoint& position, double scale);
    void PlaceFlow(const CAxis& axis);
    void PlaceStack();
    void PlaceReflow(const CAxis& axis);

    std::list<CLayoutElement> m_cells;
    std::list<CLayoutElement>::iterator m_insertionPoint;
    int m_spacing;
    double m_spacingFlex = 0.0;
    double m_effectiveSpacing;
    int m_layoutType;
    bool m_reflow = false;
    bool m_flip = false;
};

} // namespace Tovik::Layout
