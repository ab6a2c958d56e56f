#include "layout/TableLayoutCell.h"

#include "LayoutTestCells.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace Tovik::Layout {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Testing::CLeafCell;
using Row = std::vector<CLeafCell*>;

struct SCell {
    C2DSize size;
    float flex = 0.0f;
    int hAlign = 0; // left and top unless a case says otherwise
    int vAlign = 0;
};

// Opens a row and fills it with owned leaves.
Row AddRow(CTableLayoutCell& table, const std::vector<SCell>& cells,
           const CTableLayoutCell::CRowOptions& rowOptions = {}) {
    table.AddRow(rowOptions);
    Row row;
    for (const SCell& cell : cells) {
        auto* leaf = new CLeafCell(cell.size.width, cell.size.height);
        CLayoutOptions options;
        options.SetFlex(cell.flex);
        options.SetHAlign(cell.hAlign);
        options.SetVAlign(cell.vAlign);
        EXPECT_NE(table.AddCell(leaf, options, true), nullptr);
        row.push_back(leaf);
    }
    return row;
}

void LayOut(CTableLayoutCell& table) {
    table.SetLayoutEnabled(true, true);
}

TEST(TableLayoutCellTest, ColumnsTakeTheirWidestCellAndRowsTheirHighest) {
    CTableLayoutCell table(0, 0, 2, 3, 4, 5);
    const Row first = AddRow(table, {{{10, 6}, 0, 1, 1}, {{20, 8}, 0, 1, 1}});
    const Row second = AddRow(table, {{{30, 4}, 0, 1, 1}, {{5, 10}, 0, 2, 2}});
    table.SetScaling(2.0);
    LayOut(table);

    EXPECT_EQ(table.GetColumnWidths(), (std::vector<int>{30, 20}));
    EXPECT_EQ(table.GetRowHeights(), (std::vector<int>{8, 10}));
    EXPECT_EQ(table.GetSize(), C2DSize(30 + 20 + 4 + 2 * 2, 8 + 10 + 5 + 2 * 3));
    // Centred in their column and row; positions are measured from the row's top.
    EXPECT_EQ(first[0]->GetPosition(), C2DPoint(10, 1));
    EXPECT_EQ(first[1]->GetPosition(), C2DPoint(34, 0));
    EXPECT_EQ(second[0]->GetPosition(), C2DPoint(0, 3));
    // Right and bottom: flush with the column's right edge and the row's bottom.
    EXPECT_EQ(second[1]->GetPosition(), C2DPoint(34 + 20 - 5, 0));
    // Origins: inside the margins, the second row 8 + 5 down, times the table's scaling.
    EXPECT_DOUBLE_EQ(second[1]->placedOrigin.x, 2.0 * (2 + 49));
    EXPECT_DOUBLE_EQ(second[1]->placedOrigin.y, 2.0 * (3 + 13));

    // A table that is not displayed places its cells nowhere.
    table.SetDisplay(false);
    EXPECT_DOUBLE_EQ(second[1]->placedOrigin.x, 0.0);
    EXPECT_EQ(second[1]->GetPosition(), C2DPoint(0, 0));
}

TEST(TableLayoutCellTest, HiddenCellsTakeNoColumn) {
    CTableLayoutCell table(0, 0, 0, 0, 3, 0);
    const Row first = AddRow(table, {{{10, 5}}, {{50, 5}}, {{20, 5}}});
    AddRow(table, {{{15, 5}}, {{15, 5}}});
    first[1]->SetDisplay(false);
    LayOut(table);

    EXPECT_EQ(table.GetColumnCount(), 3);
    EXPECT_EQ(table.GetColumnWidths(), (std::vector<int>{15, 20, 0}));
    EXPECT_EQ(first[2]->GetPosition().x, 15 + 3);
    // Three columns were opened by the first row: two gaps count.
    EXPECT_EQ(table.GetSize().width, 15 + 20 + 0 + 2 * 3);
    EXPECT_DOUBLE_EQ(first[1]->placedOrigin.x, 0.0);
}

TEST(TableLayoutCellTest, FixedAndRatioRows) {
    CTableLayoutCell table(0, 100, 0, 0, 0, 0);
    table.SetAutoHeight(false);
    const Row fixed = AddRow(table, {{{10, 5}}}, {-1.0, 40, 0.0});
    const Row half = AddRow(table, {{{10, 5}}}, {0.5, -1, 0.0});
    const Row automatic = AddRow(table, {{{10, 7}}});
    LayOut(table);

    EXPECT_EQ(table.GetRowHeights(), (std::vector<int>{40, 50, 7}));
    EXPECT_DOUBLE_EQ(automatic[0]->placedOrigin.y, 90.0);
    // Measured for a new layout, a ratio row adds nothing: its height comes at placement.
    table.ComputeContentSize(true);
    EXPECT_EQ(table.GetContentSize().height, 40 + 0 + 7);
}

