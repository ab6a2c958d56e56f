/*
 * Arranges child cells as a row, a column or a stack, in two phases. ComputeContentSize measures
 * the displayed children; Place then applies size ratios, shares the spare room by flex and gives
 * each child its position. CAxis lets one body of code serve rows and columns, and
 * CreateCellsIterator applies the flip to measuring and placing alike. The children sit in a
 * std::list because their elements must not move while parent links and listeners point at the
 * options inside them. The spacing in use is state shared by the phases: an updating measure
 * resets it, flex may change it, and placement reads it.
 */
#include "layout/GroupLayoutCell.h"

#include "layout/GroupLayoutAxis.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tovik::Layout {

namespace {

using Element = CLayoutCell::CLayoutElement;
using ElementList = std::list<Element>;

// Walks the list forward, or backward when flipped.
class CCellsIterator : public Containers::IIterator<Element> {
public:
    // Holds a reference to the group's list, so it must not outlive the group. Both list iterators
    // are kept, but only the one for the chosen direction advances.
    CCellsIterator(ElementList& cells, bool reversed)
        : m_cells(cells)
        , m_reversed(reversed) {
        First();
    }

    bool IsEnd() const override {
        return m_reversed ? m_back == m_cells.rend() : m_forward == m_cells.end();
    }
    void GoToEnd() override {
        m_forward = m_cells.end();
        m_back = m_cells.rend();
    }
    void First() override {
        m_forward = m_cells.begin();
        m_back = m_cells.rbegin();
    }
    void Next() override {
        // Stepping past the end is a no-op, since incrementing an end iterator would be undefined.
        if (IsEnd())
            return;
        if (m_reversed)
            ++m_back;
        else
            ++m_forward;
    }
    Element* GetCurrent() override {
        if (IsEnd())
            return nullptr;
        return m_reversed ? &*m_back : &*m_forward;
    }

private:
    ElementList& m_cells;
    bool m_reversed;
    ElementList::iterator m_forward;
    ElementList::reverse_iterator m_back;
};

} // namespace

CGroupLayoutCell::CGroupLayoutCell(int width, int height, int hMargin, int vMargin, int spacing,
                                   int layoutType)
    : CGroupLayoutCell(Core::C2DSize(width, height), hMargin, vMargin, spacing, layoutType) {}

// The insertion point starts at the end, so new cells are appended. It is initialised from
// m_cells, which therefore has to be declared before it in the class.
CGroupLayoutCell::CGroupLayoutCell(const Core::C2DSize& size, int hMargin, int vMargin, int spacing,
                                   int layoutType)
    : CBaseGroupLayoutCell(hMargin, vMargin)
    , m_insertionPoint(m_cells.end())
    , m_spacing(spacing)
    , m_effectiveSpacing(spacing)
    , m_layoutType(layoutType) {
    // Still disabled: this only stores the requested size.
    SetCellSize(size);
}

// Owned children are deleted and borrowed ones lose their parent link while the options they point
// at still exist.
CGroupLayoutCell::~CGroupLayoutCell() {
    for (Element& element : m_cells)
        UnlinkChild(element);
}

std::unique_ptr<Containers::IIterator<Element>> CGroupLayoutCell::CreateCellsIterator() {
    return std::make_unique<CCellsIterator>(m_cells, m_flip);
}

ILayoutOptions* CGroupLayoutCell::AddCell(ILayoutCell* cell, const CLayoutOptions& options,
                                          bool owned) {
    if (!cell)
        return nullptr;
    // The new element goes in front of the insertion point, which does not move, so successive
    // calls keep their order: with A, B and the point after A, adding X and then Y gives A, X, Y,
    // B. The returned options are the group's own copy; editing them triggers a layout, and the
    // pointer dies with the element.
    Element& element = *m_cells.emplace(m_insertionPoint, cell, options, owned);
    LinkChild(element);
    return &element.options;
}

void CGroupLayoutCell::RemoveCell(ILayoutCell* cell, bool deleteIfOwned) {
    // The point may refer to the element about to be erased, so it goes back to the end, even when
    // the cell turns out not to be here.
    m_insertionPoint = m_cells.end();
    const auto found = std::find_if(m_cells.begin(), m_cells.end(),
                                    [cell](const Element& e) { return e.cell == cell; });
    if (found == m_cells.end())
        return;
    // Clearing the flag makes UnlinkChild leave the child alive, and the caller then has to take
    // care of it.
    found->owned = found->owned && deleteIfOwned;
    // Unlinking must precede the erase, which destroys the options that hold the listener.
    UnlinkChild(*found);
    m_cells.erase(found);
    RequestLayout();
}

