/*
 * Checks recorders that sample a source on each timer tick and offer the history as a function of
 * time. Time runs in seconds up to 0, the newest sample, with older samples at negative positions.
 * Between samples the result is interpolated, and before the oldest it is the source's default, or
 * 0 without a source. One recorder turns a parameter into a curve, the other a curve into a
 * surface. Clock and timer are driven by hand, so sample times are exact.
 */
#include "datamodel/capture/time/OverTimeRecorder.h"

#include "TimeTestSupport.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureParam.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using Tovik::DataModel::Objects::CCaptureCurve;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureSurfaceFromCurveOverTime;
using Tovik::DataModel::Objects::CCurveFromParamOverTime;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CHandDrivenTime;
using Tovik::Testing::CListener;
using Tovik::Testing::TakeText;

namespace {

// A hand-driven clock and timer, a source parameter (0 to 10, default 0.5) and a recorder of it.
struct CRecorderFixture : ::testing::Test, CHandDrivenTime {
    // The default of 0.5 is what the tests see wherever no sample exists yet.
    CRecorderFixture() {
        source.m_info.Set(CParamInfo(2, 0.0, 10.0, 0.5, "level", "dB"));
        source.SetValue(0.5);
    }

    CCaptureParam source;
};

// With nothing to sample, a tick must not report a change either.
TEST_F(CRecorderFixture, WithoutSourceTheCurveIsZeroAndTicksDoNothing) {
    CCurveFromParamOverTime recorder(nullptr, &timers);
    CListener changed(recorder.GetValueChangedEvent());
    Tick();
    Tick();
    EXPECT_EQ(changed.GetCount(), 0);
    for (double x : {-20.0, -1.0, 0.0, 3.0})
        EXPECT_EQ(recorder.GetValue().Evaluate(x), 0.0) << x;
    EXPECT_FALSE(recorder.IsCapturing());
    EXPECT_EQ(TakeText(recorder.GetValueAsText()), "");
}

TEST_F(CRecorderFixture, RecordsTheSourceFromTheNewestSampleBackwards) {
    CCurveFromParamOverTime recorder(nullptr, &timers);
    recorder.SetSource(&source);
    EXPECT_EQ(recorder.GetValue().Evaluate(-3.0), 0.5); // the default before any sample
    EXPECT_STREQ(recorder.GetInfo().GetYAxis().GetName(), "level");

    CListener changed(recorder.GetValueChangedEvent());
    source.SetValue(2.0);
    Tick();
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0), 2.0);
    // There is no blending between the oldest sample and the default: just before the sample the
    // result is 0.5 again.
    EXPECT_EQ(recorder.GetValue().Evaluate(-0.01), 0.5);

    source.SetValue(4.0);
    Tick();
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0), 4.0);
    // Half-way between 2 at -0.05 and 4 at 0, so 3.
    EXPECT_DOUBLE_EQ(recorder.GetValue().Evaluate(-0.025), 3.0);
    EXPECT_DOUBLE_EQ(recorder.GetValue().Evaluate(-0.05), 2.0);
    EXPECT_EQ(recorder.GetValue().Evaluate(-0.06), 0.5);
    EXPECT_FALSE(recorder.IsCapturing());
}

// Disconnecting keeps the samples but drops the default to 0 and stops following the name. It is
// reported once as a change, because the curve outside the samples is a different one.
TEST_F(CRecorderFixture, FollowsTheSourcesDescriptionUntilDisconnected) {
    CCurveFromParamOverTime recorder(&source, &timers);
    source.m_info.SetDefault(0.75);
    EXPECT_EQ(recorder.GetValue().Evaluate(-1.0), 0.75);
    Tick();

    CListener changed(recorder.GetValueChangedEvent());
    recorder.Disconnect();
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0), 0.5); // the samples stay
    EXPECT_EQ(recorder.GetValue().Evaluate(-1.0), 0.0);
    source.m_info.SetName("renamed");
    EXPECT_STREQ(recorder.GetInfo().GetYAxis().GetName(), "level");
    Tick();
    EXPECT_EQ(changed.GetCount(), 1);
}

// How far back the history reaches after enough ticks: the number of samples it keeps.
int RetainedSamples(CRecorderFixture& fixture, CCurveFromParamOverTime& recorder, int ticks) {
    const double period = recorder.GetRefreshTime() * 0.001;
    for (int i = 1; i <= ticks; ++i) {
        fixture.source.SetValue(i % 2 ? 1.0 : 2.0);
        fixture.Tick(recorder.GetRefreshTime());
    }
    // Half-way between samples the value is 1.5; before the oldest it is the default.
    int between = 0;
    while (recorder.GetValue().Evaluate(-(between + 0.5) * period) != 0.5)
        ++between;
    // The loop counts gaps, and n samples have n - 1 gaps between them.
    return between + 1;
}

