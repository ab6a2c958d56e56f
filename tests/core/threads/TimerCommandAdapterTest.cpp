/*
 * Checks how requests made through the adapter's Execute turn into runs of the wrapped command.
 * The adapter registers one timer on the fake provider, and TickAll stands in for the passing of
 * time, so a request shows its effect only at a later tick. The provider is declared before the
 * adapter in each test because the adapter unregisters from it on destruction.
 */
#include "core/threads/TimerCommandAdapter.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using Tovik::System::CTimerCommandAdapter;
using Tovik::Test::CFakeTimerProvider;
using Tovik::Test::CLambdaCommand;

TEST(TimerCommandAdapter, CoalescesRequestsIntoOneRunPerTick) {
    CFakeTimerProvider provider;
    int runs = 0;
    CLambdaCommand command([&] { ++runs; });
    CTimerCommandAdapter adapter(&provider, &command, 0);
    ASSERT_EQ(provider.timers.size(), 1u);
    EXPECT_EQ(provider.timers[0].second, 50);

    provider.TickAll();
    EXPECT_EQ(runs, 0); // nothing requested
    adapter.Execute();
    adapter.Execute();
    adapter.Execute();
    EXPECT_EQ(runs, 0); // requests only mark it pending
    provider.TickAll();
    EXPECT_EQ(runs, 1);
    provider.TickAll();
    EXPECT_EQ(runs, 1);
}

TEST(TimerCommandAdapter, RefreshTimeReplacesTheTimer) {
    CFakeTimerProvider provider;
    CLambdaCommand command({});
    CTimerCommandAdapter adapter(&provider, &command, 0);
    adapter.SetRefreshTime(200);
    ASSERT_EQ(provider.timers.size(), 1u);
    EXPECT_EQ(provider.timers[0].second, 200);
    EXPECT_EQ(adapter.GetRefreshTime(), 200);
    adapter.SetRefreshTime(200); // re-registers also when unchanged
    // One removal for each SetRefreshTime call; the adapter is still alive, so its own
    // unregistering is not counted yet.
    EXPECT_EQ(provider.removes, 2);
    EXPECT_EQ(provider.timers.size(), 1u);
}

TEST(TimerCommandAdapter, DestructionUnregistersAndDeletesAnOwnedCommand) {
    CFakeTimerProvider provider;
    std::atomic<int> destroyed{0};
    { CTimerCommandAdapter adapter(&provider, new CLambdaCommand({}, &destroyed), 1); }
    EXPECT_TRUE(provider.timers.empty());
    EXPECT_EQ(destroyed, 1);

    // The last constructor argument decides ownership: 1 above made the adapter delete its
    // command, 0 leaves this one to the test, so the counter stays at 1.
    CLambdaCommand borrowed({}, &destroyed);
    { CTimerCommandAdapter adapter(&provider, &borrowed, 0); }
    EXPECT_EQ(destroyed, 1);
}

TEST(TimerCommandAdapter, RequestsFromAnotherThreadAreNeverLost) {
    CFakeTimerProvider provider;
    std::atomic<int> runs{0};
    CLambdaCommand command([&] { ++runs; });
    CTimerCommandAdapter adapter(&provider, &command, 0);
    std::thread requester([&] {
        for (int i = 0; i < 2000; ++i)
            adapter.Execute();
    });
    for (int i = 0; i < 200; ++i)
        provider.TickAll();
    requester.join();
    provider.TickAll(); // the last request is seen at the latest here
    const int afterLast = runs;
    EXPECT_GE(afterLast, 1);
    // A tick runs the command at most once however many requests came before it: 200 ticks in the
    // loop plus the one after the join give 201.
    EXPECT_LE(afterLast, 201);
    provider.TickAll();
    EXPECT_EQ(runs, afterLast);
}
