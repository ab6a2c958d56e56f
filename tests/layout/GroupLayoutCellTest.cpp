/*
 * Checks the sizes and positions that a group computes for the children of a row, a column or a
 * stack. A test builds a group, adds leaves with options, runs a pass through LayOut and compares
 * the result with numbers worked out by hand. The group's constructor takes width, height,
 * horizontal margin, vertical margin, spacing and flow, in that order; tests that need a given
 * width or height to hold switch the automatic size off first. Child positions are measured inside
 * the margins, while the origin a leaf records is absolute.
 */
#include "layout/GroupLayoutCell.h"

#include "LayoutTestCells.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace Tovik::Layout {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Testing::CLeafCell;
using Tovik::Testing::CNotificationCounter;

struct SChild {
    C2DSize size;
    float flex = 0.0f;
};

// Adds owned leaves in order and returns them.
std::vector<CLeafCell*> AddLeaves(CGroupLayoutCell& group, const std::vector<SChild>& children) {
    // The group owns the leaves, so the returned pointers are good only while the group keeps
    // them.
    std::vector<CLeafCell*> leaves;
    for (const SChild& child : children) {
        auto* leaf = new CLeafCell(child.size.width, child.size.height);
        CLayoutOptions options;
        options.SetFlex(child.flex);
        group.AddCell(leaf, options, true);
        leaves.push_back(leaf);
    }
    return leaves;
}

void LayOut(CGroupLayoutCell& root) {
    // Enabling the layout runs the pass, so the children are added before this call. After it,
    // changes lay out by themselves, which the tests on options and removal rely on.
    root.SetLayoutEnabled(true, true);
}

TEST(GroupLayoutCellTest, EmptyGroupsMeasureTheirMarginsAlongTheFlow) {
    const std::pair<int, C2DSize> cases[] = {
        {kHorizontalLayout, {6, 0}}, {kVerticalLayout, {0, 10}}, {kStackLayout, {0, 0}}};
    for (const auto& [type, expected] : cases) {
        // The margins count on both sides, 2 * 3 = 6 or 2 * 5 = 10, but only along the flow. The
        // spacing of 7 adds nothing without children.
        CGroupLayoutCell group(0, 0, 3, 5, 7, type);
        LayOut(group);
        EXPECT_EQ(group.GetSize(), expected) << type;
    }
}

TEST(GroupLayoutCellTest, ColumnAddsMarginsSpacingsAndChildren) {
    CGroupLayoutCell column(0, 0, 0, 4, 3, kVerticalLayout);
    const auto leaves = AddLeaves(column, {{{5, 10}}, {{5, 20}}, {{5, 30}}});
    LayOut(column);

    EXPECT_EQ(column.GetSize(), C2DSize(5, 4 + 10 + 3 + 20 + 3 + 30 + 4));
    EXPECT_EQ(leaves[0]->GetPosition(), C2DPoint(0, 0));
    EXPECT_EQ(leaves[1]->GetPosition(), C2DPoint(0, 13));
    // The second child ends at 13 + 20 = 33 and the spacing of 3 makes 36; the top margin of 4
    // gives the absolute 40 below.
    EXPECT_EQ(leaves[2]->GetPosition(), C2DPoint(0, 36));
    // Positions are inside the margins; origins are absolute.
    EXPECT_DOUBLE_EQ(leaves[2]->placedOrigin.y, 40.0);
}

TEST(GroupLayoutCellTest, LengthsNearTheIntegerLimitsSaturateInsteadOfOverflowing) {
    constexpr int kHuge = std::numeric_limits<int>::max();
    const std::pair<int, C2DSize> cases[] = {{kHorizontalLayout, {kHuge, kHuge}},
                                             {kVerticalLayout, {kHuge, kHuge}},
                                             {kStackLayout, {kHuge, kHuge}}};
    for (const auto& [type, expected] : cases) {
        SCOPED_TRACE(type);
        // The two margins alone add up to kHuge - 1, so the children's lengths on top of them pass
        // the int limit.
        CGroupLayoutCell group(0, 0, kHuge / 2, kHuge / 2, kHuge, type);
        CLayoutOptions positioned;
        positioned.SetHPosition(kHuge);
        positioned.SetVPosition(kHuge);
        group.AddCell(new CLeafCell(kHuge, kHuge), positioned, true);
        AddLeaves(group, {{{kHuge, kHuge}, 1.0f}, {{kHuge, kHuge}}});
        LayOut(group);
        EXPECT_EQ(group.GetSize(), expected);
        // Sized by code below its content: the flexible child shrinks, the flow may wrap.
        group.SetReflow(true);
        group.SetAutoSize(false);
        group.SetSize({kHuge / 3, kHuge / 3});
        // The group is now smaller than its margins, so the room inside is negative. Nothing is
        // compared after this pass; it only has to run through.
        LayOut(group);
    }
}

