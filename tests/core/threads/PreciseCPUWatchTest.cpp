/*
 * Checks the stopwatch against clocks moved by hand, so the expected tick counts are exact. A
 * scope object installs the clock first, then a watch is built, which takes up that clock and
 * works out what one counter read costs. That cost is later subtracted from measurements, and the
 * last two clocks make reads expensive to expose it.
 */
#include "core/threads/PreciseCPUWatch.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

using Tovik::System::CPreciseCPUWatch;
using Tovik::Test::CManualClock;
using Tovik::Test::CScopedClock;

TEST(PreciseCPUWatch, MeasuresTicksAndMillisecondsOnTheProcessClock) {
    CManualClock clock(10'000'000);
    CScopedClock scope(clock);
    CPreciseCPUWatch watch;
    EXPECT_EQ(watch.GetElapsedTicks(), 0);
    EXPECT_EQ(watch.GetElapsedMs(), 0.0);

    watch.Start();
    clock.Advance(25'000);
    EXPECT_EQ(watch.GetElapsedTicks(), 25'000);
    // 25,000 ticks at 10,000,000 per second are 2.5 ms.
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 2.5);

    watch.Stop();
    clock.Advance(1'000);
    watch.Stop(); // a second stop changes nothing
    EXPECT_EQ(watch.GetElapsedTicks(), 25'000);

    watch.Start(); // restarts; nothing accumulates
    clock.Advance(10);
    EXPECT_EQ(watch.GetElapsedTicks(), 10);

    watch.Reset();
    clock.Advance(500);
    EXPECT_EQ(watch.GetElapsedTicks(), 0);
    EXPECT_FALSE(watch.IsRunning());
}

TEST(PreciseCPUWatch, SubtractsTheCostOfOneCounterRead) {
    CManualClock clock(1'000'000, 3); // every read costs 3 ticks
    CScopedClock scope(clock);
    CPreciseCPUWatch watch;
    watch.Start();
    EXPECT_EQ(watch.GetElapsedTicks(), 0);
    clock.Advance(100);
    // Two reads follow the one in Start, so the raw difference is 3 + 100 + 3 = 106, less one read
    // cost of 3.
    EXPECT_EQ(watch.GetElapsedTicks(), 100 + 3); // the earlier read moved the clock too
}

TEST(PreciseCPUWatch, KeepsTheClockItWasBuiltWith) {
    CManualClock clock;
    CPreciseCPUWatch watch = [&] {
        CScopedClock scope(clock);
        CPreciseCPUWatch built;
        built.Start();
        return built;
    }();
    // The scope has ended by now, yet the watch must still follow this clock.
    clock.Advance(42);
    EXPECT_EQ(watch.GetElapsedTicks(), 42);
}

// A clock whose second read meets a preemption; every other read costs 2 ticks.
class CPreemptedOnceClock : public Tovik::System::IClock {
public:
    long long GetCounter() const noexcept override {
        // The count before the increment is compared, so 1 means the second read.
        m_counter += m_reads++ == 1 ? 1'000'000 : 2;
        return m_counter;
    }
    long long GetFrequency() const noexcept override { return 1'000'000'000; }
    void Advance(long long ticks) { m_counter += ticks; }

private:
    mutable long long m_counter = 0;
    mutable int m_reads = 0;
};

TEST(PreciseCPUWatch, APreemptedReadAtConstructionDoesNotSwallowShortMeasurements) {
    CPreemptedOnceClock clock;
    CScopedClock scope(clock);
    CPreciseCPUWatch watch;
    watch.Start();
    clock.Advance(500);
    watch.Stop();
    // Raw difference 502 less a read cost of 2; subtracting the preempted read's 1,000,000 would
    // wipe out the measurement.
    EXPECT_EQ(watch.GetElapsedTicks(), 500);
}
