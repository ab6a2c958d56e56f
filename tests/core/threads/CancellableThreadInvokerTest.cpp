/*
 * Posts counting commands through a CCancellableThreadInvoker and checks how often they run and
 * are destroyed. The invoker forwards to a target, here a queue run by hand or a real message
 * loop, and tracks what is not yet delivered. FlushPending runs the tracked commands at once,
 * after which their deliveries in the target only release them. SetAccepting(false) comes before
 * the flush so that no new command slips in behind it.
 */
#include "core/threads/CancellableThreadInvoker.h"

#include "core/threads/MessageLoop.h"
#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using Tovik::System::CCancellableThreadInvoker;
using Tovik::System::CMessageLoopThread;
using Tovik::Test::CLambdaCommand;
using Tovik::Test::CQueueInvoker;

TEST(CancellableThreadInvoker, DeliversThroughTheWrappedInvokerAndForgetsDeliveredCommands) {
    CQueueInvoker target;
    CCancellableThreadInvoker invoker(&target);
    int runs = 0;
    std::atomic<int> destroyed{0};
    ASSERT_TRUE(invoker.InvokeAsync(new CLambdaCommand([&] { ++runs; }, &destroyed), true));
    EXPECT_EQ(invoker.GetPendingCount(), 1);
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(invoker.GetPendingCount(), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(invoker.InvokeSync(new CLambdaCommand([&] { ++runs; }), true)); // not tracked
    EXPECT_EQ(runs, 2);
}

TEST(CancellableThreadInvoker, FlushPendingRunsEachCommandOnceAndCancelsItsDelivery) {
    CQueueInvoker target;
    std::atomic<int> destroyed{0};
    std::string log;
    // Lives on the stack, so the invoker must not delete it; a refusal leaves ownership with the
    // caller.
    CLambdaCommand refused([&] { log += "x"; });
    {
        // The invoker ends with this scope while its deliveries are still queued in target, so
        // they must not depend on it later.
        CCancellableThreadInvoker invoker(&target);
        invoker.InvokeAsync(new CLambdaCommand([&] { log += "a"; }, &destroyed), true);
        invoker.InvokeAsync(new CLambdaCommand([&] { log += "b"; }, &destroyed), true);
        invoker.SetAccepting(false);
        EXPECT_FALSE(invoker.InvokeAsync(&refused, true)); // neither run nor deleted
        invoker.FlushPending();
        EXPECT_EQ(log, "ab");
        EXPECT_EQ(destroyed, 0); // the deliveries still hold them
    }
    EXPECT_EQ(target.RunAll(), 2);
    EXPECT_EQ(log, "ab"); // the deliveries run nothing
    EXPECT_EQ(destroyed, 2);
}

TEST(CancellableThreadInvoker, ARefusedForwardLeavesTheCommandToTheCaller) {
    CQueueInvoker target;
    target.SetRefusing(true);
    CCancellableThreadInvoker invoker(&target);
    std::atomic<int> destroyed{0};
    CLambdaCommand command({}, &destroyed);
    // The target turns the command down, so the invoker may keep no record of it and must not
    // delete this stack object.
    EXPECT_FALSE(invoker.InvokeAsync(&command, true));
    EXPECT_EQ(invoker.GetPendingCount(), 0);
    EXPECT_EQ(destroyed, 0);
}

TEST(CancellableThreadInvoker, CommandsPendingAtDestructionAreStillDelivered) {
    CQueueInvoker target;
    int runs = 0;
    {
        CCancellableThreadInvoker invoker(&target);
        invoker.InvokeAsync(new CLambdaCommand([&] { ++runs; }), true);
    }
    // The invoker is gone, yet its command still runs: destruction does not cancel a delivery,
    // unlike FlushPending.
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 1);
}

TEST(CancellableThreadInvoker, DeliveryRacingWithFlushPendingRunsEveryCommandExactlyOnce) {
    CMessageLoopThread loop;
    constexpr int kCommands = 2000;
    // Atomic, because a command may run from the loop or from FlushPending, and a double run by
    // both must show as 2.
    std::vector<std::atomic<int>> runs(kCommands);
    std::atomic<int> destroyed{0};
    {
        CCancellableThreadInvoker invoker(&loop);
        for (int i = 0; i < kCommands; ++i)
            invoker.InvokeAsync(new CLambdaCommand(
                                    [&runs, i] {
                                        ++runs[i];
                                        // Lasts a moment, so that both paths meet on a command.
                                        const auto until = std::chrono::steady_clock::now() +
                                                           std::chrono::microseconds(2);
                                        while (std::chrono::steady_clock::now() < until) {
                                        }
                                    },
                                    &destroyed),
                                true);
        invoker.SetAccepting(false);
        invoker.FlushPending(); // while the loop is delivering the same commands
        EXPECT_EQ(invoker.GetPendingCount(), 0);
    }
    // loop is declared before runs and destroyed and so outlives them; a delivery left over until
    // the loop's own end would touch dead counters.
    loop.InvokeSync(new CLambdaCommand({}), true); // every delivery has happened
    for (int i = 0; i < kCommands; ++i)
        ASSERT_EQ(runs[i], 1) << i;
    EXPECT_EQ(destroyed, kCommands);
}
