/*
 * Tests a switch that holds its parameter at 1 while it is pressed and puts it back to 0 when the
 * hold ends. The fixture feeds mouse and key input through a driver, records each changed value in
 * one vector and counts gesture begins and ends. The tests compare that shared record with the
 * pushed state the widget shows, so a missing, doubled or late write shows up as a wrong sequence.
 */
#include "datamodel/guiwidgets/GUIImageParamToggleSwitch.h"

#include "ButtonTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace Keys = Tovik::GUI::Keys;
using KnobInput::CGestures;
using KnobInput::CKey;
using KnobInput::CMouse;
using KnobInput::CParam;
using Tovik::DataModel::GUIWidgets::CGUIImageParamToggleSwitch;
using WidgetInputTest::CButtonDriver;
namespace PushableWidget = Tovik::DataModel::GUIWidgets::PushableWidget;

// A switch on a parameter 0..1, with the values the parameter took and its gestures.
class ImageParamToggleSwitch : public ::testing::Test {
protected:
    // Registering in the body is safe because every member, the listener included, is built by
    // then. The destructor has to take it off again, since the listener is destroyed before the
    // parameter that refers to it.
    ImageParamToggleSwitch() { param.GetValueChangedEvent().AddListener(&valueListener); }
    ~ImageParamToggleSwitch() override {
        param.GetValueChangedEvent().RemoveListener(&valueListener);
    }

    void OnValue() { values.push_back(param.GetValue()); }

    CParam param{0};
    CGUIImageParamToggleSwitch toggle{&param};
    CButtonDriver driver{toggle};
    CGestures gestures{param};
    std::vector<double> values;
    Tovik::Core::TCommand<ImageParamToggleSwitch> valueListener{this,
                                                                &ImageParamToggleSwitch::OnValue};
};

TEST_F(ImageParamToggleSwitch, HoldsOneOnlyWhileHeldInOneGesture) {
    driver.Press();
    EXPECT_EQ(param.GetValue(), 1);
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(toggle.GetWidgetState().GetValue(), PushableWidget::kPushed);
    driver.Release();
    EXPECT_EQ(values, (std::vector<double>{1, 0}));
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_NE(toggle.GetWidgetState().GetValue(), PushableWidget::kPushed);

    // Leaving with the button held lets go; coming back holds again, in a new gesture.
    driver.Press();
    driver.Leave();
    EXPECT_EQ(param.GetValue(), 0);
    EXPECT_FALSE(param.IsCapturing());
    driver.Enter();
    EXPECT_EQ(param.GetValue(), 1);
    driver.Leave();
    driver.Release(); // outside: nothing more
    // Three holds give three pairs: press and release, press and leave, then the re-entry and the
    // second leave. The release outside adds neither a value nor a gesture end.
    EXPECT_EQ(values, (std::vector<double>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(gestures.begins, 3);
    EXPECT_EQ(gestures.ends, 3);
    driver.Enter(); // the release was seen: no hold
    EXPECT_EQ(param.GetValue(), 0);
}

TEST_F(ImageParamToggleSwitch, ALostCaptureEndsTheHoldForGood) {
    driver.Press();
    // Unlike the plain leave in the test above, this one also drops the pressed state, so the next
    // enter finds nothing to resume and the value stays 0.
    driver.Leave(false);
    EXPECT_EQ(param.GetValue(), 0);
    driver.Enter();
    EXPECT_EQ(param.GetValue(), 0);
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(gestures.ends, 1);
}

TEST_F(ImageParamToggleSwitch, KeysAndMouseShareTheOneHold) {
    // Auto-repeat changes nothing.
    for (int i = 0; i < 3; ++i)
        driver.Keys().OnKeyDown(CKey(Keys::kArrowDown));
    EXPECT_EQ(gestures.begins, 1);
    // The mouse release ends the hold; the key release then does nothing.
    driver.Press();
    driver.Release();
    driver.Keys().OnKeyUp(CKey(Keys::kArrowDown));
    // The key wrote the 1 and the mouse release the 0. The press in between found the hold already
    // open and added no second 1 or gesture.
    EXPECT_EQ(values, (std::vector<double>{1, 0}));
    EXPECT_EQ(gestures.ends, 1);

    EXPECT_TRUE(driver.Keys().WantsKey(CKey(Keys::kEnter)));
    EXPECT_FALSE(driver.Keys().WantsKey(CKey(Keys::kSpace)));
    toggle.GetUserControl().GetDefaultKeys().SetEnabled(false);
    EXPECT_FALSE(driver.Keys().WantsKey(CKey(Keys::kEnter)));
    // The key is sent although it is not wanted, which shows that the handler itself ignores it
    // too.
    driver.Keys().OnKeyDown(CKey(Keys::kEnter));
    EXPECT_EQ(param.GetValue(), 0);
    EXPECT_EQ(gestures.begins, 1);
}

TEST_F(ImageParamToggleSwitch, ADisabledControlStillShowsThePushAndWritesNothing) {
    toggle.GetParamControl().SetEnabled(false);
    driver.Press();
    EXPECT_EQ(toggle.GetWidgetState().GetValue(), PushableWidget::kPushed);
    EXPECT_EQ(toggle.GetImageGraphics().GetDrawer().GetCurrentImage(), PushableWidget::kPushed);
    driver.Release();
    EXPECT_TRUE(values.empty());
    // The right button and the wheel pass through untouched.
    toggle.GetParamControl().SetEnabled(true);
    // The control is enabled again first, because a disabled one would write nothing whatever the
    // input and the check would prove nothing.
    driver.RightClick();
    driver.Mouse().OnMouseWheel(CMouse({1, 1}, 0, 1));
    EXPECT_TRUE(values.empty());
}

} // namespace