TEST(TableLayoutCellTest, RowFlexSharesTheSpareHeightWithCarry) {
    // The second case also flexes a cell, which measures the content again: the rows keep their
    // share through it.
    for (const bool cellFlex : {false, true}) {
        CTableLayoutCell table(50, 100, 0, 0, 0, 0);
        table.SetAutoSize(false);
        const CTableLayoutCell::CRowOptions flexible{-1.0, -1, 1.0};
        const Row first = AddRow(table, {{{10, 10}}, {{10, 10}, cellFlex ? 1.0f : 0.0f}}, flexible);
        const Row second = AddRow(table, {{{10, 10}}}, flexible);
        const Row third = AddRow(table, {{{10, 10}}}, flexible);
        LayOut(table);

        EXPECT_EQ(table.GetRowHeights(), (std::vector<int>{33, 34, 33})) << cellFlex;
        EXPECT_EQ(second[0]->GetPosition(), C2DPoint(0, 0));
        EXPECT_DOUBLE_EQ(second[0]->placedOrigin.y, 33.0);
        EXPECT_DOUBLE_EQ(third[0]->placedOrigin.y, 67.0);
        EXPECT_EQ(first[1]->GetSize().width, cellFlex ? 40 : 10);
    }
}

TEST(TableLayoutCellTest, CellFlexSharesTheSpareWidth) {
    struct Case {
        const char* name;
        int tableWidth;
        std::vector<std::vector<SCell>> rows;
        std::vector<std::vector<int>> widths;
    };
    const Case cases[] = {
        {"the largest flex fills the column and takes its share, half flex half the column",
         60,
         {{{{40, 5}, 2.0f}}, {{{10, 5}, 1.0f}}},
         {{40 + 20}, {20 + 10}}},
        {"shares carry their rounding along a row",
         25,
         {{{{10, 5}, 1.0f}, {{10, 5}, 1.0f}}},
         {{13, 12}}},
        {"the carry restarts on each row",
         25,
         {{{{10, 5}, 1.0f}, {{10, 5}}}, {{{10, 5}}, {{10, 5}, 1.0f}}},
         {{13, 10}, {10, 13}}},
        // A negative flex leaves its column's flex at 0: the column takes no share and nothing
        // divides by it.
        {"a column without positive flex takes no share",
         40,
         {{{{10, 5}, -1.0f}, {{10, 5}, 1.0f}}},
         {{10, 30}}},
        {"too little room shrinks the flexible cell",
         15,
         {{{{10, 5}}, {{10, 5}, 1.0f}}},
         {{10, 5}}},
    };
    for (const Case& c : cases) {
        CTableLayoutCell table(c.tableWidth, 0, 0, 0, 0, 0);
        table.SetAutoWidth(false);
        std::vector<Row> rows;
        for (const auto& cells : c.rows)
            rows.push_back(AddRow(table, cells));
        LayOut(table);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t i = 0; i < rows[r].size(); ++i)
                EXPECT_EQ(rows[r][i]->GetSize().width, c.widths[r][i])
                    << c.name << " row " << r << " cell " << i;
    }
}

TEST(TableLayoutCellTest, ContentAlignsInsideALargerTable) {
    const std::pair<int, C2DPoint> cases[] = {{0, {0, 0}}, {1, {20, 35}}, {2, {40, 70}}};
    for (const auto& [align, expected] : cases) {
        CTableLayoutCell table(60, 100, 0, 0, 0, 0);
        table.SetAutoSize(false);
        table.SetInternalAlign(align, align);
        const Row row = AddRow(table, {{{20, 30}}});
        LayOut(table);
        EXPECT_DOUBLE_EQ(row[0]->placedOrigin.x, expected.x) << align;
        EXPECT_DOUBLE_EQ(row[0]->placedOrigin.y, expected.y) << align;
        EXPECT_EQ(row[0]->GetPosition(), C2DPoint(expected.x, 0)) << align;
    }
}

// Sized by code, lengths and weights may reach the integer limits: the table's sums, shares and
// positions saturate instead of overflowing.
TEST(TableLayoutCellTest, LengthsAndWeightsNearTheIntegerLimitsSaturate) {
    constexpr int kHuge = std::numeric_limits<int>::max();
    constexpr float kHeavy = std::numeric_limits<float>::max();
    for (const int align : {0, 1, 2}) {
        SCOPED_TRACE(align);
        CTableLayoutCell table(0, 0, kHuge / 2, kHuge / 2, kHuge, kHuge);
        table.SetInternalAlign(align, align);
        const CTableLayoutCell::CRowOptions heavy{-1.0, -1, kHeavy};
        AddRow(table,
               {{{kHuge, kHuge}, kHeavy, align, align}, {{kHuge, kHuge}, 1.0f, align, align}},
               heavy);
        AddRow(table, {{{kHuge, kHuge}, 0.0f, align, align}}, heavy);
        LayOut(table);
        EXPECT_EQ(table.GetSize(), C2DSize(kHuge, kHuge));
        // Laid out in less room than the content: the spare room is negative.
        table.SetAutoSize(false);
        table.SetSize({kHuge / 3, kHuge / 3});
        LayOut(table);
        // And in more room than a small content.
        CTableLayoutCell wide(kHuge, kHuge, 0, 0, 1, 1);
        wide.SetAutoSize(false);
        wide.SetInternalAlign(align, align);
        AddRow(wide, {{{1, 1}, kHeavy, align, align}, {{1, 1}, kHeavy, align, align}}, heavy);
        AddRow(wide, {{{1, 1}, 1.0f, align, align}}, heavy);
        LayOut(wide);
    }
}