TEST(GroupLayoutCellTest, StretchedSpacingCarriesItsRounding) {
    CGroupLayoutCell column(10, 60, 0, 0, 2, kVerticalLayout);
    column.SetAutoHeight(false);
    column.SetSpacingFlex(1.0);
    const auto leaves =
        AddLeaves(column, {{{10, 10}}, {{10, 10}}, {{10, 10}}, {{10, 10}}, {{10, 10}}});
    LayOut(column);

    // Spare 2 px over four gaps of 2: effective spacing 2.5.
    const int expected[] = {0, 13, 25, 38, 50};
    for (size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ(leaves[i]->GetPosition().y, expected[i]) << i;
}

TEST(GroupLayoutCellTest, FlexibleChildrenShareTheSpareOrMissingLength) {
    struct Case {
        const char* name;
        int rowWidth;
        double spacingFlex;
        std::vector<SChild> children;
        std::vector<int> widths;
    };
    // Each child gets its width plus its flex's part of the spare length. For 1:2 with 30 and 40
    // in 100 the spare is 30, so 10 and 20 are added; with 60 and 70 it is -30, so they are taken
    // off. Three equal parts of 10 put the edges at 33.33, 66.67 and 100, rounded to 33, 67 and
    // 100, which leaves widths of 33, 34 and 33. In the row of -10 the spare is -30, so each child
    // loses 15.
    const Case cases[] = {
        {"spare 30 by 1:2", 100, 0.0, {{{30, 5}, 1}, {{40, 5}, 2}}, {40, 60}},
        {"missing 30 by 1:2", 100, 0.0, {{{60, 5}, 1}, {{70, 5}, 2}}, {50, 50}},
        {"thirds carry their rounding",
         100,
         0.0,
         {{{30, 5}, 1}, {{30, 5}, 1}, {{30, 5}, 1}},
         {33, 34, 33}},
        {"a rigid child keeps its size", 100, 0.0, {{{20, 5}, 0}, {{30, 5}, 1}}, {20, 80}},
        {"flexes summing to zero share nothing", 100, 0.0, {{{30, 5}, 1}, {{30, 5}, -1}}, {30, 30}},
        {"too little room shrinks below zero", -10, 0.0, {{{10, 5}, 1}, {{10, 5}, 1}}, {-5, -5}},
        {"one child: the spacing has no gap to take", 100, 1.0, {{{30, 5}, 0}}, {30}},
    };
    for (const Case& c : cases) {
        CGroupLayoutCell row(c.rowWidth, 0, 0, 0, 0, kHorizontalLayout);
        // With automatic width the row would fit its children and leave no length to share.
        row.SetAutoWidth(false);
        row.SetSpacingFlex(c.spacingFlex);
        const auto leaves = AddLeaves(row, c.children);
        LayOut(row);
        for (size_t i = 0; i < leaves.size(); ++i)
            EXPECT_EQ(leaves[i]->GetSize().width, c.widths[i]) << c.name << " #" << i;
    }
}

// Flexes of both signs that nearly cancel make a huge share: a skin's flex values are any
// numbers, so lengths saturate instead of overflowing.
TEST(GroupLayoutCellTest, NearlyCancellingFlexesOfBothSignsSaturate) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The flexes sum to about 0.01 and the spare is just under 2e9, so the shares are about 2e11
    // and -2e11, far outside int. The check on the second child only asks that it shrank.
    CGroupLayoutCell row(2'000'000'000, 0, 0, 0, 0, kHorizontalLayout);
    row.SetAutoWidth(false);
    const auto leaves = AddLeaves(row, {{{10, 5}, 1.0f}, {{10, 5}, -0.99f}});
    LayOut(row);
    EXPECT_EQ(leaves[0]->GetSize().width, kMax);
    EXPECT_LT(leaves[1]->GetSize().width, 10);

    // In a stack each child is measured against the box by itself: the first has 80 spare and
    // flexes to 100. The second's 90 * -1e9 is cut to kMin first, and its own 10 is added after
    // that.
    CGroupLayoutCell stack(100, 100, 0, 0, 0, kStackLayout);
    stack.SetAutoSize(false);
    const auto layers = AddLeaves(stack, {{{20, 20}, 1.0f}, {{10, 10}, -1e9f}});
    LayOut(stack);
    EXPECT_EQ(layers[0]->GetSize(), C2DSize(100, 100));
    EXPECT_EQ(layers[1]->GetSize(), C2DSize(kMin + 10, kMin + 10));
}

TEST(GroupLayoutCellTest, ChildrenAlignAcrossTheFlow) {
    // The room left is 101 - 50 = 51. Centring halves it and drops the fraction of 25.5; the value
    // 5, outside 0 to 2, aligns like 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 25}, {2, 51}, {5, 0}};
    for (const auto& [align, x] : cases) {
        CGroupLayoutCell column(101, 0, 0, 0, 0, kVerticalLayout);
        column.SetAutoWidth(false);
        auto* leaf = new CLeafCell(50, 10);
        CLayoutOptions options;
        options.SetHAlign(align);
        column.AddCell(leaf, options, true);
        LayOut(column);
        EXPECT_EQ(leaf->GetPosition().x, x) << align;
    }
}

TEST(GroupLayoutCellTest, ContentAlignsInsideALargerGroup) {
    // The content leaves 100 - 60 = 40 free, and none, half or all of it goes above.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 20}, {2, 40}};
    for (const auto& [align, y] : cases) {
        CGroupLayoutCell column(10, 100, 0, 0, 0, kVerticalLayout);
        column.SetAutoSize(false);
        column.SetInternalAlign(0, align);
        const auto leaves = AddLeaves(column, {{{10, 60}}});
        LayOut(column);
        EXPECT_EQ(leaves[0]->GetPosition().y, y) << align;
    }
}

TEST(GroupLayoutCellTest, FixedPositionsMoveTheFlow) {
    CGroupLayoutCell column(0, 0, 2, 4, 1, kVerticalLayout);
    auto* first = new CLeafCell(10, 10);
    CLayoutOptions fixed;
    fixed.SetVPosition(50);
    fixed.SetHPosition(7);
    column.AddCell(first, fixed, true);
    const auto next = AddLeaves(column, {{{10, 10}}});
    LayOut(column);

    // Fixed positions count from the group's edge, so the margins come off: 7 - 2 = 5 and 50 - 4 =
    // 46.
    EXPECT_EQ(first->GetPosition(), C2DPoint(5, 46));
    EXPECT_DOUBLE_EQ(first->placedOrigin.y, 50.0); // from the group's top edge
    EXPECT_EQ(next[0]->GetPosition().y, 46 + 10 + 1);
    // No leading margin is added here, since 7 and 50 already include it.
    EXPECT_EQ(column.GetSize(), C2DSize(7 + 10 + 2, 50 + 10 + 1 + 10 + 4));
}

TEST(GroupLayoutCellTest, HiddenChildrenTakeNoRoomAndNoShareOfTheSpacing) {
    CGroupLayoutCell column(10, 30, 0, 0, 0, kVerticalLayout);
    column.SetAutoHeight(false);
    column.SetSpacingFlex(1.0);
    const auto leaves = AddLeaves(column, {{{10, 10}}, {{10, 10}}, {{10, 10}}});
    leaves[1]->SetDisplay(false);
    LayOut(column);

    // A hidden child sits at zero, not at the place in the flow that its index would give it.
    EXPECT_EQ(leaves[1]->GetPosition(), C2DPoint(0, 0));
    EXPECT_DOUBLE_EQ(leaves[1]->placedOrigin.x, 0.0);
    EXPECT_DOUBLE_EQ(leaves[1]->placedOrigin.y, 0.0);
    // Spare 10 goes to the one gap between the two displayed children.
    EXPECT_EQ(leaves[2]->GetPosition().y, 20);
}

TEST(GroupLayoutCellTest, FlipPlacesTheFirstChildLast) {
    CGroupLayoutCell row(0, 0, 0, 0, 0, kHorizontalLayout);
    row.SetFlip(true);
    const auto leaves = AddLeaves(row, {{{10, 5}}, {{20, 5}}});
    LayOut(row);
    EXPECT_EQ(leaves[1]->GetPosition().x, 0);
    EXPECT_EQ(leaves[0]->GetPosition().x, 20);
}

TEST(GroupLayoutCellTest, RatiosSizeChildrenFromTheInnerBox) {
    struct Case {
        // A negative ratio is not in force, and the child keeps its own 9 or 7 on that axis unless
        // it cannot be scaled.
        float widthRatio, heightRatio;
        double scaling;
        C2DSize expected;
    };
    const Case cases[] = {
        {0.5f, -1.0f, 1.0, {40, 7}}, // (100 - 2 * 10) * 0.5
        {0.0f, -1.0f, 1.0, {0, 7}},  // a ratio of 0 is in force
        {-1.0f, 0.5f, 1.0, {9, 25}}, // across the flow
        {0.5f, -1.0f, 2.0, {20, 7}}, // the child's own scaling is divided out
        {0.5f, -1.0f, 0.0, {0, 0}},  // no size for a child that cannot be scaled
    };
    for (const Case& c : cases) {
        CGroupLayoutCell row(100, 50, 10, 0, 0, kHorizontalLayout);
        row.SetAutoSize(false);
        auto* leaf = new CLeafCell(9, 7);
        leaf->SetScaling(c.scaling);
        CLayoutOptions options;
        options.SetWidthRatio(c.widthRatio);
        options.SetHeightRatio(c.heightRatio);
        row.AddCell(leaf, options, true);
        LayOut(row);
        EXPECT_EQ(leaf->GetSize(), c.expected) << c.widthRatio << " " << c.scaling;
    }
}

TEST(GroupLayoutCellTest, StackPlacesEveryChildOnTheSameBox) {
    CGroupLayoutCell stack(100, 100, 2, 2, 9, kStackLayout);
    stack.SetAutoSize(false);
    auto* positioned = new CLeafCell(10, 10);
    CLayoutOptions at;
    at.SetHPosition(5);
    at.SetVPosition(7);
    stack.AddCell(positioned, at, true);
    const auto leaves = AddLeaves(stack, {{{20, 20}, 1}, {{10, 10}}});
    LayOut(stack);

    // The margins of 2 come off the fixed 5 and 7. The spacing of 9 plays no part, as stacked
    // children do not follow each other.
    EXPECT_EQ(positioned->GetPosition(), C2DPoint(3, 5));
    EXPECT_EQ(leaves[0]->GetSize(), C2DSize(96, 96)); // flexed up to the inner box
    // Centred in the inner box: (96 - 10) / 2 = 43.
    EXPECT_EQ(leaves[1]->GetPosition(), C2DPoint(43, 43));
}

TEST(GroupLayoutCellTest, ReflowWrapsAColumnIntoColumnsSeparatedByTheMargin) {
    CGroupLayoutCell column(0, 50, 5, 0, 0, kVerticalLayout);
    column.SetAutoHeight(false);
    column.SetReflow(true);
    ASSERT_TRUE(column.IsReflow());
    // Two children of 20 fit in 50; the third would reach 60 and starts a new column. Each column
    // begins 10 + 5 further right, its width plus the horizontal margin.
    const auto leaves = AddLeaves(column, {{{10, 20}}, {{10, 20}}, {{10, 20}}, {{10, 60}}});
    LayOut(column);

    EXPECT_EQ(column.GetSize(), C2DSize(5 + 10 + 5 + 10 + 5 + 10 + 5, 50));
    const C2DPoint expected[] = {{0, 0}, {0, 20}, {15, 0}, {30, 0}};
    for (size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ(leaves[i]->GetPosition(), expected[i]) << i;
    // Taller than the column: alone in its own, and left its height.
    EXPECT_EQ(leaves[3]->GetSize(), C2DSize(10, 60));
    EXPECT_DOUBLE_EQ(leaves[2]->placedOrigin.x, 20.0);
}

TEST(GroupLayoutCellTest, AnAutomaticReflowedColumnWrapsAtItsMaximumHeight) {
    CGroupLayoutCell column(0, 0, 5, 2, 0, kVerticalLayout);
    // The -1 sets no limit on the width. The height limit includes the margins, 54 - 2 * 2 = 50,
    // so a third child of 20 does not fit.
    column.SetMaxSize({-1, 54});
    column.SetReflow(true);
    AddLeaves(column, {{{10, 20}}, {{10, 20}}, {{10, 20}}});
    LayOut(column);
    // Two columns of 40 and 20 in the 50 pixels inside the vertical margins.
    EXPECT_EQ(column.GetSize(), C2DSize(5 + 10 + 5 + 10 + 5, 2 + 40 + 2));
}

TEST(GroupLayoutCellTest, ReflowSharesFlexInsideEachColumnOnly) {
    CGroupLayoutCell column(0, 50, 5, 0, 0, kVerticalLayout);
    column.SetAutoHeight(false);
    column.SetReflow(true);
    // Columns are filled by the heights before flexing. The first then holds 40 and has 10 spare
    // for its one flexible child; the second holds 20 and has 30 spare.
    const auto leaves = AddLeaves(column, {{{10, 20}, 1}, {{10, 20}}, {{10, 20}, 1}});
    LayOut(column);

    EXPECT_EQ(leaves[0]->GetSize().height, 30);
    EXPECT_EQ(leaves[1]->GetPosition(), C2DPoint(0, 30));
    EXPECT_EQ(leaves[2]->GetSize().height, 50);
    EXPECT_EQ(leaves[2]->GetPosition(), C2DPoint(15, 0));
    for (CLeafCell* leaf : leaves)
        EXPECT_EQ(leaf->GetSize().width, 10);
}

TEST(GroupLayoutCellTest, OptionsChangedThroughTheGroupsCopyLayOutAgain) {
    CGroupLayoutCell row(100, 0, 0, 0, 0, kHorizontalLayout);
    row.SetAutoWidth(false);
    auto* leaf = new CLeafCell(30, 5);
    CLayoutOptions passed;
    // The group stores a copy of the options and returns it, so later changes to passed have no
    // effect, while a change to stored starts a new pass.
    ILayoutOptions* stored = row.AddCell(leaf, passed, true);
    ASSERT_NE(stored, nullptr);
    AddLeaves(row, {{{40, 5}}});
    LayOut(row);

    passed.SetFlex(5.0f);
    EXPECT_EQ(leaf->GetSize().width, 30);
    stored->SetFlex(1.0f);
    // The spare of 100 - 30 - 40 = 30 goes to the one flexible child, without another call to
    // LayOut.
    EXPECT_EQ(leaf->GetSize().width, 60);
}

TEST(GroupLayoutCellTest, ChildrenReportTheirFinalSizeOnceAPass) {
    CGroupLayoutCell row(100, 0, 0, 0, 0, kHorizontalLayout);
    row.SetAutoWidth(false);
    auto* leaf = new CLeafCell(9, 5);
    CLayoutOptions options;
    options.SetWidthRatio(0.2f); // sized to 20, then flexed
    options.SetFlex(1.0f);
    row.AddCell(leaf, options, true);
    AddLeaves(row, {{{10, 5}}});
    CNotificationCounter resized(leaf->GetSizeChangedEvent());
    LayOut(row);

    // The ratio first gives 100 * 0.2 = 20; the neighbour's 10 then leaves 70 to flex into, so 90.
    // The step through 20 must not be reported, or listeners would act on a size about to change.
    EXPECT_EQ(leaf->GetSize().width, 90);
    EXPECT_EQ(resized.count, 1);
}

TEST(GroupLayoutCellTest, CellsGoInAtTheInsertionPointAndLeaveUnlinked) {
    CGroupLayoutCell column(0, 0, 0, 0, 0, kVerticalLayout);
    EXPECT_EQ(column.AddCell(nullptr, CLayoutOptions(), true), nullptr);
    EXPECT_EQ(column.GetFirstCell(), nullptr);
    EXPECT_EQ(column.GetInsertionPoint(), nullptr);

    // The heights are powers of two, so each sum tells exactly which cells were counted. The cells
    // are locals, added as not owned because the group must not delete them.
    CLeafCell a(1, 1), b(1, 2), c(1, 4), d(1, 8);
    column.AddCell(&a, CLayoutOptions(), false);
    column.AddCell(&b, CLayoutOptions(), false);
    EXPECT_EQ(column.GetInsertionPoint(), &b);
    // A null insertion point puts the next cell at the front; otherwise it goes in right after the
    // point.
    column.SetInsertionPoint(nullptr);
    column.AddCell(&c, CLayoutOptions(), false); // c a b
    column.SetInsertionPoint(&a);
    column.AddCell(&d, CLayoutOptions(), false); // c a d b
    EXPECT_EQ(column.GetInsertionPoint(), &d);
    LayOut(column);
    EXPECT_EQ(column.GetFirstCell(), &c);
    EXPECT_EQ(a.GetPosition().y, 4);
    EXPECT_EQ(d.GetPosition().y, 5);
    EXPECT_EQ(b.GetPosition().y, 13);

    CLeafCell stranger(1, 1);
    column.RemoveCell(&stranger, true); // not a child: only the insertion point moves
    EXPECT_EQ(column.GetInsertionPoint(), &b);

    column.RemoveCell(&d, true); // not owned: never deleted
    EXPECT_EQ(d.GetParentCell(), nullptr);
    // The heights left are 4 + 1 + 2 = 7, measured again without a call to LayOut.
    EXPECT_EQ(column.GetSize().height, 7);

    a.DetachFromParent();
    EXPECT_EQ(a.GetParentCell(), nullptr);
    EXPECT_EQ(column.GetSize().height, 6);

    // The cells are declared after the column and so are destroyed before it; unlinking them here
    // means the column no longer refers to them by then.
    column.RemoveAllCells();
    EXPECT_EQ(b.GetParentCell(), nullptr);
    EXPECT_EQ(column.GetSize(), C2DSize(0, 0));
}

} // namespace
} // namespace Tovik::Layout
