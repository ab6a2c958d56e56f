/*
 * Checks how a layout cell and the light widget it wraps keep each other's size, position and
 * visibility in step. With the layout on, the cell places and sizes its widget, and a size set on
 * the widget from outside flows back into the cell, which corrects it and moves the neighbours.
 * With the layout off, that link rests. The tests build small cell trees, enable the layout last,
 * and compare cells with widgets after each change.
 */
#include "gui/layout/LightWidgetLayoutCell.h"

#include "../../layout/LayoutTestCells.h"
#include "../lightwidgets/LightWidgetTestSupport.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace LightWidgetTest;
using GUI::CLightWidgetLayoutCell;
using Layout::CGroupLayoutCell;
using Layout::CLayoutOptions;
using Tovik::Testing::CNotificationCounter;

// Alignment 0 puts a cell at the left and top of its space, so the expected positions follow from
// margins and sizes without any centring.
CLayoutOptions TopLeft() {
    CLayoutOptions options;
    options.SetHAlign(0);
    options.SetVAlign(0);
    return options;
}

TEST(LightWidgetLayoutCellTest, PlacesItsWidgetAndTheChildWidgetsInsideIt) {
    CTestLightWidget parent({40, 30});
    auto* ownedChild = new CTestLightWidget({10, 6});
    CTestLightWidget& child = *ownedChild;
    parent.InsertChild(ownedChild, true, nullptr);
    CLightWidgetLayoutCell cell(parent, 2, 3, 0, Layout::kVerticalLayout);
    cell.SetOffset({4, 5});
    cell.SetScaling(1.5);
    auto* childCell = new CLightWidgetLayoutCell(child, 0, 0, 0, Layout::kVerticalLayout);
    cell.AddCell(childCell, TopLeft(), true);
    cell.SetLayoutEnabled(true, false);
    cell.SetPosition({10.0, 20.0});

    // The size is the graphics' size divided by the scaling and back: unchanged.
    EXPECT_EQ(cell.GetSize(), C2DSize(27, 20));
    // Dividing 40 x 30 by 1.5 gives 26.67 x 20, and the cell holds the rounded 27 x 20.
    // Multiplying back therefore makes the widget one pixel wider than it was.
    EXPECT_EQ(parent.GetSize(), C2DSize(41, 30)); // 27 x 1.5 = 40.5, rounded away from zero
    // The offset is added to the position without scaling: 10 + 4 and 20 + 5.
    EXPECT_EQ(parent.GetPosition(), C2DPoint(14, 25));
    // In the parent widget's coordinates: margins times the scaling.
    EXPECT_EQ(child.GetPosition(), C2DPoint(3, 5)); // 2 x 1.5, 3 x 1.5 = 4.5
    EXPECT_EQ(child.GetSize(), C2DSize(11, 6));     // 7 x 1.5 = 10.5 and 4 x 1.5
    // The width is rounded in the cell first, 10 / 1.5 = 6.67 to 7, and again in the widget. That
    // is why the child above ends at 11 and not at its original 10.
    EXPECT_EQ(childCell->GetSize(), C2DSize(7, 4));
}

TEST(LightWidgetLayoutCellTest, AHiddenCellHidesItsWidgetWhateverItsWish) {
    CTestLightWidget parent({40, 30});
    CTestLightWidget child({10, 6});
    CGroupLayoutCell root(0, 0, 0, 0, 0, Layout::kHorizontalLayout);
    auto* cell = new CLightWidgetLayoutCell(parent, 0, 0, 0, Layout::kVerticalLayout);
    auto* childCell = new CLightWidgetLayoutCell(child, 0, 0, 0, Layout::kVerticalLayout);
    root.AddCell(cell, {}, true);
    cell->AddCell(childCell, {}, true);
    root.SetLayoutEnabled(true, true);
    ASSERT_TRUE(child.IsVisible());

    // The two widgets are not parent and child here, so the second one can only be hidden through
    // the tree of cells.
    cell->SetDisplay(false);
    EXPECT_FALSE(parent.IsVisible());
    EXPECT_FALSE(child.IsVisible());
    // The wish to be visible does not override a hidden cell, neither its own nor one above it.
    cell->SetWidgetVisible(true);
    childCell->SetWidgetVisible(true);
    EXPECT_FALSE(parent.IsVisible());
    // Visibility is worked out again for the whole tree, and the hidden cell in the middle still
    // keeps the child hidden.
    root.UpdateVisibility();
    EXPECT_FALSE(child.IsVisible());

    cell->SetDisplay(true);
    EXPECT_TRUE(parent.IsVisible());
    EXPECT_TRUE(child.IsVisible());
    childCell->SetWidgetVisible(false);
    // With the cells displayed again the widget's own wish counts, and it is checked after this
    // update.
    root.UpdateVisibility();
    EXPECT_FALSE(child.IsVisible());
}

