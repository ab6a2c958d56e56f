/*
 * Checks how layout cells clamp sizes, hold back events, batch layouts, react to hiding, scale
 * nested content and survive destruction in either order. Leaves that count their placements sit
 * inside group cells, so the tests can tell how often a layout really ran as well as where it put
 * things. A group starts with its layout disabled: cells are added first, then
 * SetLayoutEnabled(true, true) switches the tree on and lays it out once. From then on, changes to
 * margins, offsets, display or a leaf's size trigger layouts by themselves.
 */
#include "layout/GroupLayoutCell.h"

#include "LayoutTestCells.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace Tovik::Layout {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Testing::CLeafCell;
using Tovik::Testing::CNotificationCounter;

TEST(LayoutCellTest, LimitsClampTheMaximumFirstSoTheMinimumWins) {
    struct Case {
        const char* name;
        std::function<void(CLeafCell&)> apply;
        C2DSize expected;
    };
    const Case cases[] = {
        {"min 100, max 50, width 70",
         [](CLeafCell& c) {
             // A limit of -1 leaves that dimension free, so the height stays 5. The width 70 is
             // cut to 50 by the maximum, then raised to 100 by the minimum.
             c.SetMinSize({100, -1});
             c.SetMaxSize({50, -1});
             c.SetWidth(70);
         },
         {100, 5}},
        {"max 20, min 30, height 25",
         [](CLeafCell& c) {
             c.SetMaxSize({-1, 20});
             c.SetMinSize({-1, 30});
             c.SetHeight(25);
         },
         {5, 30}},
        {"min (-1, 20) limits only the height",
         [](CLeafCell& c) {
             c.SetMinSize({-1, 20});
             c.SetSize({1, 1});
         },
         {1, 20}},
        {"preferred size clamped on both sides",
         [](CLeafCell& c) {
             // The width 10 is cut to 8. The height -10 is already below the maximum and no
             // minimum is set, so it stays negative.
             c.SetMaxSize({8, 8});
             c.SetPreferredSize({10, -10});
         },
         {8, -10}},
        {"a fixed width survives SetSize, the height follows",
         [](CLeafCell& c) {
             // SetWidth pins the width, so the later SetSize changes only the height.
             c.SetWidth(40);
             c.SetSize({10, 12});
         },
         {40, 12}},
        {"a fixed height survives SetSize",
         [](CLeafCell& c) {
             c.SetHeight(5);
             c.SetSize({10, 12});
         },
         {10, 5}},
    };
    for (const Case& c : cases) {
        // A fresh 5 by 5 cell for each case, so a dimension the case leaves alone shows up as 5.
        CLeafCell cell(5, 5);
        c.apply(cell);
        EXPECT_EQ(cell.GetSize(), c.expected) << c.name;
    }
}

TEST(LayoutCellTest, SuspendedEventsNotifyOnceWhenResumedAndOnlyForANetChange) {
    CLeafCell cell(10, 10);
    CNotificationCounter changed(cell.GetSizeChangedEvent());
    CNotificationCounter moved(cell.GetLayoutEvent());

    // The return value is the state before the call: true here, false when events are resumed
    // below.
    EXPECT_TRUE(cell.SetEventsEnabled(false));
    for (int i = 1; i <= 3; ++i) {
        cell.SetSize({10 + i, 10});
        cell.Place({0.0, 0.0}, {i, i});
    }
    EXPECT_EQ(changed.count, 0);
    EXPECT_FALSE(cell.SetEventsEnabled(true));
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(moved.count, 1);

    cell.SetEventsEnabled(false);
    // On resuming, the size is compared with the one held at suspension, (13, 10), so the detour
    // through (1, 1) raises no event.
    cell.SetSize({1, 1});
    cell.SetSize({13, 10}); // back where it was
    cell.SetEventsEnabled(true);
    EXPECT_EQ(changed.count, 1);
}

TEST(LayoutCellTest, NestedLayoutChangesRunOneLayoutAtTheOutermostEnd) {
    CGroupLayoutCell group(0, 0, 0, 0, 0, kVerticalLayout);
    auto* leaf = new CLeafCell(10, 10);
    group.AddCell(leaf, CLayoutOptions(), true);
    group.SetLayoutEnabled(true, true);
    // Enabling the group has already placed the leaf, so later counts are taken relative to this
    // one.
    const int placesBefore = leaf->places;

    group.BeginLayoutChange();
    group.BeginLayoutChange();
    group.SetHMargin(2);
    group.SetVMargin(3);
    group.SetSpacing(4);
    group.EndLayoutChange();
    // The inner end closes only one of two open changes, so nothing is laid out yet.
    EXPECT_EQ(leaf->places, placesBefore);
    group.EndLayoutChange();
    EXPECT_EQ(leaf->places, placesBefore + 1);
    // The margins count on both sides: 10 + 2 * 2 = 14 and 10 + 2 * 3 = 16. The spacing of 4 adds
    // nothing with a single cell.
    EXPECT_EQ(group.GetSize(), C2DSize(14, 16));

    group.EndLayoutChange(); // unmatched: nothing to close
    EXPECT_EQ(leaf->places, placesBefore + 1);
}