TEST_F(CRecorderFixture, DurationAndPeriodSizeTheHistoryWithinBounds) {
    struct Case {
        int durationMs;
        int periodMs;
        int expectedPoints;
        double expectedAxisMin;
    };
    // The number of points is duration over period, rounded up to a power of two: 5000 / 50 = 100
    // becomes 128, and 500 / 1 becomes 512. At least 2 are kept. The huge duration is cut to 3600
    // s, which would need 72000 points and is held at 65536.
    const Case cases[] = {
        {10000, 50, 256, -10.0},       // the defaults: 200 rounded up
        {5000, 50, 128, -5.0},         // a skin's default duration
        {500, 0, 512, -0.5},           // a period of 0 counts as 1 ms
        {-400, 50, 2, 0.0},            // a negative duration counts as 0
        {INT_MAX, 50, 65536, -3600.0}, // a huge one is bounded
    };
    for (const Case& c : cases) {
        CCurveFromParamOverTime recorder(&source, &timers);
        recorder.SetDuration(c.durationMs);
        recorder.SetRefreshTime(c.periodMs);
        SCOPED_TRACE(c.durationMs);
        EXPECT_EQ(recorder.GetRefreshTime(), std::max(c.periodMs, 1));
        // The recorder was created in this pass of the loop, so its timer is the last one in the
        // list.
        EXPECT_EQ(timers.PeriodOf(timers.timers.back().first), std::max(c.periodMs, 1));
        const auto& axis = recorder.GetInfo().GetXAxis();
        EXPECT_EQ(axis.GetMin(), c.expectedAxisMin);
        EXPECT_EQ(axis.GetMax(), 0.0);
        EXPECT_STREQ(axis.GetName(), "time");
        EXPECT_STREQ(axis.GetUnit(), "s");
        // Three extra ticks make sure that the oldest samples have been pushed out.
        EXPECT_EQ(RetainedSamples(*this, recorder, c.expectedPoints + 3), c.expectedPoints);
    }
}

TEST_F(CRecorderFixture, TheTimerLivesFromConstructionToDestruction) {
    {
        CCurveFromParamOverTime recorder(&source, &timers);
        ASSERT_EQ(timers.timers.size(), 1u);
        EXPECT_EQ(timers.timers[0].second, 50);
        // The timer is replaced, not joined by a second one.
        recorder.SetRefreshTime(20);
        EXPECT_EQ(timers.timers.size(), 1u);
        EXPECT_EQ(timers.timers[0].second, 20);
    }
    EXPECT_TRUE(timers.timers.empty());
}

// Samples carry clock time, not a tick count. One is taken at 50 ms, two ticks pass while paused,
// and the next is taken at 200 ms, so the older sample lies at -0.15. Counting ticks would place
// it at -0.05.
TEST_F(CRecorderFixture, PausingStopsSamplesAndTheFirstOneAfterIsStampedNow) {
    CCurveFromParamOverTime recorder(&source, &timers);
    CListener changed(recorder.GetValueChangedEvent());
    source.SetValue(1.0);
    Tick();
    recorder.SetPaused(true);
    EXPECT_TRUE(recorder.IsPaused());
    source.SetValue(3.0);
    Tick();
    Tick();
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0), 1.0);

    recorder.SetPaused(false);
    Tick();
    EXPECT_EQ(changed.GetCount(), 2);
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0), 3.0);
    EXPECT_DOUBLE_EQ(recorder.GetValue().Evaluate(-0.15), 1.0); // three periods back: the gap
    EXPECT_DOUBLE_EQ(recorder.GetValue().Evaluate(-0.075), 2.0);
}

TEST_F(CRecorderFixture, KeepsEverySampleAfterDaysOfUptime) {
    CCurveFromParamOverTime recorder(&source, &timers);
    // The LL suffix makes the whole product 64 bits wide. Six days are 518400 s, where a float has
    // steps of about 0.03 s, too coarse to place samples that are 0.05 s apart.
    clock.Advance(6LL * 24 * 3600 * 1000 * Tovik::Testing::kTicksPerMs);
    for (int i = 1; i <= 5; ++i) {
        source.SetValue(i);
        Tick();
    }
    // The newest sample, 5, is at 0, and the first one, 1, is at -0.2.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(recorder.GetValue().Evaluate(-i * 0.05), 5 - i, 1e-6) << i;
}

TEST_F(CRecorderFixture, SurfaceRecordsCopiesOfTheCurve) {
    CCaptureCurve curve;
    // The function returns its factor times the position, so at 2 it gives 2 now and 6 with the
    // factor 3.
    curve.SetValue(CCountedFunction(1.0));
    curve.m_info.SetXInfo(CParamInfo(2, 0.0, 1.0, 0.0, "frequency"));
    curve.m_info.SetYInfo(CParamInfo(2, 0.0, 8.0, 0.25, "gain"));

    CCaptureSurfaceFromCurveOverTime recorder(&curve, &timers);
    EXPECT_EQ(recorder.GetRefreshTime(), 100);
    // Time takes the X axis, which moves the curve's own axes up by one: its X becomes Y and its Y
    // becomes Z.
    EXPECT_STREQ(recorder.GetInfo().GetXAxis().GetName(), "time");
    EXPECT_STREQ(recorder.GetInfo().GetYAxis().GetName(), "frequency");
    EXPECT_STREQ(recorder.GetInfo().GetZAxis().GetName(), "gain");
    EXPECT_EQ(recorder.GetValue().Evaluate(-1.0, 3.0), 0.25);

    Tick(100);
    curve.SetValue(CCountedFunction(3.0)); // the recorded copy does not change
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0, 2.0), 2.0);
    Tick(100);
    EXPECT_EQ(recorder.GetValue().Evaluate(0.0, 2.0), 6.0);
    // Half-way in time between the two recorded curves, at position 2: the mean of 2 and 6.
    EXPECT_DOUBLE_EQ(recorder.GetValue().Evaluate(-0.05, 2.0), 4.0);

    CListener changed(recorder.GetValueChangedEvent());
    recorder.Disconnect();
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(recorder.GetValue().Evaluate(-1.0, 3.0), 0.0);
}

} // namespace
