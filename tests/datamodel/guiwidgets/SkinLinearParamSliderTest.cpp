/*
 * Sizes image sliders, sends them presses, drags and keys, and checks the parameter and its
 * gestures. A press beside the thumb jumps to the point and a drag moves on from there, while a
 * press on the thumb skips the jump. The track is the bar without its margins, and its length is
 * also the pixel range for drags and key steps until another is set. Without slider graphics, the
 * size of the widget's content takes the place of the track.
 */
#include "datamodel/guiwidgets/SkinLinearParamSlider.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/ImageWidgetTestSupport.h"
#include "datamodel/guiwidgets/InputEventsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Objects = Tovik::DataModel::Objects;
namespace Controls = Tovik::DataModel::Controls;
using GUIWidgets::CGUIImageParamKnob;
using GUIWidgets::CParamSliderMouseTarget;
using GUIWidgets::CRendered;
using GUIWidgets::CSkinLinearParamSlider;
using GUIWidgets::CTestKey;
using GUIWidgets::CTestMouse;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DSize;
using Tovik::GUI::IWidgetBase;

constexpr unsigned kAltHeld = 1u << 0;

// A real parameter over 0..1 with default 0.3.
struct CSliderParam : Objects::CCaptureParam {
    explicit CSliderParam(double value) {
        m_info.Set(Objects::CParamInfo(2, 0, 1, 0.3));
        SetValue(value);
    }
};

// Counts the gestures of a control and notes the value each began at.
struct CGestureCount {
    // The control is held by reference and must outlive the counter, whose destructor takes both
    // commands off its events.
    explicit CGestureCount(Controls::CParamControl& control)
        : m_control(control) {
        control.GetBeginCaptureEvent().AppendListener(&m_begin);
        control.GetEndCaptureEvent().AppendListener(&m_end);
    }
    ~CGestureCount() {
        m_control.GetBeginCaptureEvent().RemoveListener(&m_begin);
        m_control.GetEndCaptureEvent().RemoveListener(&m_end);
    }
    void OnBegin() {
        ++begins;
        // Read at the moment the capture begins, so a jump made too early would show up here as a
        // changed value.
        valueAtBegin = m_control.PositionToValue(m_control.GetPosition());
    }
    void OnEnd() { ++ends; }
    int begins = 0;
    int ends = 0;
    // Outside 0..1, so a gesture that never began cannot match a start value.
    double valueAtBegin = -1;

private:
    Controls::CParamControl& m_control;
    Tovik::Core::TCommand<CGestureCount> m_begin{this, &CGestureCount::OnBegin};
    Tovik::Core::TCommand<CGestureCount> m_end{this, &CGestureCount::OnEnd};
};

// A slider sized as the skin loader sizes it: the bar and thumb fitted to their images (normal
// state only), then the graphics to what shows both.
void SizeLikeTheLoader(CSkinLinearParamSlider& slider, bool horizontal, C2DSize bar, int start,
                       int end, C2DSize thumb) {
    // Continuous, so that the expected values follow from pixels and are not rounded to positions.
    slider.GetParamControl().SetPositionsCount(-1);
    slider.SetHorizontal(horizontal);
    auto& graphics = slider.GetSliderGraphics();
    auto& drawer = graphics.GetBar();
    drawer.SetStartMargin(start);
    drawer.SetEndMargin(end);
    drawer.GetOffImages().SetNormalImage(
        IWidgetBase::kStateNormal, GUIWidgets::TaggedImage(bar.width, bar.height, 1), nullptr);
    drawer.GetOnImages().SetNormalImage(IWidgetBase::kStateNormal,
                                        GUIWidgets::TaggedImage(bar.width, bar.height, 2), nullptr);
    // A thumb width of 0 stands for a slider without a thumb image.
    if (thumb.width > 0)
        graphics.GetThumb().GetImageCatalog().SetNormalImage(
            IWidgetBase::kStateNormal, GUIWidgets::TaggedImage(thumb.width, thumb.height, 3),
            nullptr);
    // The images come first, because fitting measures them, and the total comes last, because it
    // is computed from the bar and the thumb.
    drawer.FitSizeToImages();
    graphics.GetThumb().FitSizeToImages();
    graphics.SetSize(graphics.ComputeSize());
}

// An empty drags list makes a plain click. The modifiers in held go with the press and not with
// the moves.
struct SPress {
    C2DPoint at;
    unsigned held = 0;
    std::vector<C2DPoint> drags = {};
};

