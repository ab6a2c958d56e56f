/*
 * Checks the defaults of layout options, which setter calls raise the changed event, and what a
 * copy takes over. Setters compare with the value in force and stay silent when nothing changes,
 * so repeating a call costs its listeners nothing.
 */
#include "layout/LayoutOptions.h"

#include "LayoutTestCells.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace Tovik::Layout {
namespace {

using Tovik::Testing::CNotificationCounter;

TEST(LayoutOptionsTest, FreshOptionsAreCentredWithoutPositionRatioOrFlex) {
    const CLayoutOptions options;
    EXPECT_EQ(options.GetHAlign(), 1);
    EXPECT_EQ(options.GetVAlign(), 1);
    // Whether a position is set is reported apart from its value, which keeps 0 usable as a real
    // position.
    EXPECT_FALSE(options.IsHPositionSet());
    EXPECT_FALSE(options.IsVPositionSet());
    // A ratio of -1 means none is set; 0 is a ratio of its own.
    EXPECT_EQ(options.GetWidthRatio(), -1.0f);
    EXPECT_EQ(options.GetHeightRatio(), -1.0f);
    EXPECT_EQ(options.GetFlex(), 0.0f);
}

TEST(LayoutOptionsTest, OnlyEffectiveChangesNotify) {
    struct Case {
        const char* name;
        std::function<void(CLayoutOptions&)> change;
        int notifications;
    };
    const Case cases[] = {
        {"h_align unchanged", [](CLayoutOptions& o) { o.SetHAlign(1); }, 0},
        {"v_align changed", [](CLayoutOptions& o) { o.SetVAlign(2); }, 1},
        // The position was not in force yet, so 0 is a change.
        {"h_position 0 on fresh options", [](CLayoutOptions& o) { o.SetHPosition(0); }, 1},
        {"v_position twice",
         [](CLayoutOptions& o) {
             // The first call puts the position in force and notifies; the second finds the same
             // value and does not.
             o.SetVPosition(7);
             o.SetVPosition(7);
         },
         1},
        {"ratio -1 unchanged", [](CLayoutOptions& o) { o.SetWidthRatio(-1.0f); }, 0},
        {"ratio 0 is a change", [](CLayoutOptions& o) { o.SetHeightRatio(0.0f); }, 1},
        {"flex twice",
         [](CLayoutOptions& o) {
             o.SetFlex(0.5f);
             o.SetFlex(0.5f);
         },
         1},
        {"odd alignment value is stored", [](CLayoutOptions& o) { o.SetHAlign(9); }, 1},
    };
    for (const Case& c : cases) {
        CLayoutOptions options;
        // Subscribed before the change runs, on options made fresh for each case, so the count
        // holds that case's events alone.
        CNotificationCounter counter(options.GetChangedEvent());
        c.change(options);
        EXPECT_EQ(counter.count, c.notifications) << c.name;
    }
}

TEST(LayoutOptionsTest, CopiesTakeTheValuesButNoListeners) {
    CLayoutOptions original;
    // Position 0 tests that the copy takes over the set state too, since a value of 0 alone could
    // not show it.
    original.SetHPosition(0);
    original.SetWidthRatio(0.25f);
    original.SetFlex(3.0f);
    original.SetVAlign(0);
    CNotificationCounter counter(original.GetChangedEvent());

    CLayoutOptions copy(original);
    EXPECT_TRUE(copy.IsHPositionSet());
    EXPECT_FALSE(copy.IsVPositionSet());
    EXPECT_EQ(copy.GetWidthRatio(), 0.25f);
    EXPECT_EQ(copy.GetFlex(), 3.0f);
    EXPECT_EQ(copy.GetVAlign(), 0);

    // The counter listens to the original only: a change to the copy must neither reach it nor
    // alter the original's flex.
    copy.SetFlex(4.0f);
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(original.GetFlex(), 3.0f);
}

} // namespace
} // namespace Tovik::Layout