void CGroupLayoutCell::RemoveAllCells() {
    ElementList cells;
    // The group is already empty while its children are torn down. The swap keeps the elements at
    // their addresses, so their links stay valid until each is unlinked.
    cells.swap(m_cells);
    // Iterators follow their elements through a swap, so the old point could now belong to the
    // local list.
    m_insertionPoint = m_cells.end();
    for (Element& element : cells) {
        // Borrowed children are emptied as well, not only those about to be deleted.
        if (element.cell)
            element.cell->RemoveAllCells();
        UnlinkChild(element);
    }
    RequestLayout();
}

// Null puts the point at the front, and a cell that is not in this group puts it at the end.
// Positions follow the list order, regardless of the flip.
void CGroupLayoutCell::SetInsertionPoint(ILayoutCell* after) {
    if (!after) {
        m_insertionPoint = m_cells.begin();
        return;
    }
    const auto found = std::find_if(m_cells.begin(), m_cells.end(),
                                    [after](const Element& e) { return e.cell == after; });
    m_insertionPoint = found == m_cells.end() ? found : std::next(found);
}

ILayoutCell* CGroupLayoutCell::GetInsertionPoint() const {
    // Null means the front, mirroring SetInsertionPoint. An empty list ends here too, so the step
    // back below always has an element to land on.
    if (m_insertionPoint == m_cells.begin())
        return nullptr;
    return std::prev(std::list<Element>::const_iterator(m_insertionPoint))->cell;
}

ILayoutCell* CGroupLayoutCell::GetFirstCell() const {
    return m_cells.empty() ? nullptr : m_cells.front().cell;
}

void CGroupLayoutCell::UpdateVisibility() {
    for (Element& element : m_cells)
        if (element.cell)
            element.cell->UpdateVisibility();
}

void CGroupLayoutCell::SetLayoutEnabled(bool enable, bool apply) {
    // The children only record the state; whether to apply it is left to the one call on this
    // cell, after the whole subtree has been switched.
    for (Element& element : m_cells)
        if (element.cell)
            element.cell->SetLayoutEnabled(enable, false);
    CBaseGroupLayoutCell::SetLayoutEnabled(enable, apply);
}

// Returns the answer for this cell alone. The children's earlier states are dropped, so enabling
// later turns every child on.
bool CGroupLayoutCell::SetEventsEnabled(bool enabled) {
    for (Element& element : m_cells)
        if (element.cell)
            element.cell->SetEventsEnabled(enabled);
    return CBaseGroupLayoutCell::SetEventsEnabled(enabled);
}

// The base class has the same helper, but it is private there.
template <typename T>
void CGroupLayoutCell::SetAndRelayout(T& stored, T value) {
    if (value == stored)
        return;
    stored = value;
    RequestLayout();
}

void CGroupLayoutCell::SetLayoutType(int layoutType) {
    SetAndRelayout(m_layoutType, layoutType);
}

void CGroupLayoutCell::SetSpacing(int spacing) {
    SetAndRelayout(m_spacing, spacing);
}

void CGroupLayoutCell::SetSpacingFlex(double spacingFlex) {
    SetAndRelayout(m_spacingFlex, spacingFlex);
}

void CGroupLayoutCell::SetReflow(bool reflow) {
    SetAndRelayout(m_reflow, reflow);
}

void CGroupLayoutCell::SetFlip(bool flip) {
    SetAndRelayout(m_flip, flip);
}

// Content size

void CGroupLayoutCell::ComputeContentSize(bool updateChildren) {
    // Only an updating pass goes back to the requested spacing. The passes run from placement must
    // keep the value DistributeFlex has set.
    if (updateChildren)
        m_effectiveSpacing = m_spacing;
    switch (m_layoutType) {
    case kHorizontalLayout:
    case kVerticalLayout: {
        const CAxis axis(m_layoutType == kVerticalLayout);
        if (m_reflow)
            ComputeReflowContent(axis, updateChildren);
        else
            ComputeFlowContent(axis, updateChildren);
        break;
    }
    case kStackLayout:
        ComputeStackContent(updateChildren);
        break;
    // Any other layout type leaves the content size as it was.
    default:
        break;
    }
}