struct SSliderCase {
    const char* name;
    bool horizontal;
    double start;
    SPress press;
    double expected;
};

TEST(ImageParamSlider, APressOnTheTrackJumpsThereAndDragsOnInOneGesture) {
    // Horizontal: a 200 x 10 bar, margins 10 and 10, a thumb 21 wide (no overhang): the track
    // runs from x = 10 over 180 pixels. Vertical: a 10 x 100 bar without margins or thumb.
    const SSliderCase cases[] = {
        {"to the middle", true, 0.1, {{100, 5}}, 0.5},
        {"then 18 px right", true, 0.1, {{100, 5}, 0, {{118, 5}}}, 0.6},
        {"past the end", true, 0.1, {{250, 5}}, 1},
        // The thumb at 0.1 covers x = 18 to 38: no jump, a relative drag.
        {"on the thumb", true, 0.1, {{25, 5}}, 0.1},
        {"on the thumb, dragged", true, 0.1, {{25, 5}, 0, {{43, 5}}}, 0.2},
        {"alt resets without jumping", true, 0.9, {{100, 5}, kAltHeld}, 0.3},
        {"vertical quarter", false, 0.1, {{5, 25}}, 0.75},
        {"vertical top", false, 0.1, {{5, 0}}, 1},
        {"vertical below the bar", false, 0.6, {{5, 150}}, 0},
    };
    for (const SSliderCase& test : cases) {
        SCOPED_TRACE(test.name);
        CSliderParam param(test.start);
        CSkinLinearParamSlider slider(&param);
        if (test.horizontal)
            SizeLikeTheLoader(slider, true, {200, 10}, 10, 10, {21, 10});
        else
            SizeLikeTheLoader(slider, false, {10, 100}, 0, 0, {});
        CGestureCount gestures(slider.GetParamControl());
        auto& mouse = slider.GetMouseControl();
        // Horizontally 100 lies 90 of 180 pixels into the track, which is 0.5. Vertically the top
        // is 1, so 25 of 100 gives 1 - 0.25 = 0.75. Points past either end are clamped to 0 or 1.
        mouse.OnLeftButtonDown(CTestMouse(test.press.at, test.press.held));
        // After the jump to 0.5, the move from 100 to 118 adds 18 / 180 = 0.1. On the thumb, 25 to
        // 43 adds the same 0.1 to the untouched 0.1.
        for (const C2DPoint& point : test.press.drags)
            mouse.OnMouseDrag(CTestMouse(point));
        // Released at the press point even after a drag: the release ends the gesture but does not
        // write a value from its position.
        mouse.OnLeftButtonUp(CTestMouse(test.press.at));
        EXPECT_NEAR(param.GetValue(), test.expected, 1e-9);
        // The Alt reset is held to this as well: one gesture, begun at 0.9 and ending at the
        // default 0.3.
        EXPECT_EQ(gestures.begins, 1);
        EXPECT_EQ(gestures.ends, 1);
        EXPECT_NEAR(gestures.valueAtBegin, test.start, 1e-9); // the jump is inside the gesture
    }
}

TEST(ImageParamSlider, ResizingTheBarResetsBothPixelRangesToTheTrackLength) {
    CSliderParam param(0);
    CSkinLinearParamSlider slider(&param);
    SizeLikeTheLoader(slider, true, {200, 10}, 10, 10, {21, 10});
    // The track is 200 - 10 - 10 = 180 pixels long, and one key step equals one pixel.
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 180);

    // A skin's range holds until the next resize.
    slider.SetPixelRange(50);
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 50);
    // 300 less both margins is 280, which replaces the 50 set by hand.
    slider.GetSliderGraphics().SetSize({300, 10});
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 280);
    auto& mouse = slider.GetMouseControl();
    // At value 0 the 21 px thumb is centred on x = 10 and reaches to 20, so the press at 15 does
    // not jump. The drag of 28 px then adds 28 / 280 = 0.1, which shows that the mouse got the new
    // range too.
    mouse.OnLeftButtonDown(CTestMouse({15, 5})); // on the thumb
    mouse.OnMouseDrag(CTestMouse({43, 5}));
    mouse.OnLeftButtonUp(CTestMouse({43, 5}));
    EXPECT_NEAR(param.GetValue(), 0.1, 1e-9);
}

