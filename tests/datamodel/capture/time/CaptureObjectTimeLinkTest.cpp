/*
 * Checks a link that makes a target parameter glide to the value of a source parameter over a set
 * duration. A change of the source sets the goal, and ticks of a hand-driven timer then move the
 * target by the time elapsed. The log collects the target's changes as numbers and the start and
 * end of a gesture as B and E, so one string shows both values and order. Unless a test sets it, a
 * glide takes 250 ms.
 */
#include "datamodel/capture/time/CaptureObjectTimeLink.h"

#include "TimeTestSupport.h"

#include <gtest/gtest.h>

using Tovik::DataModel::Objects::CCaptureParamTimeLink;
using Tovik::Testing::CFreeParam;
using Tovik::Testing::CHandDrivenTime;
using Tovik::Testing::CParamLog;

namespace {

// An enabled link from a free source to a free target, both at 0.
struct CTimeLinkFixture : ::testing::Test, CHandDrivenTime {
    CTimeLinkFixture() { link.SetEnabled(true); }

    CFreeParam source;
    CFreeParam target;
    CParamLog log{target};
    // Declared last, so the link is destroyed before the parameters it points to.
    CCaptureParamTimeLink link{&timers, &source, &target};
};

// Progress is elapsed time over 250 ms, not a count of ticks: 50 ms adds 0.20, 30 ms adds 0.12 and
// 20 ms adds 0.08. The last tick brings the total to 260 ms and is cut off at the goal.
TEST_F(CTimeLinkFixture, GlidesInStepsOfElapsedTimeAndLandsOnTheGoal) {
    source.SetValue(1.0);
    EXPECT_EQ(target.GetValue(), 0.0);
    Tick(50);
    Tick(50);
    Tick(30);
    Tick(20);
    Tick(50);
    EXPECT_TRUE(link.IsTransitionRunning());
    Tick(60); // past the duration
    EXPECT_EQ(log.text, " 0.20 0.40 0.52 0.60 0.80 1.00");
    EXPECT_FALSE(link.IsTransitionRunning());
    Tick();
    EXPECT_EQ(log.text, " 0.20 0.40 0.52 0.60 0.80 1.00");
}

// After 125 of 250 ms the target is at 0.5. The new glide takes a full 250 ms from there, so the
// next 125 ms lead to 0.25; keeping the old end time would already give 0.
TEST_F(CTimeLinkFixture, AChangeDuringAGlideStartsAgainFromWhereTheTargetIs) {
    source.SetValue(1.0);
    Tick(125);
    source.SetValue(0.0); // from 0.5 back to 0 over a full duration
    Tick(125);
    Tick(125);
    EXPECT_EQ(log.text, " 0.50 0.25 0.00");
}

// A negative duration acts like zero.
TEST_F(CTimeLinkFixture, WithoutDurationTheTargetMovesWithinTheNotification) {
    link.SetDuration(0);
    source.SetValue(0.7);
    EXPECT_EQ(target.GetValue(), 0.7);
    link.SetDuration(-5);
    source.SetValue(0.3);
    EXPECT_EQ(target.GetValue(), 0.3);
}

TEST_F(CTimeLinkFixture, DroppingTheDurationFinishesARunningGlide) {
    source.SetValue(1.0);
    Tick();
    link.SetDuration(0);
    EXPECT_EQ(target.GetValue(), 1.0);
    EXPECT_FALSE(link.IsTransitionRunning());

    link.SetDuration(250); // from 0: nothing moves now
    // A new glide is now pending, with no tick yet, so the target still stands at 1.
    source.SetValue(2.0);
    EXPECT_EQ(target.GetValue(), 1.0);
    link.SetPaused(true);
    link.SetDuration(0); // paused: the glide is left to the timer
    EXPECT_EQ(target.GetValue(), 1.0);
}

// The source ends its gesture at 100 ms, but the target receives the end after its last value, so
// a listener sees the whole glide inside one gesture.
TEST_F(CTimeLinkFixture, TheEndOfAGestureWaitsForTheEndOfTheGlide) {
    source.BeginCapture();
    source.SetValue(1.0);
    Tick(100);
    source.EndCapture();
    Tick(100);
    EXPECT_EQ(log.text, " B 0.40 0.80");
    Tick(100);
    EXPECT_EQ(log.text, " B 0.40 0.80 1.00 E");
    EXPECT_FALSE(target.IsCapturing());
}

TEST_F(CTimeLinkFixture, AChangeToTheTargetsValueDeliversAHeldBackEndAtOnce) {
    source.BeginCapture();
    source.SetValue(1.0);
    Tick(100);
    source.EndCapture();
    // With no glide left to wait for, the end must be sent right here, or the target would stay in
    // its gesture.
    source.SetValue(0.4); // the target is there already: nothing to move
    EXPECT_EQ(log.text, " B 0.40 E");
    EXPECT_FALSE(link.IsTransitionRunning());
}

// The glide ends by time, not by reaching the goal. The third step asks for 0.60 and is clipped to
// 0.50; later steps change nothing and are not logged. The fifth tick completes 250 ms and
// releases the end.
TEST_F(CTimeLinkFixture, ATargetThatNeverReachesTheGoalStillEndsItsGlideAndGesture) {
    target.m_clipValue = true;
    target.m_info.SetMax(0.5);
    source.BeginCapture();
    source.SetValue(1.0);
    source.EndCapture();
    for (int i = 0; i < 6; ++i)
        Tick();
    EXPECT_EQ(log.text, " B 0.20 0.40 0.50 E");
    EXPECT_FALSE(link.IsTransitionRunning());
}

// Each entry holds a timer and its period. A new period costs one removal and one addition, an
// equal one costs neither.
TEST_F(CTimeLinkFixture, SettingTheSameRefreshTimeLeavesTheTimerAlone) {
    ASSERT_EQ(timers.timers.size(), 1u);
    EXPECT_EQ(timers.timers[0].second, 50);
    const int adds = timers.adds;
    const int removes = timers.removes;
    link.SetRefreshTime(50);
    EXPECT_EQ(timers.adds, adds);
    EXPECT_EQ(timers.removes, removes);
    link.SetRefreshTime(20);
    EXPECT_EQ(timers.adds, adds + 1);
    EXPECT_EQ(timers.removes, removes + 1);
    EXPECT_EQ(timers.timers[0].second, 20);
    EXPECT_EQ(link.GetRefreshTime(), 20);
}

TEST(CaptureParamTimeLink, WithoutTargetNothingMovesAndTheTimerGoesWithTheLink) {
    CHandDrivenTime time;
    CFreeParam source;
    {
        // The inner block destroys the link while the timer list is still there to be inspected.
        CCaptureParamTimeLink link(&time.timers, &source, nullptr);
        link.SetEnabled(true);
        source.SetValue(1.0);
        EXPECT_FALSE(link.IsTransitionRunning());
        time.Tick(300);
    }
    EXPECT_TRUE(time.timers.timers.empty());
}

} // namespace
