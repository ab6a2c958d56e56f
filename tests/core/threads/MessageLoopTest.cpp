#include "core/threads/MessageLoop.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Tovik::Core::ICommand;
using Tovik::System::CEvent;
using Tovik::System::CMessageLoop;
using Tovik::System::CMessageLoopThread;
using Tovik::System::CThread;
using Tovik::Test::CLambdaCommand;
using Tovik::Test::CManualClock;
using Tovik::Test::CScopedClock;
using Tovik::Test::SettleLoop;
using Tovik::Test::WaitOrDie;

namespace {

class CTestLoop : public CMessageLoop {
public:
    using CMessageLoop::GetQueuedRequestsCount;

    // Waits until that many requests are queued.
    void WaitForQueued(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (GetQueuedRequestsCount() < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "requests never queued";
            std::this_thread::yield();
        }
    }
};

// Timers are driven by a hand-moved clock at 10 MHz: 1 ms is 10,000 ticks.
class MessageLoopTest : public ::testing::Test {
protected:
    CManualClock clock{10'000'000};
    CScopedClock scope{clock}; // in place before the loop builds its stopwatches
    CTestLoop loop;
};

void RunSync(CMessageLoop& loop, std::function<void()> run) {
    ASSERT_TRUE(loop.InvokeSync(new CLambdaCommand(std::move(run)), true));
}

} // namespace