TEST(LayoutCellTest, DisabledLayoutOnlyMarksUntilEnabledWithApply) {
    CGroupLayoutCell group(0, 0, 0, 0, 0, kVerticalLayout);
    auto* leaf = new CLeafCell(10, 10);
    group.AddCell(leaf, CLayoutOptions(), true);
    group.RequestLayout();
    group.SetVMargin(5);
    EXPECT_EQ(leaf->places, 0);
    EXPECT_EQ(group.GetSize(), C2DSize(0, 0));

    // A change opened on a disabled cell leaves it disabled.
    group.BeginLayoutChange();
    group.EndLayoutChange();
    EXPECT_FALSE(group.IsLayoutEnabled());
    EXPECT_EQ(leaf->places, 0);

    // Enabling reaches the children too, and one layout covers the request and the margin change
    // made before: the height is 10 + 2 * 5 = 20.
    group.SetLayoutEnabled(true, true);
    EXPECT_TRUE(leaf->IsLayoutEnabled());
    EXPECT_EQ(leaf->places, 1);
    EXPECT_EQ(group.GetSize(), C2DSize(10, 20));
}

TEST(LayoutCellTest, HidingACellRelaysItsParentButAHiddenCellsResizeDoesNot) {
    CGroupLayoutCell column(0, 0, 0, 0, 0, kVerticalLayout);
    auto* inner = new CGroupLayoutCell(0, 0, 0, 0, 0, kVerticalLayout);
    auto* grandchild = new CLeafCell(10, 10);
    inner->AddCell(grandchild, CLayoutOptions(), true);
    auto* sibling = new CLeafCell(10, 10);
    column.AddCell(inner, CLayoutOptions(), true);
    column.AddCell(sibling, CLayoutOptions(), true);
    column.SetLayoutEnabled(true, true);
    EXPECT_EQ(sibling->GetPosition(), C2DPoint(0, 10));

    inner->SetDisplay(false);
    EXPECT_EQ(sibling->GetPosition(), C2DPoint(0, 0));
    EXPECT_EQ(column.GetSize(), C2DSize(10, 10));
    // Only the parent was hidden; whether a cell is displayed in the tree depends on its ancestors
    // as well.
    EXPECT_FALSE(grandchild->IsDisplayedInTree());

    const int siblingPlaces = sibling->places;
    // The hidden group still lays itself out and grows to 30, but its parent is left alone because
    // a hidden cell takes no room there. The new height counts once the group is shown again.
    grandchild->SetHeight(30);
    EXPECT_EQ(inner->GetSize(), C2DSize(10, 30));
    EXPECT_EQ(sibling->places, siblingPlaces);

    inner->SetDisplay(true);
    EXPECT_EQ(sibling->GetPosition(), C2DPoint(0, 30));
}

TEST(LayoutCellTest, ScaledChildrenCountWithTheirScalingAndOriginsScaleDown) {
    CGroupLayoutCell column(0, 0, 1, 2, 0, kVerticalLayout);
    auto* child = new CGroupLayoutCell(0, 0, 1, 1, 0, kVerticalLayout);
    auto* grandchild = new CLeafCell(10, 15);
    child->AddCell(grandchild, CLayoutOptions(), true);
    child->SetScaling(2.0);
    child->SetOffset({3, 4});
    column.AddCell(child, CLayoutOptions(), true);
    column.SetLayoutEnabled(true, true);

    // (10, 15) plus the child's margins, doubled, plus the column's margins.
    EXPECT_EQ(column.GetSize(), C2DSize(26, 38));
    EXPECT_DOUBLE_EQ(grandchild->GetEffectiveScaling(), 2.0);
    // The child sits inside the column's margins; its own margins count doubled and its offset
    // in its parent's scale.
    EXPECT_DOUBLE_EQ(grandchild->placedOrigin.x, 1.0 + 2 * 1.0 + 3.0);
    EXPECT_DOUBLE_EQ(grandchild->placedOrigin.y, 2.0 + 2 * 1.0 + 4.0);

    child->SetOffset({0, 0});
    EXPECT_DOUBLE_EQ(grandchild->placedOrigin.x, 3.0);
}

TEST(LayoutCellTest, ACellDestroyedFirstLeavesItsGroupAndAGroupDestroyedFirstReleasesItsCells) {
    // Declared before the group, so it outlives it. Both cells are added with false: the group
    // must not delete objects that live on the stack.
    CLeafCell outlives(10, 10);
    {
        CGroupLayoutCell group(0, 0, 0, 0, 0, kVerticalLayout);
        group.AddCell(&outlives, CLayoutOptions(), false);
        {
            CLeafCell shortLived(5, 5);
            group.AddCell(&shortLived, CLayoutOptions(), false);
        }
        group.SetLayoutEnabled(true, true);
        // With the destroyed 5 by 5 cell still in the group, the height would be 15.
        EXPECT_EQ(group.GetSize(), C2DSize(10, 10));
        EXPECT_EQ(outlives.GetParentCell(), &group);
    }
    EXPECT_EQ(outlives.GetParentCell(), nullptr);
    outlives.SetLayoutEnabled(true, false);
    outlives.SetDisplay(false); // would reach the destroyed group through a stale link
    EXPECT_FALSE(outlives.IsDisplayedInTree());
}

} // namespace
} // namespace Tovik::Layout
