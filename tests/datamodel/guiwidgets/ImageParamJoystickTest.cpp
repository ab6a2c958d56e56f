/*
 * Drives an image joystick through its parameters, mouse and keyboard, and checks the thumb's
 * position, its drawing, its hit area and the resulting values. Parameter changes move the thumb,
 * while drags and keys go through the driver to the controls and come back as parameter values.
 * SJoystick supplies the geometry that the numbers in most tests rest on; the last test builds its
 * own stick with only an x parameter.
 */
#include "datamodel/guiwidgets/ImageParamJoystick.h"

#include "ButtonTestSupport.h"
#include "ImageWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Keys = Tovik::GUI::Keys;
using GUIWidgets::CGUIImageParamJoystick;
using GUIWidgets::CRendered;
using GUIWidgets::TaggedImage;
using KnobInput::CKey;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::CTestTimers;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using WidgetInputTest::CButtonDriver;

// Tags must differ from each other and from 0, which TagAt returns where nothing was drawn.
constexpr std::uint8_t kNormalTag = 1;
constexpr std::uint8_t kPushedTag = 4;

// A hosted 100 x 60 joystick with margins of 10 and 5 and a 10 x 6 thumb, on continuous
// parameters at 0.5.
struct SJoystick {
    // Member order matters: the stick is built on the addresses of the parameters and timers, and
    // the graphics reference and driver are built on the stick. Destruction runs the other way
    // round.
    CParam x{0.5}, y{0.5}, z{0.5};
    CTestTimers timers;
    CGUIImageParamJoystick stick{&x, &y, &z, &timers};
    GUIWidgets::CImageJoystickGraphics& graphics = stick.GetJoystickGraphics();
    CButtonDriver driver{stick};

    SJoystick() {
        // A count of -1 makes each axis continuous, so values such as 0.9 are not snapped to a
        // position.
        for (auto* control :
             {&stick.GetXParamControl(), &stick.GetYParamControl(), &stick.GetZParamControl()})
            control->SetPositionsCount(-1);
        graphics.SetImage(GUIWidgets::PushableWidget::kNormal,
                          GUIWidgets::TaggedImage(10, 6, kNormalTag));
        graphics.SetImage(GUIWidgets::PushableWidget::kPushed,
                          GUIWidgets::TaggedImage(10, 6, kPushedTag));
        graphics.SetThumbSize(-1, -1);
        graphics.SetHorizontalMargin(10);
        graphics.SetVerticalMargin(5);
        graphics.SetSize({100, 60});
    }
};

// The vertical axis runs upwards, so y = 0 is at the bottom. The margins leave 80 x 50 pixels,
// giving a centre of (10 + 80x, 5 + 50(1 - y)).
TEST(ImageParamJoystick, TheThumbBoxIsCentredOnThePositionsWithinTheMargins) {
    struct SCase {
        double x, y;
        C2DPoint thumb;
    };
    // Centres (10, 55), (90, 5) and (50, 30); the box's corner is half the thumb off.
    for (const SCase& test :
         {SCase{0, 0, {5, 52}}, SCase{1, 1, {85, 2}}, SCase{0.5, 0.5, {45, 27}}}) {
        SCOPED_TRACE(testing::Message() << test.x << ", " << test.y);
        SJoystick j;
        j.x.SetValue(test.x);
        j.y.SetValue(test.y);
        EXPECT_EQ(j.graphics.GetThumbPosition(), test.thumb);
        EXPECT_EQ(j.graphics.GetThumbBoxSize(), C2DSize(10, 6));
    }
}

TEST(ImageParamJoystick, TheThumbIsDrawnWhereThePositionsPutIt) {
    SJoystick j;
    j.x.SetValue(0);
    j.y.SetValue(0);
    const CRendered low(j.graphics, {100, 60});
    EXPECT_EQ(low.TagAt(5, 52), kNormalTag);
    EXPECT_EQ(low.SourceXAt(5, 52), 0);
    EXPECT_EQ(low.SourceYAt(5, 52), 0);
    // The last pixel of the 10 x 6 image lands at (5 + 9, 52 + 5), which shows it is drawn
    // unscaled.
    EXPECT_EQ(low.SourceXAt(14, 57), 9);
    EXPECT_EQ(low.SourceYAt(14, 57), 5);
    EXPECT_EQ(low.TagAt(4, 52), 0);
    EXPECT_EQ(low.TagAt(15, 52), 0);
    EXPECT_EQ(low.TagAt(85, 2), 0);

    // Moving redraws the old and the new box; pressing shows the pushed thumb.
    GUIWidgets::CRedrawLog redraws(j.graphics);
    j.x.SetValue(1);
    j.y.SetValue(1);
    // Stops the test here if nothing was recorded, as back() and the index below need an element.
    ASSERT_FALSE(redraws.rects.empty());
    EXPECT_EQ(redraws.rects.back(), C2DRectangle(85, 2, 10, 6));
    // x and y change one after the other, so there may be requests for the intermediate place;
    // only the first and the last are fixed.
    EXPECT_EQ(redraws.rects[0], C2DRectangle(5, 52, 10, 6));
    j.driver.Press();
    const CRendered high(j.graphics, {100, 60});
    EXPECT_EQ(high.TagAt(85, 2), kPushedTag);
    EXPECT_EQ(high.SourceXAt(94, 7), 9);
    EXPECT_EQ(high.TagAt(5, 52), 0);
}