TEST(TableLayoutCellTest, CellsGoIntoTheCurrentRowAtTheInsertionPoint) {
    CTableLayoutCell table(0, 0, 0, 0, 0, 0);
    CLeafCell loose(1, 1);
    EXPECT_EQ(table.AddCell(&loose, {}, false), nullptr); // no row yet
    EXPECT_EQ(loose.GetParentCell(), nullptr);

    const Row top = AddRow(table, {{{10, 5}}, {{10, 5}}});
    ITableLayoutRow* topRow = table.GetCurrentRow();
    const Row bottom = AddRow(table, {{{10, 5}}});
    EXPECT_EQ(table.GetColumnCount(), 2);

    // Back into the first row, between its two cells.
    table.SetInsertionPoint(top[0]);
    EXPECT_EQ(table.GetCurrentRow(), topRow);
    EXPECT_EQ(table.GetInsertionPoint(), top[0]);
    auto* inserted = new CLeafCell(30, 5);
    table.AddCell(inserted, {}, true);
    EXPECT_EQ(table.GetInsertionPoint(), inserted);
    EXPECT_EQ(table.GetColumnCount(), 3);
    table.SetInsertionPoint(nullptr);
    EXPECT_EQ(table.GetInsertionPoint(), nullptr);
    LayOut(table);
    EXPECT_EQ(table.GetColumnWidths(), (std::vector<int>{10, 30, 10}));

    // No current row: a new row goes to the top.
    table.SetCurrentRow(nullptr);
    EXPECT_EQ(table.AddCell(&loose, {}, false), nullptr);
    const Row first = AddRow(table, {{{7, 7}}});
    EXPECT_EQ(table.GetFirstCell(), first[0]);
    EXPECT_EQ(table.GetRowCount(), 3);

    // Removing a row not in the table only makes the last row current.
    CTableLayoutCell other(0, 0, 0, 0, 0, 0);
    ITableLayoutRow* foreign = other.AddRow({});
    table.SetCurrentRow(topRow);
    table.RemoveRow(foreign);
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetInsertionPoint(), bottom[0]);

    // Removing the widest row lowers the column count.
    topRow->Remove();
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetColumnCount(), 1);
}

TEST(TableLayoutCellTest, RemovingCellsLowersTheColumnCount) {
    CTableLayoutCell table(0, 0, 0, 0, 0, 0);
    AddRow(table, {{{10, 5}}});
    table.AddRow({});
    CLeafCell borrowed(10, 5);
    table.AddCell(&borrowed, {}, false);
    const Row rest = AddRow(table, {{{10, 5}}});
    table.SetCurrentRow(table.GetCurrentRow()); // no change
    table.SetInsertionPoint(&borrowed);
    auto* second = new CLeafCell(10, 5);
    table.AddCell(second, {}, true);
    EXPECT_EQ(table.GetColumnCount(), 2);

    // The only wide row loses a cell: its row stays current, insertion at its end.
    table.RemoveCell(second, true);
    EXPECT_EQ(table.GetColumnCount(), 1);
    EXPECT_EQ(table.GetInsertionPoint(), &borrowed);

    // A borrowed cell destroyed while in the table leaves it.
    {
        CLeafCell shortLived(10, 5);
        table.AddCell(&shortLived, {}, false);
        EXPECT_EQ(table.GetColumnCount(), 2);
    }
    EXPECT_EQ(table.GetColumnCount(), 1);
    LayOut(table);
    EXPECT_EQ(table.GetSize(), C2DSize(10, 15));

    // Clearing lets the borrowed cell go and empties the table.
    table.RemoveAllCells();
    EXPECT_EQ(borrowed.GetParentCell(), nullptr);
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetCurrentRow(), nullptr);
    EXPECT_EQ(table.GetFirstCell(), nullptr);
    (void)rest;
}

TEST(TableLayoutCellTest, ATableInAGroupIsLaidOutWithIt) {
    CGroupLayoutCell column(0, 0, 1, 1, 0, kVerticalLayout);
    auto* table = new CTableLayoutCell(0, 0, 0, 0, 2, 0);
    column.AddCell(table, {}, true);
    const Row row = AddRow(*table, {{{10, 5}}, {{10, 5}}});
    column.SetLayoutEnabled(true, true);
    EXPECT_EQ(column.GetSize(), C2DSize(22 + 2, 5 + 2));
    EXPECT_DOUBLE_EQ(row[1]->placedOrigin.x, 1.0 + 12.0);

    // A cell that grows lays the tree out again.
    row[0]->SetWidth(20);
    EXPECT_EQ(column.GetSize(), C2DSize(32 + 2, 5 + 2));
    EXPECT_DOUBLE_EQ(row[1]->placedOrigin.x, 1.0 + 22.0);
}

} // namespace
} // namespace Tovik::Layout