TEST_F(MessageLoopTest, InvokeSyncRunsOnTheLoopThreadAndWaitsForIt) {
    EXPECT_FALSE(loop.IsInvokerThread()); // before the first start
    ASSERT_TRUE(loop.Start(-1.0f));
    EXPECT_TRUE(loop.IsRunning());
    EXPECT_FALSE(loop.IsInvokerThread());
    EXPECT_FALSE(loop.Start(-1.0f)); // already running

    std::atomic<int> destroyed{0};
    bool onLoop = false;
    unsigned id = 0;
    ASSERT_TRUE(loop.InvokeSync(new CLambdaCommand(
                                    [&] {
                                        onLoop = loop.IsInvokerThread();
                                        id = CThread::GetCurrentThreadId();
                                    },
                                    &destroyed),
                                true));
    EXPECT_TRUE(onLoop);
    EXPECT_NE(id, CThread::GetCurrentThreadId());
    EXPECT_EQ(destroyed, 1);

    CLambdaCommand kept({}, &destroyed);
    EXPECT_TRUE(loop.InvokeSync(&kept, false));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(MessageLoopTest, RequestsRunInOrderAndNestedInvocationsFollowTheirRules) {
    ASSERT_TRUE(loop.Start(-1.0f));
    std::vector<std::string> log; // loop thread only until the last InvokeSync returned
    for (int i = 0; i < 5; ++i)
        loop.InvokeAsync(new CLambdaCommand([&log, i] { log.push_back(std::to_string(i)); }), true);
    RunSync(loop, [&] {
        log.push_back("C<");
        loop.InvokeAsync(new CLambdaCommand([&] { log.push_back("A"); }), true); // after C
        RunSync(loop, [&] { log.push_back("B"); });                              // at once, nested
        log.push_back("C>");
    });
    RunSync(loop, [] {});
    const std::vector<std::string> expected{"0", "1", "2", "3", "4", "C<", "B", "C>", "A"};
    EXPECT_EQ(log, expected);
}

TEST_F(MessageLoopTest, TimerPeriodsAreCountedInClockTicks) {
    ASSERT_TRUE(loop.Start(-1.0f));
    std::atomic<int> runs{0};
    CLambdaCommand timer([&] { ++runs; });
    loop.AddTimer(100, &timer); // 1,000,000 ticks
    clock.Advance(999'999);
    SettleLoop(loop);
    EXPECT_EQ(runs, 0);
    clock.Advance(1);
    SettleLoop(loop);
    EXPECT_EQ(runs, 1);
    SettleLoop(loop);
    EXPECT_EQ(runs, 1); // counted again from the moment it ran
    clock.Advance(1'000'000);
    SettleLoop(loop);
    EXPECT_EQ(runs, 2);
    loop.RemoveTimer(&timer, false);

    ASSERT_TRUE(loop.AddPreciseTimer(0.05, &timer)); // 500 ticks
    clock.Advance(499);
    SettleLoop(loop);
    EXPECT_EQ(runs, 2);
    clock.Advance(1);
    SettleLoop(loop);
    EXPECT_EQ(runs, 3);
    loop.RemovePreciseTimer(&timer, false);
    clock.Advance(10'000'000);
    SettleLoop(loop);
    EXPECT_EQ(runs, 3);
}

TEST_F(MessageLoopTest, AddingATimerAgainRestartsItWithTheNewPeriodAndDropsADueFiring) {
    // a and b fall due in the same scan; whichever runs first re-adds the other at 200 ms.
    std::atomic<int> runsA{0};
    std::atomic<int> runsB{0};
    bool first = true; // loop thread only
    CLambdaCommand* a = nullptr;
    CLambdaCommand* b = nullptr;
    CLambdaCommand commandA([&] {
        ++runsA;
        if (std::exchange(first, false))
            loop.AddTimer(200, b);
    });
    CLambdaCommand commandB([&] {
        ++runsB;
        if (std::exchange(first, false))
            loop.AddTimer(200, a);
    });
    a = &commandA;
    b = &commandB;
    loop.AddTimer(100, a);
    loop.AddTimer(100, b);
    ASSERT_TRUE(loop.Start(-1.0f));

    clock.Advance(1'000'000);
    SettleLoop(loop);
    EXPECT_EQ(runsA + runsB, 1); // the other's due firing was dropped
    clock.Advance(1'000'000);
    SettleLoop(loop);
    EXPECT_EQ(std::max(runsA, runsB), 2);
    EXPECT_EQ(std::min(runsA, runsB), 0); // 100 of its 200 ms
    clock.Advance(1'000'000);
    SettleLoop(loop);
    EXPECT_EQ(std::max(runsA, runsB), 3);
    EXPECT_EQ(std::min(runsA, runsB), 1);
    loop.RemoveTimer(a, false);
    loop.RemoveTimer(b, false);
}

TEST_F(MessageLoopTest, ATimerMayRemoveItselfFromItsOwnCommand) {
    ASSERT_TRUE(loop.Start(-1.0f));
    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    CLambdaCommand* self = nullptr;
    self = new CLambdaCommand(
        [&] {
            ++runs;
            loop.RemoveTimer(self, false); // the record outlives this command
        },
        &destroyed);
    loop.AddTimer(10, self);
    clock.Advance(100'000);
    SettleLoop(loop);
    clock.Advance(100'000);
    SettleLoop(loop);
    EXPECT_EQ(runs, 1);
    loop.RemoveTimer(self, true); // no timer any more; still deleted as asked
    EXPECT_EQ(destroyed, 1);
}

TEST_F(MessageLoopTest, RemovingARunningTimerFromAnotherThreadWaitsWithoutBlockingTheLoop) {
    ASSERT_TRUE(loop.Start(-1.0f));
    CEvent running(false);
    CEvent removerInside(false);
    CEvent removed(false);
    std::atomic<bool> finished{false};
    CLambdaCommand other({});
    CLambdaCommand timer([&] {
        finished = false;
        running.Set();
        removerInside.Wait(-1);
        // Let the remover reach its wait, then need the timers lock it must not be holding.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.AddTimer(1000, &other);
        loop.RemoveTimer(&other, false);
        finished = true;
    });
    ASSERT_TRUE(loop.AddPreciseTimer(0.0, &timer));
    std::thread remover([&] {
        running.Wait(-1);
        removerInside.Set();
        loop.AddTimer(500, &timer); // re-adding never waits for the command
        loop.RemoveTimer(&timer, false);
        EXPECT_TRUE(finished); // not running any more once RemoveTimer has returned
        removed.Set();
    });
    WaitOrDie(removed, "a timer removal racing with its own command");
    remover.join();
}

TEST_F(MessageLoopTest, StopFromACommandReturnsAtOnceAndQueuedRequestsWaitForTheNextStart) {
    ASSERT_TRUE(loop.Start(-1.0f));
    CEvent stopped(false);
    std::atomic<int> laterRuns{0};
    loop.InvokeAsync(new CLambdaCommand([&] {
                         loop.Stop();
                         stopped.Set();
                     }),
                     true);
    loop.InvokeAsync(new CLambdaCommand([&] { ++laterRuns; }), true);
    WaitOrDie(stopped, "Stop called on the loop thread to return");
    loop.Stop(); // waits for the loop thread to end
    EXPECT_FALSE(loop.IsRunning());
    EXPECT_EQ(laterRuns, 0);
    EXPECT_EQ(loop.GetQueuedRequestsCount(), 1);

    ASSERT_TRUE(loop.Start(-1.0f));
    RunSync(loop, [] {});
    EXPECT_EQ(laterRuns, 1);
}

TEST_F(MessageLoopTest, ARestartRunsWhatAStopLeftQueuedWithoutAnotherWakeUp) {
    // A request queued just before a Stop from another thread may have its wake-up consumed by
    // the loop on its way out; the next Start must pick it up all the same.
    ASSERT_TRUE(loop.Start(-1.0f));
    for (int round = 0; round < 10; ++round) {
        CEvent ran(false);
        loop.InvokeAsync(new CLambdaCommand([&] { ran.Set(); }), true);
        loop.Stop();
        ASSERT_TRUE(loop.Start(-1.0f));
        ASSERT_TRUE(ran.Wait(10'000)) << "round " << round;
    }
}

TEST_F(MessageLoopTest, InvokeSyncOnAStoppedLoopWaitsUntilItStarts) {
    std::atomic<int> runs{0};
    std::thread caller(
        [&] { EXPECT_TRUE(loop.InvokeSync(new CLambdaCommand([&] { ++runs; }), true)); });
    loop.WaitForQueued(1);
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(loop.Start(-1.0f));
    caller.join();
    EXPECT_EQ(runs, 1);
}

TEST(MessageLoop, DestructionReleasesSynchronousCallersAndDeletesQueuedCommands) {
    auto loop = std::make_unique<CTestLoop>();
    CTestLoop* raw = loop.get();
    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    raw->InvokeAsync(new CLambdaCommand([&] { ++runs; }, &destroyed), true);
    std::atomic<int> result{-1};
    CEvent released(false);
    std::thread caller([&] {
        result = raw->InvokeSync(new CLambdaCommand([&] { ++runs; }, &destroyed), true);
        released.Set();
    });
    raw->WaitForQueued(2);
    loop.reset(); // never started
    WaitOrDie(released, "InvokeSync to return when its loop is destroyed");
    caller.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MessageLoopTest, RefusesNullCommandsAndNaNPeriods) {
    std::atomic<int> destroyed{0};
    CLambdaCommand command({});
    EXPECT_FALSE(loop.InvokeSync(nullptr, true));
    EXPECT_FALSE(loop.InvokeAsync(nullptr, true));
    EXPECT_FALSE(loop.AddPreciseTimer(10.0, nullptr));
    EXPECT_FALSE(loop.AddPreciseTimer(std::nan(""), &command));
    loop.RemoveTimer(new CLambdaCommand({}, &destroyed), true); // never registered
    EXPECT_EQ(destroyed, 1);
    loop.RemoveTimer(nullptr, true);
}

TEST_F(MessageLoopTest, TimerSerializerRunsItsTimersOnTheLoop) {
    ASSERT_TRUE(loop.Start(-1.0f));
    auto& serializer = loop.GetTimerSerializer();
    std::atomic<int> fast{0};
    std::atomic<int> once{0};
    CLambdaCommand fastCommand([&] { ++fast; });
    CLambdaCommand* onceCommand = nullptr;
    CLambdaCommand onceBody([&] {
        ++once;
        // Removes the serializer's last-but-one entry from inside the loop's own timer command.
        serializer.RemoveTimer(onceCommand, false);
    });
    onceCommand = &onceBody;
    RunSync(loop, [&] {
        serializer.AddTimer(20, &fastCommand);
        serializer.AddTimer(30, onceCommand);
    });
    for (int step = 1; step <= 6; ++step) {
        clock.Advance(100'000); // 10 ms, the serializer's base period
        SettleLoop(loop);
    }
    // Ticks at 10, 20, 30 ms; at 30 ms the 30 ms entry leaves, the base becomes 20 ms and the
    // serializer re-registers on the loop from inside its own tick; the next tick comes at 50 ms.
    EXPECT_EQ(once, 1);
    EXPECT_EQ(fast, 2);
    EXPECT_EQ(serializer.GetBasePeriod(), 20);
    // The last entry removed from inside the serializer's tick unregisters it from the loop.
    RunSync(loop, [&] { serializer.RemoveTimer(&fastCommand, false); });
    EXPECT_EQ(serializer.GetBasePeriod(), -1);
}

TEST(MessageLoopThread, StartsItselfAndManyThreadsCanUseIt) {
    CMessageLoopThread loop;
    EXPECT_TRUE(loop.IsRunning());
    int counter = 0; // touched on the loop thread only
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                loop.InvokeAsync(new CLambdaCommand([&] { ++counter; }), true);
                loop.InvokeSync(new CLambdaCommand([&] { ++counter; }), true);
            }
        });
    for (auto& caller : callers)
        caller.join();
    int seen = 0;
    RunSync(loop, [&] { seen = counter; });
    EXPECT_EQ(seen, 800);
}