void CGroupLayoutCell::ComputeFlowContent(const CAxis& axis, bool update) {
    // Sums in 64 bits: cells sized by code may give lengths near the integer limits.
    const std::int64_t flowMargin = axis.FlowMargin(*this);
    const std::int64_t crossMargin = axis.CrossMargin(*this);
    std::int64_t length = flowMargin;
    std::int64_t breadth = 0;
    bool any = false;
    int lastStep = 0;
    Core::CPixelCarry carry;
    const auto it = CreateCellsIterator();
    ForEachDisplayedChild(
        *it, *this, update, [&](const Element& element, const Core::C2DSize& extent) {
            const CLayoutOptions& options = element.options;
            // A set position is measured from the cell's outer edge, so it replaces the running
            // length, margin included, and later children continue from there.
            length = (axis.IsFlowPositionSet(options) ? axis.FlowPosition(options) : length) +
                     axis.Length(extent);
            lastStep = carry.Step(m_effectiveSpacing);
            length += lastStep;
            const std::int64_t need =
                axis.IsCrossPositionSet(options)
                    ? std::int64_t{axis.CrossPosition(options)} + axis.Breadth(extent) + crossMargin
                    : axis.Breadth(extent) + 2 * crossMargin;
            // The first child's need replaces the initial 0 instead of competing with it.
            breadth = any ? std::max(breadth, need) : need;
            any = true;
        });
    // Each child added a gap after itself; the last gap is taken off and the closing margin added.
    // With margins of 10, spacing 5 and children of 30 and 40, the length runs 10, 45, 90 and ends
    // at 95. With no displayed child it is the two margins, and the breadth stays 0.
    length += flowMargin - lastStep;
    SetContentSize(axis.MakeSize(Saturated(length), Saturated(breadth)));
}

// Children overlap, so each side is the largest single need and not a sum. With a margin of 10, a
// child 50 wide needs 70, or 85 when its position is set to 25.
void CGroupLayoutCell::ComputeStackContent(bool update) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool any = false;
    const std::int64_t hMargin = GetHMargin();
    const std::int64_t vMargin = GetVMargin();
    const auto it = CreateCellsIterator();
    ForEachDisplayedChild(
        *it, *this, update, [&](const Element& element, const Core::C2DSize& extent) {
            const CLayoutOptions& options = element.options;
            const std::int64_t needWidth = options.IsHPositionSet()
                                               ? hMargin + options.GetHPosition() + extent.width
                                               : extent.width + 2 * hMargin;
            const std::int64_t needHeight = options.IsVPositionSet()
                                                ? vMargin + options.GetVPosition() + extent.height
                                                : extent.height + 2 * vMargin;
            width = any ? std::max(width, needWidth) : needWidth;
            height = any ? std::max(height, needHeight) : needHeight;
            any = true;
        });
    SetContentSize({Saturated(width), Saturated(height)});
}

// Placement

void CGroupLayoutCell::Place(const Geometry::Point<double>& origin,
                             const Core::C2DPoint& position) {
    // The call still goes down to the children so that nested cells are hidden too. This cell's
    // stored placement point and position are left untouched.
    if (!IsDisplayedInTree()) {
        for (Element& element : m_cells)
            if (element.cell)
                element.cell->Place({0.0, 0.0}, {0, 0});
        return;
    }
    SetPlacementPoint(origin);
    SetPlacedPosition(position, true);

    // Lives until the function returns, so it covers the resizing below as well as the placement.
    CSuspendedCellEvents suspended;
    suspended.Reserve(m_cells.size());
    for (Element& element : m_cells)
        suspended.Suspend(element.cell);

    // Ratios come first, because flex shares out only what the ratio-sized children leave over.
    const double totalFlex = ApplyRatios();
    const bool flowLayout = m_layoutType == kHorizontalLayout || m_layoutType == kVerticalLayout;
    const CAxis axis(m_layoutType == kVerticalLayout);
    // The distribution divides by the total, so zero must not get through. Reflow takes no part in
    // flex.
    if (totalFlex != 0.0 && !m_reflow) {
        if (flowLayout)
            DistributeFlex(axis, totalFlex);
        else if (m_layoutType == kStackLayout)
            DistributeStackFlex(totalFlex);
    }
    if (flowLayout) {
        if (m_reflow)
            PlaceReflow(axis);
        else
            PlaceFlow(axis);
    } else if (m_layoutType == kStackLayout) {
        PlaceStack();
    }
}

