#pragma once

#include "layout/BaseGroupLayoutCell.h"

#include <list>
#include <memory>
#include <vector>

namespace Tovik::Layout {

// One row of a table, as the table hands it out.
class ITableLayoutRow {
public:
    // The table's RemoveRow for this row: the row and its owned cells are gone afterwards.
    virtual void Remove() = 0;

protected:
    // Rows belong to their table: nobody deletes one through this interface.
    virtual ~ITableLayoutRow() = default;
};

// A grid of cells: rows opened with AddRow, cells added with AddCell to the current row.
// Columns take the width of their widest cell and rows the height of their highest one, unless a
// row has a fixed height or a height given as a fraction of the table's inner height. The spare
// height is shared among rows by their flex, the spare width among cells by theirs: a cell with
// its column's largest flex fills the column and takes its share of the spare width, one with
// less flex a proportional part of the column. Hidden cells take no column: the displayed cells
// of a row fill the columns from the left.
//
// A cell's options align it in its column (h_align) and its row (v_align); positions in the
// options are ignored. A cell's GetPosition is measured from the top of its row.
//
// Ownership: the table owns its rows, each row the cells added to it as owned, and the table
// its copy of every cell's options. GUI thread only, like every cell; layouts allocate.
class CTableLayoutCell : public CBaseGroupLayoutCell {
public:
    // How a new row is sized: a fixed height (negative: automatic), a height as a fraction of
    // the table's inner height (negative: none), and a weight in sharing the spare height.
    struct CRowOptions {
        double heightRatio = -1.0;
        int height = -1;
        double flex = 0.0;
    };

    class CRow : public ITableLayoutRow {
    public:
        CRow(CTableLayoutCell& table, const CRowOptions& options);
        // Lets every cell go (deleting the owned ones).
        ~CRow() override;
        CRow(const CRow&) = delete;
        CRow& operator=(const CRow&) = delete;

        void Remove() override;

    private:
        friend class CTableLayoutCell;

        // Sized neither by a fixed height nor by a ratio: as high as its highest cell.
        bool IsAutomatic() const { return m_height < 0 && m_heightRatio < 0.0; }

        std::list<CLayoutElement> m_cells;
        double m_heightRatio;
        int m_height;
        double m_flex;
        int m_cellCount = 0;
        CTableLayoutCell* m_table;
    };

    CTableLayoutCell(int width, int height, int hMargin, int vMargin, int hSpacing, int vSpacing);
    ~CTableLayoutCell() override;

    // ILayoutCell. RemoveAllCells deletes every row (and so every owned cell); it does not clear
    // the cells themselves.
    void RemoveAllCells() override;
    void UpdateVisibility() override;
    void Place(const Geometry::Point<double>& origin, const Core::C2DPoint& position) override;
    void SetLayoutEnabled(bool enable, bool apply) override;
    // The table first, then its cells.
    bool SetEventsEnabled(bool enabled) override;

    // IGroupLayoutCell. AddCell inserts into the current row at the cell insertion point and
    // returns null, adding nothing, when there is no current row.
    ILayoutOptions* AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned) override;
    // Searches every row; nothing happens when no row holds the cell.
    void RemoveCell(ILayoutCell* cell, bool deleteIfOwned) override;
    // Null inserts at the beginning of the current row; otherwise the row holding the cell
    // becomes the current row and later cells go right after it.
    void SetInsertionPoint(ILayoutCell* after) override;
    // The first cell of the first row that has one.
    ILayoutCell* GetFirstCell() const override;
    // The cell right before the insertion point in the current row; null when none.
    ILayoutCell* GetInsertionPoint() const;

    void ComputeContentSize(bool updateChildren) override;

    // A row that is not in the table is not removed; in every case the last row becomes the
    // current row.
    virtual void RemoveRow(ITableLayoutRow* row);
    // Null leaves no current row (AddRow then inserts at the top); a row not in the table
    // changes nothing. Later cells go to the end of the current row.
    virtual void SetCurrentRow(ITableLayoutRow* row);
    virtual ITableLayoutRow* GetCurrentRow() const;
    // Inserts a row after the current one (at the top when there is none); it becomes current.
    ITableLayoutRow* AddRow(const CRowOptions& options);

    int GetColumnCount() const { return m_columnCount; }
    int GetRowCount() const { return m_rowCount; }
    // As the last content computation left them.
    const std::vector<int>& GetColumnWidths() const { return m_columnWidths; }
    const std::vector<int>& GetRowHeights() const { return m_rowHeights; }

private:
    using RowList = std::list<std::unique_ptr<CRow>>;

    CRow* CurrentRow() const;
    void MoveCellInsertionToEnd();
    int LargestCellCount() const;
    // Sizes ratio rows and ratio cells and fills the column flex; returns the total row flex.
    double ApplyRatios(std::vector<double>& columnFlex);
    // Adds each flexible row's share of the spare height to its height and records it; true
    // when a height changed.
    bool DistributeRowFlex(double totalRowFlex, std::vector<int>& rowShares);
    bool DistributeCellFlex(const std::vector<double>& columnFlex);
    void PlaceCells();

    int m_hSpacing;
    int m_vSpacing;
    int m_columnCount = 0;
    int m_rowCount = 0;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
    RowList m_rows;
    std::list<CLayoutElement>::iterator m_cellInsertion;
    RowList::iterator m_rowInsertion;
};

} // namespace Tovik::Layout
