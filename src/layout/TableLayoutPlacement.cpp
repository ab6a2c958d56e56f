// The table's content size and placement: column widths, row heights, ratios and flex.

#include "layout/TableLayoutCell.h"

#include <algorithm>
#include <cstddef>

namespace Tovik::Layout {

namespace {

using Element = CLayoutCell::CLayoutElement;

// Calls visit(element, column) for each displayed cell of the row: hidden cells take no column.
template <typename Visit>
void ForEachDisplayedCell(std::list<Element>& cells, Visit&& visit) {
    std::size_t column = 0;
    for (Element& element : cells) {
        if (!element.cell->IsDisplayed())
            continue;
        // With the second of three cells hidden, the third is visited as column 1.
        visit(element, column);
        ++column;
    }
}

// Sums are taken in 64 bits; a content beyond the int range saturates.
int SaturatedPixels(long long value) {
    // A double holds integers exactly up to 2^53, far beyond the int range, so the conversion
    // changes no value that fits.
    return Core::TruncateToPixel(static_cast<double>(value));
}

// Where a box of length extent goes in a slot of length room starting at start (the alignment
// values are the same on both axes: 1 centre, 2 right or bottom). Alignments outside the three
// known ones place it at the start.
int AlignInSlot(long long start, long long room, long long extent, int align) {
    switch (align) {
    case Core::Align::kHCenter:
        // A box of 30 in a slot of 100 starting at 0 goes to 35. A box longer than its slot gets a
        // negative remainder and sticks out on both sides.
        return SaturatedPixels(start + (room - extent) / 2);
    case Core::Align::kRight:
        return SaturatedPixels(start + room - extent);
    default:
        return SaturatedPixels(start);
    }
}

} // namespace

// Measures the displayed cells into column widths and row heights, then adds up the content size
// with spacings and margins. Place calls it with false after resizing cells, which keeps the
// heights already given to ratio rows.
void CTableLayoutCell::ComputeContentSize(bool updateChildren) {
    if (m_columnCount == 0)
        return;
    // Widths restart from 0 so that a column can shrink; heights are only resized when the row
    // count differs, since a ratio row's height must survive a repeated measurement.
    m_columnWidths.assign(static_cast<std::size_t>(m_columnCount), 0);
    if (m_rowHeights.size() != static_cast<std::size_t>(m_rowCount))
        m_rowHeights.resize(static_cast<std::size_t>(m_rowCount), 0);

    // Three rows with spacing 5 and margin 10 start at 2 * 5 + 20 = 30. The cast comes before the
    // product so that it is taken in 64 bits.
    long long contentHeight =
        static_cast<long long>(m_rowCount - 1) * m_vSpacing + 2LL * GetVMargin();
    std::size_t index = 0;
    for (const auto& row : m_rows) {
        int& height = m_rowHeights[index++];
        const bool automatic = row->IsAutomatic();
        if (automatic)
            height = 0;
        ForEachDisplayedCell(row->m_cells, [&](const Element& element, std::size_t column) {
            const Core::C2DSize extent = GetChildContribution(element, updateChildren);
            if (column < m_columnWidths.size())
                m_columnWidths[column] = std::max(m_columnWidths[column], extent.width);
            if (automatic)
                height = std::max(height, extent.height);
        });
        // A fixed height wins over a ratio, and both ignore the heights of the row's cells.
        if (row->m_height >= 0)
            height = row->m_height;
        else if (row->m_heightRatio >= 0.0 && updateChildren)
            height = 0;
        // A ratio row gets its height when placed: a content measured for a new layout leaves it
        // out.
        if (row->m_height >= 0 || row->m_heightRatio < 0.0 || !updateChildren)
            contentHeight += height;
    }

    long long contentWidth =
        static_cast<long long>(m_columnCount - 1) * m_hSpacing + 2LL * GetHMargin();
    for (const int width : m_columnWidths)
        contentWidth += width;
    SetContentSize({SaturatedPixels(contentWidth), SaturatedPixels(contentHeight)});
}

void CTableLayoutCell::Place(const Geometry::Point<double>& origin,
                             const Core::C2DPoint& position) {
    if (!IsDisplayedInTree()) {
        // Cells of a hidden table get an empty placement whether displayed or not; a nested table,
        // hidden in the tree as well, passes it on to its own cells. The table's stored placement
        // point stays as it was.
        for (const auto& row : m_rows)
            for (Element& element : row->m_cells)
                element.cell->Place({0.0, 0.0}, {0, 0});
        return;
    }
    SetPlacementPoint(origin);
    SetPlacedPosition(position, true);

    // A cell may be resized for its ratio, again for its flex and then placed, so its events are
    // suspended before the first of these steps.
    CSuspendedCellEvents suspended;
    for (const auto& row : m_rows)
        for (Element& element : row->m_cells)
            suspended.Suspend(element.cell);

    const auto sizesMatch = [this] {
        return m_columnWidths.size() == static_cast<std::size_t>(m_columnCount) &&
               m_rowHeights.size() == static_cast<std::size_t>(m_rowCount);
    };
    // The vectors are out of step with the counts when rows or columns came or went since the last
    // measurement; the steps below index them by row and column.
    if (!sizesMatch()) {
        ComputeContentSize(true);
        // A table without cells: nothing to place.
        if (!sizesMatch())
            return;
    }

    std::vector<double> columnFlex(m_columnWidths.size(), 0.0);
    // Ratios come before flex, because the spare length is what remains once the ratio sizes are
    // in the content. Row flex comes before cell flex, because height ratios of flexible cells are
    // taken from the grown rows.
    const double totalRowFlex = ApplyRatios(columnFlex);
    std::vector<int> rowShares(m_rowHeights.size(), 0);
    bool changed = DistributeRowFlex(totalRowFlex, rowShares);
    // The call stands left of the || so that it runs even when a row has already changed.
    changed = DistributeCellFlex(columnFlex) || changed;
    if (changed) {
        ComputeContentSize(false);
        // Measuring again starts automatic and fixed rows from their cells or their height: put
        // their flexible share back, which ratio rows kept.
        long long contentHeight = GetContentSize().height;
        std::size_t index = 0;
        for (const auto& row : m_rows) {
            const int share = rowShares[index];
            // A fixed row of 40 with a share of 15 was measured as 40 again and becomes 55. A
            // ratio row still includes its share, so adding it here would count it twice.
            if (share != 0 && (row->m_height >= 0 || row->m_heightRatio < 0.0)) {
                m_rowHeights[index] =
                    SaturatedPixels(static_cast<long long>(m_rowHeights[index]) + share);
                contentHeight += share;
            }
            ++index;
        }
        // PlaceCells aligns by the content height, which must therefore include the restored
        // shares.
        SetContentSize({GetContentSize().width, SaturatedPixels(contentHeight)});
    }
    PlaceCells();
}

double CTableLayoutCell::ApplyRatios(std::vector<double>& columnFlex) {
    const Core::C2DSize size = GetSize();
    const double innerWidth = size.width - 2.0 * GetHMargin();
    const double innerHeight = size.height - 2.0 * GetVMargin();
    double totalRowFlex = 0.0;
    bool recompute = false;
    std::size_t index = 0;
    for (const auto& row : m_rows) {
        int& rowHeight = m_rowHeights[index++];
        if (row->m_heightRatio >= 0.0 && row->m_height < 0) {
            // An inner height of 200 with ratio 0.25 gives 50. This precedes the row's cells,
            // whose own height ratios are fractions of this value.
            rowHeight = Core::TruncateToPixel(innerHeight * row->m_heightRatio);
            recompute = true;
        }
        totalRowFlex += row->m_flex;
        for (Element& element : row->m_cells) {
            const Core::C2DSize extent = GetChildContribution(element, false);
            Core::C2DSize sized = extent;
            const double widthRatio = element.options.GetWidthRatio();
            if (widthRatio >= 0.0)
                sized.width = Core::TruncateToPixel(innerWidth * widthRatio);
            const double heightRatio = element.options.GetHeightRatio();
            if (heightRatio >= 0.0)
                sized.height = Core::TruncateToPixel(rowHeight * heightRatio);
            if (sized != extent) {
                SetCellSizeUnscaled(element.cell, sized);
                // A hidden cell is resized too, but it takes no part in the content, so it alone
                // needs no new measurement.
                recompute = recompute || element.cell->IsDisplayed();
            }
        }
        // The column keeps its largest flex: cells with 1 and 3 give 3. The entries start at 0, so
        // a negative flex never lowers them.
        ForEachDisplayedCell(row->m_cells, [&](const Element& element, std::size_t column) {
            if (column < columnFlex.size())
                columnFlex[column] =
                    std::max(columnFlex[column], static_cast<double>(element.options.GetFlex()));
        });
    }
    if (recompute)
        ComputeContentSize(false);
    return totalRowFlex;
}

bool CTableLayoutCell::DistributeRowFlex(double totalRowFlex, std::vector<int>& rowShares) {
    // The spare height is negative when the content is higher than the table; flexible rows then
    // shrink by their shares.
    const long long spare = static_cast<long long>(GetSize().height) - GetContentSize().height;
    if (spare == 0 || totalRowFlex == 0.0)
        return false;
    // A spare height of 100 over flexes 1 and 3 gives a unit of 25 and shares of 25 and 75.
    const double unit = static_cast<double>(spare) / totalRowFlex;
    // One carry serves all rows, since they share one height; DistributeCellFlex starts a new one
    // per row, because each row shares out the whole width.
    Core::CPixelCarry carry;
    bool changed = false;
    std::size_t index = 0;
    for (const auto& row : m_rows) {
        if (row->m_flex != 0.0) {
            const int share = carry.Step(unit * row->m_flex);
            m_rowHeights[index] =
                SaturatedPixels(static_cast<long long>(m_rowHeights[index]) + share);
            rowShares[index] = share;
            changed = changed || share != 0;
        }
        ++index;
    }
    return changed;
}

bool CTableLayoutCell::DistributeCellFlex(const std::vector<double>& columnFlex) {
    double totalColumnFlex = 0.0;
    for (const double flex : columnFlex)
        totalColumnFlex += flex;
    const double spare = static_cast<double>(GetSize().width) - GetContentSize().width;
    // With no column flex the unit is 0, which avoids the division; the check below then skips
    // every cell.
    const double unit = totalColumnFlex == 0.0 ? 0.0 : spare / totalColumnFlex;
    bool changed = false;
    std::size_t index = 0;
    for (const auto& row : m_rows) {
        const int rowHeight = m_rowHeights[index++];
        Core::CPixelCarry carry;
        ForEachDisplayedCell(row->m_cells, [&](const Element& element, std::size_t column) {
            const double flex = element.options.GetFlex();
            // A column whose cells have no positive flex takes no flexible share.
            if (flex == 0.0 || column >= columnFlex.size() || columnFlex[column] <= 0.0)
                return;
            const Core::C2DSize extent = GetChildContribution(element, false);
            Core::C2DSize sized = extent;
            // With column width 80, column flex 2 and unit 20, a cell of flex 2 gets 80 + 40 = 120
            // and one of flex 1 gets 40 + 20 = 60. The next measurement then finds the column 120
            // wide.
            sized.width = SaturatedPixels(static_cast<long long>(Core::RoundToPixel(
                                              m_columnWidths[column] * flex / columnFlex[column])) +
                                          carry.Step(flex * unit));
            const double heightRatio = element.options.GetHeightRatio();
            // The row may have grown since ApplyRatios: ratio 0.5 in a row that went from 40 to 60
            // now gives 30 instead of 20.
            if (heightRatio >= 0.0)
                sized.height = Core::TruncateToPixel(rowHeight * heightRatio);
            if (sized != extent) {
                SetCellSizeUnscaled(element.cell, sized);
                changed = true;
            }
        });
    }
    return changed;
}

// Walks the rows downwards and the columns rightwards, aligning each displayed cell in its slot.
// It changes no widths or heights, so these must be final before the call.
void CTableLayoutCell::PlaceCells() {
    const Core::C2DSize size = GetSize();
    const Core::C2DSize content = GetContentSize();
    // The content is aligned inside the table as a box in a slot of the table's size.
    const int left = AlignInSlot(0, size.width, content.width, GetHAlign());
    // Positions run in 64 bits and are stored saturated.
    long long top = AlignInSlot(0, size.height, content.height, GetVAlign());
    const double scale = GetEffectiveScaling();
    std::size_t index = 0;
    for (const auto& row : m_rows) {
        const int rowHeight = m_rowHeights[index++];
        long long x = left;
        std::size_t column = 0;
        for (Element& element : row->m_cells) {
            // A hidden cell is placed nowhere, which hides its subtree.
            if (!element.cell->IsDisplayed()) {
                element.cell->Place({0.0, 0.0}, {0, 0});
                continue;
            }
            const int columnWidth = column < m_columnWidths.size() ? m_columnWidths[column] : 0;
            ++column;
            const Core::C2DSize extent = GetChildContribution(element, false);
            const Core::C2DPoint place{
                AlignInSlot(x, columnWidth, extent.width, element.options.GetHAlign()),
                AlignInSlot(top, rowHeight, extent.height, element.options.GetVAlign())};
            // The placement point uses the vertical place in the table, the position the one in
            // the row: a cell at 70 in a row starting at 60 is stored with y 10.
            element.cell->Place(GetChildPlacementPoint(GetPlacementPoint(), place, scale),
                                {place.x, SaturatedPixels(place.y - top)});
            // The step is the column's width, not the cell's, which keeps columns in line across
            // rows.
            x += static_cast<long long>(columnWidth) + m_hSpacing;
        }
        // A row without displayed cells still takes its height and spacing, as ComputeContentSize
        // counted them.
        top += static_cast<long long>(rowHeight) + m_vSpacing;
    }
}

} // namespace Tovik::Layout
