/*
 * Checks the steady clock's unit and direction, and that SetClock changes what GetClock returns.
 */
#include "system/Clock.h"

#include <gtest/gtest.h>

using Tovik::System::GetClock;
using Tovik::System::GetSteadyClock;
using Tovik::System::IClock;
using Tovik::System::SetClock;

namespace {

class CFixedClock : public IClock {
public:
    long long GetCounter() const noexcept override { return 7; }
    long long GetFrequency() const noexcept override { return 1000; }
};

} // namespace

TEST(Clock, SteadyClockCountsNanosecondsForwards) {
    const IClock& steady = GetSteadyClock();
    EXPECT_EQ(steady.GetFrequency(), 1'000'000'000);
    const long long first = steady.GetCounter();
    // Two quick readings may be equal, so only going backwards fails.
    EXPECT_GE(steady.GetCounter(), first);
}

TEST(Clock, CanBeReplacedAndRestored) {
    CFixedClock fixed;
    EXPECT_EQ(SetClock(&fixed), &GetSteadyClock());
    EXPECT_EQ(GetClock().GetCounter(), 7);
    // SetClock hands back the clock it replaces, and null restores the steady one before the local
    // clock goes away.
    EXPECT_EQ(SetClock(nullptr), &fixed);
    EXPECT_EQ(&GetClock(), &GetSteadyClock());
}