// Sizes the children that have a ratio and returns the total flex. Along a row or column the
// children compete for the same room, so flexes add up; in a stack each child has the whole box,
// so the largest counts. The spacing's flex is the starting value in both cases.
double CGroupLayoutCell::ApplyRatios() {
    const Core::C2DSize size = GetSize();
    const bool stack = m_layoutType == kStackLayout;
    double totalFlex = m_spacingFlex;
    bool recompute = false;
    const auto it = CreateCellsIterator();
    ForEachChild(*it, [&](const Element& element) {
        const Core::C2DSize extent = GetChildContribution(element, false);
        Core::C2DSize sized = extent;
        const bool displayed = element.cell->IsDisplayed();
        const double flex = element.options.GetFlex();
        if (displayed)
            totalFlex = stack ? std::max(totalFlex, flex) : totalFlex + flex;
        const double widthRatio = element.options.GetWidthRatio();
        if (widthRatio >= 0.0) {
            // A ratio applies to the inner box: a group 200 wide with margins of 10 and a ratio of
            // 0.5 gives (200 - 20) * 0.5 = 90.
            sized.width = Core::TruncateToPixel((size.width - 2.0 * GetHMargin()) * widthRatio);
            // Measuring counted this side with the child's minimum only, so the content size is
            // stale even when the child already has the right size.
            recompute = recompute || m_layoutType == kHorizontalLayout || stack;
        }
        const double heightRatio = element.options.GetHeightRatio();
        if (heightRatio >= 0.0) {
            sized.height = Core::TruncateToPixel((size.height - 2.0 * GetVMargin()) * heightRatio);
            recompute = recompute || m_layoutType == kVerticalLayout || stack;
        }
        if (sized != extent) {
            // The size is in the group's coordinates, with the child's own scaling included,
            // unlike the size the child itself stores.
            SetCellSizeUnscaled(element.cell, sized);
            recompute = recompute || displayed;
        }
    });
    if (recompute)
        ComputeContentSize(false);
    return totalFlex;
}

// Hands the spare length to the children in proportion to their flex. With a size of 300, a
// content of 220 and flexes of 1 and 3, the unit is 80 / 4 = 20 and the children grow by 20 and
// 60.
void CGroupLayoutCell::DistributeFlex(const CAxis& axis, double totalFlex) {
    const std::int64_t spare = std::int64_t{axis.Length(GetSize())} - axis.Length(GetContentSize());
    if (spare == 0)
        return;
    // Negative when the content is too long: flexible children then shrink. Flexes of both
    // signs may nearly cancel, making the unit huge: lengths are summed in 64 bits and saturated.
    const double unit = static_cast<double>(spare) / totalFlex;
    Core::CPixelCarry carry;
    int displayed = 0;
    bool changed = false;
    const auto it = CreateCellsIterator();
    ForEachChild(*it, [&](const Element& element) {
        if (!element.cell->IsDisplayed())
            return;
        // Children without flex count too, since the gaps lie between all displayed ones.
        ++displayed;
        const double flex = element.options.GetFlex();
        if (flex == 0.0)
            return;
        const Core::C2DSize extent = GetChildContribution(element, false);
        Core::C2DSize sized = extent;
        axis.Length(sized) = Saturated(std::int64_t{axis.Length(sized)} + carry.Step(unit * flex));
        if (sized != extent) {
            SetCellSizeUnscaled(element.cell, sized);
            changed = true;
        }
    });
    // A single child has no gap to widen, and the test also keeps the divisor above zero. With a
    // spacing flex of 1, no flexible children, 60 to spare and four children, each gap gains 60 /
    // 3 = 20.
    if (displayed - 1 > 0 && m_spacingFlex != 0.0) {
        // The gaps take the spacing's share plus what the children's rounding left over. Rows
        // and columns alike grow the spacing in use, which the content just measured includes:
        // placing again without a new layout then never shrinks the gaps back.
        m_effectiveSpacing +=
            (m_spacingFlex * unit + carry.GetRemainder()) / static_cast<double>(displayed - 1);
        // PlaceFlow compares the content with the cell size to align it, so the content must
        // reflect the new gaps.
        ComputeContentSize(false);
    } else if (changed) {
        ComputeContentSize(false);
    }
}