TEST(LightWidgetLayoutCellTest, AWidgetResizedBeyondTheCellsLimitsIsPutBack) {
    CTestLightWidget widget({40, 30});
    CTestLightWidget sibling({10, 10});
    CGroupLayoutCell column(0, 0, 0, 0, 0, Layout::kVerticalLayout);
    auto* cell = new CLightWidgetLayoutCell(widget, 0, 0, 0, Layout::kVerticalLayout);
    cell->SetMinSize({20, 20});
    column.AddCell(cell, TopLeft(), true);
    column.AddCell(new CLightWidgetLayoutCell(sibling, 0, 0, 0, Layout::kVerticalLayout), TopLeft(),
                   true);
    column.SetLayoutEnabled(true, true);
    ASSERT_EQ(sibling.GetPosition(), C2DPoint(0, 30));

    // Counting starts after the first layout, so the notifications from setting up are left out.
    CNotificationCounter resized(widget.GetSizeChangedEvent());
    // The width of 50 is accepted, but the height of 10 is below the minimum of 20 and is raised
    // to it. The sibling then moves up from 30 to 20.
    widget.SetSize({50, 10});
    EXPECT_EQ(cell->GetSize(), C2DSize(50, 20));
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 20));
    EXPECT_EQ(sibling.GetPosition(), C2DPoint(0, 20));
    EXPECT_EQ(resized.count, 1); // the correction's notification takes the outside one's place

    // A size within the limits is taken as it is, and the layout follows.
    widget.SetSize({25, 40});
    EXPECT_EQ(cell->GetSize(), C2DSize(25, 40));
    EXPECT_EQ(sibling.GetPosition(), C2DPoint(0, 40));

    // With the layout off, the cell neither follows nor corrects.
    column.SetLayoutEnabled(false, false);
    widget.SetSize({5, 5});
    // Even the minimum of 20 x 20 is not enforced while the layout is off.
    EXPECT_EQ(widget.GetSize(), C2DSize(5, 5));
    EXPECT_EQ(cell->GetSize(), C2DSize(25, 40));
}

TEST(LightWidgetLayoutCellTest, KeptSidesAndANegativeSize) {
    CTestLightWidget widget({40, 30});
    CGroupLayoutCell row(10, 30, 0, 0, 0, Layout::kHorizontalLayout);
    // The row must stay 10 wide; sizing itself from its cells would leave no shortage to share
    // out.
    row.SetAutoSize(false);
    auto* cell = new CLightWidgetLayoutCell(widget, 0, 0, 0, Layout::kVerticalLayout);
    // Only the height is kept; the width is left to the row. The kept height is the 12 set next,
    // not the widget's 30.
    cell->SetKeepRequestedSize(false, true);
    cell->SetCellHeight(12);
    CLayoutOptions flexible = TopLeft();
    // As the only flexible cell it takes the whole shortage: 40 + 30 - 10 = 60, and 40 - 60 = -20.
    flexible.SetFlex(1.0f);
    row.AddCell(cell, flexible, true);
    row.AddCell(new Layout::Testing::CLeafCell(30, 10), TopLeft(), true);
    row.SetLayoutEnabled(true, true);

    // The kept height is the cell's own; 70 wanted in 10 leaves the flexible cell at -20.
    EXPECT_EQ(cell->GetSize(), C2DSize(-20, 12));
    // The cell keeps its negative width, but the widget gets 0 instead.
    EXPECT_EQ(widget.GetSize(), C2DSize(0, 12));
    // The outside height of 50 is put back to the kept 12, while the width of 0 is taken over by
    // the cell.
    widget.SetSize({0, 50});
    EXPECT_EQ(cell->GetCellSize(), C2DSize(0, 12));
    EXPECT_EQ(widget.GetSize(), C2DSize(0, 12));
}

} // namespace
