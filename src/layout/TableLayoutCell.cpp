/*
 * Keeps the table's structure: a list of rows, each with a list of cells, and two iterators that
 * say where the next row and the next cell go. The row iterator stands just after the current row,
 * so the current row is derived from it and not stored. The cell iterator belongs to the current
 * row's list and is set again whenever another row becomes current; with no current row it is not
 * read. Changes to the structure keep the row and column counts in step.
 */
#include "layout/TableLayoutCell.h"

#include <algorithm>

namespace Tovik::Layout {

// Rows

CTableLayoutCell::CRow::CRow(CTableLayoutCell& table, const CRowOptions& options)
    : m_heightRatio(options.heightRatio)
    , m_height(options.height)
    , m_flex(options.flex)
    , m_table(&table) {}

CTableLayoutCell::CRow::~CRow() {
    for (CLayoutElement& element : m_cells)
        m_table->UnlinkChild(element);
}

// The row is destroyed inside this call, so nothing may use its members afterwards.
void CTableLayoutCell::CRow::Remove() {
    m_table->RemoveRow(this);
}

// Table

CTableLayoutCell::CTableLayoutCell(int width, int height, int hMargin, int vMargin, int hSpacing,
                                   int vSpacing)
    : CBaseGroupLayoutCell(hMargin, vMargin)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
    , m_rowInsertion(m_rows.end()) {
    // Still disabled: this only stores the requested size.
    SetCellSize({width, height});
}

CTableLayoutCell::~CTableLayoutCell() {
    // While the table is whole: each row unlinks its cells from it.
    m_rows.clear();
}

CTableLayoutCell::CRow* CTableLayoutCell::CurrentRow() const {
    // An insertion point at the beginning has no row before it; std::prev would be invalid there,
    // also for an empty list.
    if (m_rowInsertion == m_rows.begin())
        return nullptr;
    return std::prev(m_rowInsertion)->get();
}

void CTableLayoutCell::MoveCellInsertionToEnd() {
    if (CRow* row = CurrentRow())
        m_cellInsertion = row->m_cells.end();
}

int CTableLayoutCell::LargestCellCount() const {
    int largest = 0;
    for (const auto& row : m_rows)
        largest = std::max(largest, row->m_cellCount);
    return largest;
}

ITableLayoutRow* CTableLayoutCell::AddRow(const CRowOptions& options) {
    // List insertion leaves m_rowInsertion on the row after the new one, which makes the new row
    // current without moving the iterator. With rows A, B and A current, adding X gives A, X, B
    // with X current.
    const auto inserted = m_rows.insert(m_rowInsertion, std::make_unique<CRow>(*this, options));
    ++m_rowCount;
    m_cellInsertion = (*inserted)->m_cells.end();
    RequestLayout();
    return inserted->get();
}

void CTableLayoutCell::RemoveRow(ITableLayoutRow* row) {
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [row](const auto& held) { return held.get() == row; });
    std::unique_ptr<CRow> removed;
    if (found != m_rows.end()) {
        removed = std::move(*found);
        m_rows.erase(found);
        --m_rowCount;
        // Only a row as wide as the widest can lower the column count, so other removals skip the
        // search.
        if (removed->m_cellCount == m_columnCount)
            m_columnCount = LargestCellCount();
    }
    // Needed even when another row was current: the iterator may have stood on the erased row, as
    // it does when the row after the current one goes.
    m_rowInsertion = m_rows.end();
    MoveCellInsertionToEnd();
    if (!removed)
        return;
    // Out of the list before its cells go, so that nothing reaches a half-destroyed row.
    removed.reset();
    RequestLayout();
}

void CTableLayoutCell::SetCurrentRow(ITableLayoutRow* row) {
    if (!row) {
        m_rowInsertion = m_rows.begin();
        return;
    }
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [row](const auto& held) { return held.get() == row; });
    if (found == m_rows.end())
        return;
    m_rowInsertion = std::next(found);
    MoveCellInsertionToEnd();
}

ITableLayoutRow* CTableLayoutCell::GetCurrentRow() const {
    return CurrentRow();
}

