/*
 * Follows a tick from the provider to the target thread: TickAll makes the timer post an
 * invocation to the target's queue, and the command runs only when RunAll empties that queue. Both
 * stages are driven by hand on one thread, so the tests can stop between them to remove a timer,
 * destroy the object or refuse a post. The provider and the target belong to the fixture and so
 * outlive the timers under test.
 */
#include "core/threads/TimerWithThreadSynchronization.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::System::CTimerWithThreadSynchronization;
using Tovik::Test::CFakeTimerProvider;
using Tovik::Test::CLambdaCommand;
using Tovik::Test::CQueueInvoker;

namespace {

class TimerWithThreadSynchronizationTest : public ::testing::Test {
protected:
    CFakeTimerProvider provider;
    CQueueInvoker target;
    int runs = 0;
    CLambdaCommand command{[this] {
        ++runs;
    }};
};

} // namespace

TEST_F(TimerWithThreadSynchronizationTest, TicksPostInvocationsToTheTargetThread) {
    CTimerWithThreadSynchronization timers(&provider, &target);
    timers.AddTimer(40, &command);
    ASSERT_EQ(provider.timers.size(), 1u);
    EXPECT_EQ(provider.timers[0].second, 40);
    timers.AddTimer(80, &command); // the same timer, new period
    ASSERT_EQ(provider.timers.size(), 1u);
    EXPECT_EQ(provider.timers[0].second, 80);

    provider.TickAll();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 1);
    provider.TickAll();
    target.RunAll();
    EXPECT_EQ(runs, 2);
    timers.RemoveTimer(&command, false);
}

TEST_F(TimerWithThreadSynchronizationTest, DropsUpToSixteenTicksWhileTheTargetIsBusy) {
    CTimerWithThreadSynchronization timers(&provider, &target);
    timers.AddTimer(10, &command);
    for (int tick = 1; tick <= 20; ++tick)
        provider.TickAll(); // the target runs nothing meanwhile
    // The first tick posts, 16 are dropped, the 18th posts again, the last two are dropped.
    EXPECT_EQ(target.Count(), 2);
    target.RunAll();
    EXPECT_EQ(runs, 2);
    provider.TickAll(); // the target caught up: the next tick posts at once
    // Had the two drops after the 18th tick still counted, this tick would be dropped as well and
    // the queue would be empty.
    EXPECT_EQ(target.Count(), 1);
    target.RunAll();
    timers.RemoveTimer(&command, false);
}

TEST_F(TimerWithThreadSynchronizationTest,
       InvocationsOfARemovedTimerOrADestroyedProviderDoNothing) {
    std::atomic<int> destroyed{0};
    auto* owned = new CLambdaCommand([&] { ++runs; }, &destroyed);
    {
        CTimerWithThreadSynchronization timers(&provider, &target);
        timers.AddTimer(10, owned);
        provider.TickAll();
        // The command is deleted here while its invocation is still queued, so that invocation
        // must find out that its timer is gone without touching the command.
        timers.RemoveTimer(owned, true);
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(provider.timers.empty());
        target.RunAll(); // outstanding, but its timer is gone
        EXPECT_EQ(runs, 0);

        timers.AddTimer(10, &command);
        provider.TickAll();
        provider.timers.clear(); // the owner stops the ticks before destroying
    }
    // RunAll counts the invocation it took from the queue, not a run of the command, hence 1 here
    // and 0 runs below.
    EXPECT_EQ(target.RunAll(), 1); // delivered after the destruction
    EXPECT_EQ(runs, 0);
}

TEST_F(TimerWithThreadSynchronizationTest, ARefusedInvocationIsRetriedAtTheNextTick) {
    CTimerWithThreadSynchronization timers(&provider, &target);
    timers.AddTimer(10, &command);
    target.SetRefusing(true);
    provider.TickAll();
    target.SetRefusing(false);
    provider.TickAll();
    // If the refused post were taken for an outstanding one, the second tick would be dropped and
    // nothing would be queued.
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 1);
    timers.RemoveTimer(&command, false);
}
