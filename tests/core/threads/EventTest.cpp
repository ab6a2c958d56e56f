/*
 * Checks the signals and time-outs of the two event classes, partly with real threads. CEvent
 * stays set until Reset and lets every waiter through, while CWaitableEvent gives a signal to one
 * wait and is then clear again. A negative time-out waits without limit and 0 only polls.
 * RoundTimeout turns fractional milliseconds into a unit and a whole count.
 */
#include "core/threads/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using Tovik::System::CEvent;
using Tovik::System::CWaitableEvent;
using Unit = CWaitableEvent::ETimeoutUnit;

TEST(Event, SignalledEventLetsEveryWaitThroughUntilReset) {
    CEvent event(true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(-1));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(event.Wait(5));
}

TEST(Event, SetReleasesEveryWaiter) {
    CEvent event(false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(-1))
                ++released;
        });
    // Set may come before some threads reach Wait. They still get through, because the event stays
    // set.
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released, 3);
}

TEST(Event, TimedWaitLastsAtLeastItsTimeOut) {
    CEvent event(false);
    // Taken before the wait, from a clock that never runs backwards, so a change of the system
    // time cannot upset the measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(WaitableEvent, SignalIsConsumedByExactlyOneWait) {
    CWaitableEvent event(false);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set(); // a flag, not a count
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0.0));

    CWaitableEvent signalled(true);
    EXPECT_TRUE(signalled.Wait(1e13)); // signalled: no deadline is computed at all
    EXPECT_FALSE(signalled.Wait(0.5));
}

TEST(WaitableEvent, UnlimitedWaitsReturnOnceSet) {
    // 1e300 is finite but far too large for a clock count, so it must act like infinity. Should
    // Set run before the waiter gets to Wait, the signal is kept for it.
    for (double timeout : {-1.0, std::numeric_limits<double>::infinity(), 1e300}) {
        CWaitableEvent event(false);
        std::atomic<bool> released{false};
        std::thread waiter([&] { released = event.Wait(timeout); });
        event.Set();
        waiter.join();
        EXPECT_TRUE(released) << timeout;
    }
    CWaitableEvent event(false);
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(-1));
    setter.join();
}

TEST(WaitableEvent, FractionalTimeOutsRoundToTheNearestNanosecond) {
    struct Case {
        double ms;
        Unit unit;
        long long count;
    };
    // Nanoseconds serve while they fit in 64 bits, up to about 9.2e18. For 1e13 ms the count
    // therefore stays in milliseconds, and 1e19 ms becomes Unlimited.
    const Case cases[] = {
        {0.0004, Unit::Nanoseconds, 400},
        {0.0, Unit::Nanoseconds, 0},
        {1.5e-6, Unit::Nanoseconds, 2}, // 1.5 ns rounds up
        {1.4e-6, Unit::Nanoseconds, 1},
        {2.5, Unit::Nanoseconds, 2'500'000},
        {1e13, Unit::Milliseconds, 10'000'000'000'000}, // 1e19 ns do not fit
        {-1.0, Unit::Unlimited, 0},
        {1e19, Unit::Unlimited, 0}, // not even as milliseconds
        {std::numeric_limits<double>::infinity(), Unit::Unlimited, 0},
        {std::nan(""), Unit::Nanoseconds, 0}, // never waits for ever by accident
    };
    for (const Case& c : cases) {
        // None of the cases expects -7, so a result of 0 shows that the count was really written.
        long long count = -7;
        EXPECT_EQ(CWaitableEvent::RoundTimeout(c.ms, count), c.unit) << c.ms;
        EXPECT_EQ(count, c.count) << c.ms;
    }
}