TEST(ImageParamSlider, AZeroLengthTrackSetsZeroAndNeitherDragsNorStepsBackwards) {
    // Margins that eat the whole bar.
    CSliderParam param(0.5);
    CSkinLinearParamSlider slider(&param);
    // 20 - 15 - 15 is -10, which has to count as a length of 0.
    SizeLikeTheLoader(slider, true, {20, 10}, 15, 15, {});
    EXPECT_EQ(slider.GetKeyboardControl().GetStepSize(), 0);
    auto& mouse = slider.GetMouseControl();
    // With no length to divide by, the press writes 0 over the initial 0.5.
    mouse.OnLeftButtonDown(CTestMouse({10, 5}));
    EXPECT_EQ(param.GetValue(), 0);
    // Taken as -10, the range would turn this move of -20 px into +2 and push the value to 1.
    mouse.OnMouseDrag(CTestMouse({-10, 5}));
    mouse.OnLeftButtonUp(CTestMouse({-10, 5}));
    EXPECT_EQ(param.GetValue(), 0);
    // Arrow down subtracts the step size, so a negative step would raise the value here.
    slider.GetKeyboardControl().OnKeyDown(CTestKey(Tovik::GUI::Keys::kArrowDown));
    slider.GetKeyboardControl().OnKeyUp(CTestKey(Tovik::GUI::Keys::kArrowDown));
    EXPECT_EQ(param.GetValue(), 0);
    CRendered(slider.GetGraphics(), {20, 10}); // drawing stays defined
}

TEST(ImageParamSlider, TakesInputThroughItsLightWidgetAndShowsItsOwnState) {
    CSliderParam param(0.1);
    CSkinLinearParamSlider slider(&param);
    SizeLikeTheLoader(slider, true, {200, 10}, 10, 10, {21, 10});
    const auto& graphics = slider.GetSliderGraphics();
    EXPECT_EQ(graphics.GetBar().GetImageIndex(), IWidgetBase::kStateNormal);
    // The light widget's own target sets the hover state and passes presses down the chain.
    auto& light = slider.GetMouseTarget();
    light.OnMouseEnter(CTestMouse({100, 5}));
    EXPECT_EQ(graphics.GetBar().GetImageIndex(), IWidgetBase::kStateMouseOver);
    EXPECT_EQ(graphics.GetThumb().GetCurrentImage(), IWidgetBase::kStateMouseOver);
    // The thumb at 0.1 is centred on 28, so 100 is beside it and the press jumps to 90 / 180 =
    // 0.5.
    light.OnLeftButtonDown(CTestMouse({100, 5}));
    EXPECT_TRUE(slider.GetWidgetState().GetPushed());
    light.OnLeftButtonUp(CTestMouse({100, 5}));
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-9);
    EXPECT_FALSE(slider.GetWidgetState().GetPushed());
    // No mouse leave was sent, so the disabled state has to win over hover on the bar and the
    // thumb alike.
    slider.SetEnabled(false);
    EXPECT_EQ(graphics.GetBar().GetImageIndex(), IWidgetBase::kStateDisabled);
    EXPECT_EQ(graphics.GetThumb().GetCurrentImage(), IWidgetBase::kStateDisabled);
}

TEST(ParamSliderMouseTarget, WithoutGraphicsTheWholeWidgetIsTheTrack) {
    struct {
        bool horizontal;
        C2DSize size;
        C2DPoint at;
        double expected;
    } const cases[] = {
        {true, {100, 50}, {25, 10}, 0.25},
        {false, {100, 50}, {25, 10}, 0.8},
        {true, {0, 50}, {25, 10}, 0},
        {false, {100, 0}, {25, 10}, 0},
    };
    for (const auto& test : cases) {
        CSliderParam param(0.5);
        CGUIImageParamKnob widget; // any widget: its content's size is the track
        widget.GetKnobGraphics().SetSize(test.size);
        // This control is made apart from the widget, which supplies the size and the state.
        Controls::CParamControl control(&param);
        control.SetPositionsCount(-1);
        CParamSliderMouseTarget mouse(nullptr, widget, widget.GetWidgetState(), control, nullptr,
                                      nullptr);
        mouse.SetHorizontal(test.horizontal);
        // Across, 25 / 100 = 0.25; upright, 1 - 10 / 50 = 0.8. A size of 0 along the axis in use
        // cannot be divided by and writes 0 over the initial 0.5.
        mouse.OnLeftButtonDown(CTestMouse(test.at));
        mouse.OnLeftButtonUp(CTestMouse(test.at));
        EXPECT_NEAR(param.GetValue(), test.expected, 1e-9);
    }
}

} // namespace