void CGroupLayoutCell::DistributeStackFlex(double totalFlex) {
    const Core::C2DSize size = GetSize();
    const std::int64_t innerWidth = std::int64_t{size.width} - 2 * std::int64_t{GetHMargin()};
    const std::int64_t innerHeight = std::int64_t{size.height} - 2 * std::int64_t{GetVMargin()};
    // The share of one length, summed in 64 bits and saturated (flexes may be of both signs).
    const auto flexed = [totalFlex](int length, std::int64_t inner, double flex) {
        // The result moves from the current length towards the inner box by flex / totalFlex. With
        // an inner width of 180, a length of 100, a flex of 1 and a total of 2, the share is 40
        // and the child becomes 140; a flex equal to the total fills the box.
        const double share = static_cast<double>(inner - length) * flex / totalFlex;
        return Saturated(std::int64_t{length} + Core::RoundToPixel(share));
    };
    bool changed = false;
    const auto it = CreateCellsIterator();
    ForEachChild(*it, [&](const Element& element) {
        const double flex = element.options.GetFlex();
        if (!element.cell->IsDisplayed() || flex == 0.0)
            return;
        const Core::C2DSize extent = GetChildContribution(element, false);
        const Core::C2DSize sized{flexed(extent.width, innerWidth, flex),
                                  flexed(extent.height, innerHeight, flex)};
        if (sized != extent) {
            SetCellSizeUnscaled(element.cell, sized);
            changed = true;
        }
    });
    if (changed)
        ComputeContentSize(false);
}

// The result is relative to the inner box, because GetChildPlacementPoint adds the margin back.
// That is why a set position, measured from the outer edge, loses the margin here.
int CGroupLayoutCell::CrossPosition(const CAxis& axis, const Element& element,
                                    const Core::C2DSize& extent) const {
    const std::int64_t crossMargin = axis.CrossMargin(*this);
    if (axis.IsCrossPositionSet(element.options))
        return Saturated(axis.CrossPosition(element.options) - crossMargin);
    // The room is taken from the full breadth, margins included. For a group of 200, a child of 50
    // and margins of 10 it is 150: centred gives 65 and right gives 130, which land at 75 and 140
    // from the outer edge.
    const std::int64_t room = std::int64_t{axis.Breadth(GetSize())} - axis.Breadth(extent);
    // Rows pass vertical alignments through the same cases, so the values of centre and far edge
    // must be the same in both directions.
    switch (axis.CrossAlign(element.options)) {
    case Core::Align::kHCenter:
        return Saturated(room / 2 - crossMargin);
    case Core::Align::kRight:
        return Saturated(room - 2 * crossMargin);
    default:
        return 0;
    }
}

void CGroupLayoutCell::PlaceChild(ILayoutCell* child, const Core::C2DPoint& position,
                                  double scale) {
    child->Place(GetChildPlacementPoint(GetPlacementPoint(), position, scale), position);
}

void CGroupLayoutCell::PlaceFlow(const CAxis& axis) {
    const std::int64_t flowMargin = axis.FlowMargin(*this);
    const std::int64_t room = std::int64_t{axis.Length(GetSize())} - axis.Length(GetContentSize());
    std::int64_t along = 0;
    // With a column 300 tall and a content of 200, centring starts the first child at 50. Content
    // longer than the cell makes the room negative and moves the start before the inner edge.
    if (room != 0) {
        const int align = axis.FlowInternalAlign(*this);
        if (align == Core::Align::kHCenter)
            along += room / 2;
        else if (align == Core::Align::kRight)
            along += room;
    }
    const double scale = GetEffectiveScaling();
    Core::CPixelCarry carry;
    const auto it = CreateCellsIterator();
    ForEachPlacedChild(*it, *this, [&](const Element& element, const Core::C2DSize& extent) {
        // Later children follow on from a positioned one, as they do when the content is measured.
        if (axis.IsFlowPositionSet(element.options))
            along = axis.FlowPosition(element.options) - flowMargin;
        PlaceChild(element.cell,
                   axis.MakePoint(Saturated(along), CrossPosition(axis, element, extent)), scale);
        // The carry is stepped once per displayed child, in the same order as in
        // ComputeFlowContent, so that the gaps come out exactly as measured.
        along += std::int64_t{axis.Length(extent)} + carry.Step(m_effectiveSpacing);
    });
}

void CGroupLayoutCell::PlaceStack() {
    const double scale = GetEffectiveScaling();
    // The names refer to the flow, while the cross position is what is used: the column axis
    // yields x and the row axis yields y.
    const CAxis rows(false);
    const CAxis columns(true);
    const auto it = CreateCellsIterator();
    ForEachChild(*it, [&](const Element& element) {
        const Core::C2DSize extent = GetChildContribution(element, false);
        PlaceChild(element.cell,
                   {CrossPosition(columns, element, extent), CrossPosition(rows, element, extent)},
                   scale);
    });
}

} // namespace Tovik::Layout