ILayoutOptions* CTableLayoutCell::AddCell(ILayoutCell* cell, const CLayoutOptions& options,
                                          bool owned) {
    CRow* row = CurrentRow();
    if (!cell || !row)
        return nullptr;
    // The new cell goes before m_cellInsertion, which stays valid, so cells added one after
    // another keep their order. List elements do not move, so the returned options pointer holds
    // until the cell is removed.
    CLayoutElement& element = *row->m_cells.emplace(m_cellInsertion, cell, options, owned);
    ++row->m_cellCount;
    m_columnCount = std::max(m_columnCount, row->m_cellCount);
    LinkChild(element);
    return &element.options;
}

void CTableLayoutCell::RemoveCell(ILayoutCell* cell, bool deleteIfOwned) {
    for (const auto& row : m_rows) {
        auto& cells = row->m_cells;
        const auto found = std::find_if(cells.begin(), cells.end(),
                                        [cell](const CLayoutElement& e) { return e.cell == cell; });
        if (found == cells.end())
            continue;
        const bool current = row.get() == CurrentRow();
        // The insertion point may be the element that goes.
        if (current)
            m_cellInsertion = cells.end();
        // Settled before the element is let go: an owned cell stays marked as owned only if the
        // caller wants it deleted.
        found->owned = found->owned && deleteIfOwned;
        UnlinkChild(*found);
        cells.erase(found);
        --row->m_cellCount;
        m_columnCount = LargestCellCount();
        RequestLayout();
        return;
    }
}

void CTableLayoutCell::SetInsertionPoint(ILayoutCell* after) {
    if (!after) {
        if (CRow* row = CurrentRow())
            m_cellInsertion = row->m_cells.begin();
        return;
    }
    for (auto rowIt = m_rows.begin(); rowIt != m_rows.end(); ++rowIt) {
        auto& cells = (*rowIt)->m_cells;
        const auto found =
            std::find_if(cells.begin(), cells.end(),
                         [after](const CLayoutElement& e) { return e.cell == after; });
        if (found == cells.end())
            continue;
        // Both iterators change together, because the cell iterator must point into the current
        // row's list.
        m_rowInsertion = std::next(rowIt);
        m_cellInsertion = std::next(found);
        return;
    }
}

ILayoutCell* CTableLayoutCell::GetInsertionPoint() const {
    const CRow* row = CurrentRow();
    if (!row || m_cellInsertion == row->m_cells.begin())
        return nullptr;
    return std::prev(std::list<CLayoutElement>::const_iterator(m_cellInsertion))->cell;
}

ILayoutCell* CTableLayoutCell::GetFirstCell() const {
    for (const auto& row : m_rows)
        if (!row->m_cells.empty())
            return row->m_cells.front().cell;
    return nullptr;
}

void CTableLayoutCell::RemoveAllCells() {
    RowList rows;
    // The rows are moved out first, so the table is already empty with matching counts while the
    // row destructors unlink their cells from it.
    rows.swap(m_rows);
    // The swap exchanged the lists, so the old iterator no longer belongs to m_rows.
    m_rowInsertion = m_rows.end();
    m_rowCount = 0;
    m_columnCount = 0;
    m_columnWidths.clear();
    m_rowHeights.clear();
    rows.clear();
    RequestLayout();
}

void CTableLayoutCell::UpdateVisibility() {
    for (const auto& row : m_rows)
        for (CLayoutElement& element : row->m_cells)
            element.cell->UpdateVisibility();
}

void CTableLayoutCell::SetLayoutEnabled(bool enable, bool apply) {
    // The cells are switched first and without applying, so that they already have the new state
    // when the table's own call below may run a layout.
    for (const auto& row : m_rows)
        for (CLayoutElement& element : row->m_cells)
            element.cell->SetLayoutEnabled(enable, false);
    CBaseGroupLayoutCell::SetLayoutEnabled(enable, apply);
}

bool CTableLayoutCell::SetEventsEnabled(bool enabled) {
    // The result is the table's own earlier state; what the cells return is dropped.
    const bool previous = CBaseGroupLayoutCell::SetEventsEnabled(enabled);
    for (const auto& row : m_rows)
        for (CLayoutElement& element : row->m_cells)
            element.cell->SetEventsEnabled(enabled);
    return previous;
}

} // namespace Tovik::Layout
