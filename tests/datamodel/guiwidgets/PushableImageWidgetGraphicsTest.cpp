/*
 * Checks that the graphics draw, size and hit-test by the images in their slots. Changing the
 * state value makes the graphics raise their invalidate event, and the next draw uses the slot of
 * the new state. The graphics own the images they are given; the fixture keeps plain pointers to
 * read the draw counts.
 */
#include "datamodel/guiwidgets/PushableImageWidgetGraphics.h"

#include "GraphTestSupport.h"
#include "WidgetInputTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace PushableWidget = GUIWidgets::PushableWidget;
using GUIWidgets::CPushableImageWidgetGraphics;
using GUIWidgets::CPushableWidgetStateValue;
using GUIWidgets::SRedrawCounter;
using Tovik::Core::C2DSize;
using WidgetInputTest::CTestImage;

// The graphics over a state value, with a counting image in each of the five slots.
class PushableImageWidgetGraphics : public ::testing::Test {
protected:
    PushableImageWidgetGraphics() {
        // Widths grow while heights shrink, from 10 x 30 to 14 x 26, so the fitted 14 x 30 takes
        // its width from the last image and its height from the first.
        for (int i = 0; i < 5; ++i)
            graphics.SetImage(i, images[i] = new CTestImage({10 + i, 30 - i}));
        graphics.GetInvalidateEvent().AppendListener(&redraws);
    }
    // The counter is declared after the graphics and so destroyed before them; it has to leave the
    // event while both still exist.
    ~PushableImageWidgetGraphics() override {
        graphics.GetInvalidateEvent().RemoveListener(&redraws);
    }

    CPushableWidgetStateValue state{PushableWidget::kNormal};
    CPushableImageWidgetGraphics graphics{state};
    std::array<CTestImage*, 5> images{};
    SRedrawCounter redraws;
};

TEST_F(PushableImageWidgetGraphics, EachStateShowsTheImageOfItsSlot) {
    const struct {
        PushableWidget::EStateValue state;
        int slot;
    } cases[] = {
        {PushableWidget::kPushed, 4},   {PushableWidget::kHover, 3},  {PushableWidget::kFocused, 2},
        {PushableWidget::kDisabled, 0}, {PushableWidget::kNormal, 1},
    };
    WidgetInputTest::DrawOnce(graphics); // from the start, the state it was built with
    EXPECT_EQ(images[PushableWidget::kNormal]->draws, 1);
    EXPECT_EQ(images[PushableWidget::kDisabled]->draws, 0);
    int expectedRedraws = 0;
    // The value starts at normal, so normal comes last in the table: each SetValue is then a real
    // change and brings one redraw.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.slot);
        state.SetValue(test.state);
        EXPECT_EQ(redraws.redraws, ++expectedRedraws); // the drawer's request, forwarded
        // Draws are compared as differences, since the counts run on from step to step and the
        // normal image was already drawn above.
        std::array<int, 5> before{};
        for (int i = 0; i < 5; ++i)
            before[i] = images[i]->draws;
        WidgetInputTest::DrawOnce(graphics);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(images[i]->draws - before[i], i == test.slot ? 1 : 0) << i;
    }
}

TEST_F(PushableImageWidgetGraphics, SizesFollowTheLargestImageAndStayTheGraphicsOwn) {
    graphics.FitSizeToImages();
    EXPECT_EQ(graphics.GetSize(), C2DSize(14, 30));
    EXPECT_EQ(graphics.GetDrawer().GetSize(), C2DSize(14, 30));
    graphics.SetSize({50, 50});
    // The larger graphics size does not reach the drawer, which stays at its fitted size.
    EXPECT_EQ(graphics.GetDrawer().GetSize(), C2DSize(14, 30));

    // Past the five slots an image is not taken (and not leaked).
    graphics.SetImage(5, new CTestImage({99, 99}));
    graphics.SetImage(-1, new CTestImage({99, 99}));
    graphics.FitSizeToImages();
    EXPECT_EQ(graphics.GetSize(), C2DSize(14, 30));

    CPushableWidgetStateValue bare{PushableWidget::kNormal};
    CPushableImageWidgetGraphics empty(bare);
    empty.FitSizeToImages();
    EXPECT_EQ(empty.GetSize(), C2DSize(0, 0));
}

TEST_F(PushableImageWidgetGraphics, AnEmptySlotDrawsNothingAndIsNeverHit) {
    graphics.FitSizeToImages();
    graphics.SetImage(4, nullptr);
    state.SetValue(PushableWidget::kPushed);
    WidgetInputTest::DrawOnce(graphics);
    for (int i = 0; i < 4; ++i) // the fifth image went with its slot
        EXPECT_EQ(images[i]->draws, 0);
    // (1, 1) lies inside the fitted size, so the miss comes from the empty slot and not from the
    // bounds.
    EXPECT_FALSE(graphics.HitTest({1, 1}));
    state.SetValue(PushableWidget::kNormal);
    EXPECT_TRUE(graphics.HitTest({1, 1}));
}

} // namespace