TEST(ImageParamJoystick, ALargerThumbBoxCarriesTheImageAtItsBottomRightAndIsWhatIsHit) {
    SJoystick j;
    // Box 20 x 12 centred on (50, 30): corner (40, 24); the 10 x 6 image from (50, 30).
    j.graphics.SetThumbSize(20, 12);
    EXPECT_EQ(j.graphics.GetThumbPosition(), C2DPoint(40, 24));
    const CRendered image(j.graphics, {100, 60});
    EXPECT_EQ(image.TagAt(49, 30), 0);
    EXPECT_EQ(image.TagAt(50, 30), kNormalTag);
    EXPECT_EQ(image.SourceXAt(59, 35), 9);
    // This corner is hit although no image pixel is drawn there: the box decides, not the picture.
    // Its right edge is exclusive, so x = 60 is already outside.
    EXPECT_TRUE(j.graphics.HitTest({40, 24}));
    EXPECT_TRUE(j.graphics.HitTest({59, 35}));
    EXPECT_FALSE(j.graphics.HitTest({60, 30}));
    // Without a thumb size the image itself is hit.
    j.graphics.SetThumbSize(-1, -1);
    EXPECT_TRUE(j.graphics.HitTest({45, 27}));
    EXPECT_FALSE(j.graphics.HitTest({44, 27}));
    EXPECT_FALSE(j.graphics.HitTest({45, 33}));
}

TEST(ImageParamJoystick, TheThumbFollowsThePointerOneToOne) {
    SJoystick j;
    // 80 x 50 usable pixels: 40 right and 25 up reach the top-right corner.
    j.driver.Mouse().OnLeftButtonDown(CMouse({50, 30}));
    // The thumb starts at 0.5 on both axes; 40 / 80 and 25 / 50 each add 0.5, which is exactly the
    // upper end.
    j.driver.Mouse().OnMouseDrag(CMouse({90, 5}));
    EXPECT_NEAR(j.x.GetValue(), 1, 1e-9);
    EXPECT_NEAR(j.y.GetValue(), 1, 1e-9);
    EXPECT_EQ(j.graphics.GetThumbPosition(), C2DPoint(85, 2));
    j.driver.Mouse().OnLeftButtonUp(CMouse({90, 5}));

    // A new size or margin re-places the thumb and sets both ranges again.
    j.graphics.SetSize({200, 60});
    // The usable width is now 200 - 20 = 180, so the centre at x = 1 is 190 and the box starts at
    // 185.
    EXPECT_EQ(j.graphics.GetThumbPosition(), C2DPoint(185, 2));
    j.graphics.SetVerticalMargin(0);
    EXPECT_EQ(j.stick.GetMouseControl().GetXPixelRange(), 180);
    EXPECT_EQ(j.stick.GetMouseControl().GetYPixelRange(), 60);
    // Each repeat moves one pixel of the 180 pixel range, so 18 repeats take 18 / 180 = 0.1 off
    // the value of 1.
    j.driver.Key(CKey(Keys::kArrowLeft, 0, 18));
    EXPECT_NEAR(j.x.GetValue(), 0.9, 1e-9);
}

TEST(ImageParamJoystick, AnAxisWithoutAParameterIsLeftAlone) {
    CParam x(0.5);
    CTestTimers timers;
    CGUIImageParamJoystick stick(&x, nullptr, nullptr, &timers);
    stick.GetXParamControl().SetPositionsCount(-1);
    stick.GetJoystickGraphics().SetSize({40, 40});
    CButtonDriver driver(stick);
    driver.Mouse().OnLeftButtonDown(CMouse({20, 20}));
    // The 10 pixels to the right are a quarter of the width of 40, taking x from 0.5 to 0.75. The
    // vertical part has no parameter to change.
    driver.Mouse().OnMouseDrag(CMouse({30, 0}));
    driver.Mouse().OnLeftButtonUp(CMouse({30, 0}));
    driver.Mouse().OnMouseWheel(CMouse({}, 0, 3));
    stick.SetFineEditDialogEnabled(false);
    driver.Mouse().OnLeftDoubleClick(CMouse({20, 20}));
    EXPECT_NEAR(x.GetValue(), 0.75, 1e-9);
    EXPECT_EQ(stick.GetMouseControl().GetFineEditDialog(), nullptr);
    // A second on the test clock gives the wheel burst time to end, after which no timer may be
    // left running.
    timers.Advance(1000);
    EXPECT_EQ(timers.Running(), 0u);
}

} // namespace
