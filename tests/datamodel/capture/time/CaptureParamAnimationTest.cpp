/*
 * Checks a parameter that stands in front of another one and animates it. A value written to the
 * animator is its own value at once, while the connected target glides there as the hand-driven
 * timer ticks. Changes made to the target from outside come back to the animator and end the
 * glide. Name, range, unit and type are taken from the target on connecting.
 */
#include "datamodel/capture/time/CaptureParamAnimation.h"

#include "TimeTestSupport.h"

#include <gtest/gtest.h>

using Tovik::DataModel::Objects::CCaptureParamAnimation;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::Testing::CHandDrivenTime;
using Tovik::Testing::CListener;
using Tovik::Testing::CParamLog;
using Tovik::Testing::TakeText;

namespace {

// A target "cutoff" from 0 to 10 Hz at 2, and an animator connected to it.
struct CAnimationFixture : ::testing::Test, CHandDrivenTime {
    CAnimationFixture() {
        target.m_info.Set(CParamInfo(1, 0.0, 10.0, 1.0, "cutoff", "Hz"));
        // Set before connecting, so the animator starts at 2 as well. The log already listens at
        // this point, which is why it is cleared at the end.
        target.SetValue(2.0);
        animator.Connect(&target);
        log.text.clear();
    }

    Tovik::DataModel::Objects::CCaptureParam target;
    CParamLog log{target};
    CCaptureParamAnimation animator{&timers};
};

// Writing 3 twice raises one event, since the second write changes nothing.
TEST(CaptureParamAnimation, UnconnectedItIsAPlainParameter) {
    CHandDrivenTime time;
    CCaptureParamAnimation animator(&time.timers);
    CListener changed(animator.GetValueChangedEvent());
    EXPECT_EQ(animator.GetValue(), 0.0);
    animator.SetValue(3.0);
    animator.SetValue(3.0);
    EXPECT_EQ(animator.GetValue(), 3.0);
    EXPECT_EQ(changed.GetCount(), 1);
}

TEST_F(CAnimationFixture, TakesOnTheTargetsValueAndDescription) {
    EXPECT_EQ(animator.GetValue(), 2.0);
    EXPECT_STREQ(animator.GetInfo().GetName(), "cutoff");
    EXPECT_EQ(animator.GetInfo().GetMax(), 10.0);
    EXPECT_EQ(animator.GetInfo().GetType(), 1);
    EXPECT_EQ(TakeText(animator.GetValueAsText()), "2 Hz");

    // A later change of the target's description shows through without connecting again.
    target.m_info.SetName("frequency");
    EXPECT_STREQ(animator.GetInfo().GetName(), "frequency");

    // The override takes effect on connecting, hence the repeated Connect calls.
    animator.m_typeOverride = 2;
    animator.Connect(&target);
    EXPECT_EQ(animator.GetInfo().GetType(), 2);
    animator.m_typeOverride = 7; // out of the type codes: ignored
    animator.Connect(&target);
    EXPECT_EQ(animator.GetInfo().GetType(), 1);
    // Connecting reads from the target and must not write to it.
    EXPECT_EQ(log.text, "");
}

// From 2 to 4 in 250 ms, each tick of 50 ms adds 0.4.
TEST_F(CAnimationFixture, AWrittenValueIsThereAtOnceAndTheTargetGlidesToIt) {
    animator.SetValue(4.0);
    EXPECT_EQ(animator.GetValue(), 4.0);
    EXPECT_EQ(target.GetValue(), 2.0);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(log.text, " 2.40 2.80 3.20 3.60 4.00");
    EXPECT_EQ(animator.GetValue(), 4.0);
}

// With the animation off, the stored duration of 500 ms has no effect and 7 arrives at once.
// Switched on again, the way from 7 to 9 is half done after 250 ms, which gives 8.
TEST_F(CAnimationFixture, WithTheAnimationOffTheTargetJumps) {
    CListener enabledChanged(animator.GetEnabledChangedEvent());
    animator.SetEnabled(false);
    animator.SetEnabled(false);
    EXPECT_EQ(enabledChanged.GetCount(), 1);
    animator.SetValue(6.0);
    EXPECT_EQ(target.GetValue(), 6.0);

    animator.SetDuration(500); // stored for when the animation is on again
    animator.SetValue(7.0);
    EXPECT_EQ(target.GetValue(), 7.0);
    animator.SetEnabled(true);
    animator.SetValue(9.0);
    Tick(250);
    EXPECT_EQ(target.GetValue(), 8.0);
}

// The target is at 2.4 when the animation goes off. It must not be left there, because the
// animator already shows 4.
TEST_F(CAnimationFixture, SwitchingOffDuringAGlidePutsTheTargetOnItsGoal) {
    animator.SetValue(4.0);
    Tick();
    animator.SetEnabled(false);
    EXPECT_EQ(target.GetValue(), 4.0);
}

TEST_F(CAnimationFixture, AChangeOfTheTargetFromOutsideStopsTheGlideThere) {
    animator.SetValue(4.0);
    Tick();
    target.SetValue(9.0);
    EXPECT_EQ(animator.GetValue(), 9.0);
    Tick();
    // Long enough to complete the old glide, had it survived; the target would then end at 4.
    Tick(300);
    EXPECT_EQ(target.GetValue(), 9.0);
    EXPECT_EQ(log.text, " 2.40 9.00");
}

// The two capture states part for a while: the animator's gesture ends immediately, the target's
// after its last step to 3.
TEST_F(CAnimationFixture, GesturesReachTheTargetAndTheEndWaitsForTheGlide) {
    animator.BeginCapture();
    EXPECT_TRUE(target.IsCapturing());
    animator.SetValue(3.0);
    animator.EndCapture();
    EXPECT_FALSE(animator.IsCapturing());
    EXPECT_TRUE(target.IsCapturing());
    Tick(125);
    Tick(125);
    EXPECT_EQ(log.text, " B 2.50 3.00 E");
}

// The text asks for 25, and the range taken over from the target limits it to 10 before the glide
// starts.
TEST_F(CAnimationFixture, TypedTextGlidesWithinTheRange) {
    animator.SetValueFromText("25");
    EXPECT_EQ(animator.GetValue(), 10.0);
    Tick(250);
    EXPECT_EQ(target.GetValue(), 10.0);
}

// Neither side follows the other any more: the 5 does not reach the target, and the target's 1
// does not reach the animator.
TEST_F(CAnimationFixture, DisconnectedItLeavesTheTargetAlone) {
    animator.Disconnect();
    animator.SetValue(5.0);
    Tick(300);
    target.SetValue(1.0);
    EXPECT_EQ(target.GetValue(), 1.0);
    EXPECT_EQ(animator.GetValue(), 5.0);
    EXPECT_EQ(log.text, " 1.00");
}

} // namespace
