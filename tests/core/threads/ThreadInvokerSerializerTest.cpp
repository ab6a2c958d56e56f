#include "core/threads/ThreadInvokerSerializer.h"

#include "core/threads/MessageLoop.h"
#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Tovik::Core::ICommand;
using Tovik::System::CEvent;
using Tovik::System::CMessageLoopThread;
using Tovik::System::CThreadInvokerSerializer;
using Tovik::System::ITimerProvider;
using Tovik::Test::CFakeTimerProvider;
using Tovik::Test::CLambdaCommand;
using Tovik::Test::CQueueInvoker;
using Tovik::Test::WaitOrDie;

namespace {

class ThreadInvokerSerializerTest : public ::testing::Test {
protected:
    void Queue(CThreadInvokerSerializer& serializer, const std::string& name) {
        ASSERT_TRUE(serializer.InvokeAsync(
            new CLambdaCommand([this, name] { log += name; }, &destroyed), true));
    }

    CQueueInvoker invoker;
    CFakeTimerProvider provider;
    std::string log;
    std::atomic<int> destroyed{0};
};

} // namespace

TEST_F(ThreadInvokerSerializerTest, WithoutTimerABatchIsDeliveredInOnePostedFlushOnceStarted) {
    CThreadInvokerSerializer serializer(&invoker, nullptr, 0);
    Queue(serializer, "a");
    Queue(serializer, "b");
    Queue(serializer, "c");
    EXPECT_EQ(invoker.Count(), 1); // one flush for the batch
    invoker.RunAll();
    EXPECT_EQ(log, ""); // not started: the commands wait

    serializer.Start();
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(destroyed, 3);

    Queue(serializer, "d");
    invoker.RunAll();
    EXPECT_EQ(log, "abcd");
}

TEST_F(ThreadInvokerSerializerTest, WithTimerCommandsRunAtTheNextTick) {
    CThreadInvokerSerializer serializer(&invoker, &provider, 100);
    serializer.Start();
    EXPECT_EQ(provider.PeriodOf(&serializer), 100);
    Queue(serializer, "a");
    Queue(serializer, "b");
    EXPECT_EQ(invoker.Count(), 0); // nothing posted: the timer flushes
    provider.TickAll();
    EXPECT_EQ(log, "ab");

    serializer.SetRefreshTime(200);
    EXPECT_EQ(provider.PeriodOf(&serializer), 200);
    EXPECT_EQ(serializer.GetRefreshTime(), 200);
    serializer.SetRefreshTime(0); // the timer goes; batches are posted from now on
    EXPECT_EQ(provider.PeriodOf(&serializer), -1);
    Queue(serializer, "c");
    invoker.RunAll();
    EXPECT_EQ(log, "abc");

    serializer.Stop();
    Queue(serializer, "d");
    invoker.RunAll();
    EXPECT_EQ(log, "abc"); // stopped: queued, not delivered
}

// A flush runs what was queued when it began: a command queued meanwhile, by a command of the
// flush or by a thread that queues without pause, runs in the next one, so the invoker's thread
// gets back to its other work however fast commands come.
TEST_F(ThreadInvokerSerializerTest, CommandsQueuedDuringAFlushRunInTheNextFlush) {
    for (const int refreshMs : {0, 100}) {
        SCOPED_TRACE(refreshMs == 0 ? "posted flush" : "timer flush");
        log.clear();
        CThreadInvokerSerializer serializer(&invoker, &provider, refreshMs);
        serializer.Start();
        // Each command queues the next, as a listener notified again while it runs would.
        // (A bound keeps a flush that ran them all from running for ever.)
        std::function<void()> requeue = [&] {
            log += "a";
            if (log.size() < 20) {
                ASSERT_TRUE(serializer.InvokeAsync(new CLambdaCommand(requeue), true));
            }
        };
        ASSERT_TRUE(serializer.InvokeAsync(new CLambdaCommand(requeue), true));
        Queue(serializer, "b");
        serializer.Flush();
        EXPECT_EQ(log, "ab");
        serializer.Flush();
        EXPECT_EQ(log, "aba");
        serializer.Stop();
        serializer.Clear();
        invoker.RunAll(); // posted flushes of a stopped serializer run nothing
        EXPECT_EQ(log, "aba");
    }
}

TEST_F(ThreadInvokerSerializerTest, FlushAndClearWhileStoppedDeletesWithoutRunning) {
    CThreadInvokerSerializer serializer(&invoker, &provider, 100);
    Queue(serializer, "a");
    int borrowedRuns = 0;
    CLambdaCommand borrowed([&] { ++borrowedRuns; }, &destroyed);
    ASSERT_TRUE(serializer.InvokeAsync(&borrowed, false));
    serializer.FlushAndClear();
    EXPECT_EQ(log, "");
    EXPECT_EQ(borrowedRuns, 0);
    EXPECT_EQ(destroyed, 1); // the owned one only
    Queue(serializer, "b");  // accepting again
    serializer.Start();
    provider.TickAll();
    EXPECT_EQ(log, "b");
    serializer.Stop();
}

TEST_F(ThreadInvokerSerializerTest, AFlushPostedBeforeDestructionDoesNothing) {
    {
        CThreadInvokerSerializer serializer(&invoker, nullptr, 0);
        serializer.Start();
        Queue(serializer, "a");
        EXPECT_EQ(invoker.Count(), 1);
    }
    EXPECT_EQ(destroyed, 1); // discarded with the serializer
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_EQ(log, "");
}

// The owner of a serializer goes from inside one of its commands (a window closed by a queued
// command): the flush ends there, the commands after it are deleted unrun, and nothing of the
// serializer is touched afterwards (AddressSanitizer sees any use after its end).
TEST_F(ThreadInvokerSerializerTest, ACommandThatDestroysItsSerializerEndsTheFlush) {
    for (const int refreshMs : {0, 100}) {
        SCOPED_TRACE(refreshMs == 0 ? "posted flush" : "timer flush");
        log.clear();
        destroyed = 0;
        auto serializer =
            std::make_unique<CThreadInvokerSerializer>(&invoker, &provider, refreshMs);
        serializer->Start();
        Queue(*serializer, "a");
        ASSERT_TRUE(serializer->InvokeAsync(new CLambdaCommand(
                                                [&] {
                                                    log += "x";
                                                    serializer.reset();
                                                },
                                                &destroyed),
                                            true));
        Queue(*serializer, "b");
        if (refreshMs == 0)
            invoker.RunAll();
        else
            provider.TickAll();
        EXPECT_EQ(serializer, nullptr);
        EXPECT_EQ(log, "ax");
        EXPECT_EQ(destroyed, 3);
        EXPECT_TRUE(provider.timers.empty());
    }
}

TEST_F(ThreadInvokerSerializerTest, DestructionRemovesItsTimerSoNoTickReachesIt) {
    {
        CThreadInvokerSerializer serializer(&invoker, &provider, 100);
        serializer.Start();
        Queue(serializer, "a");
        EXPECT_EQ(provider.PeriodOf(&serializer), 100);
    }
    EXPECT_TRUE(provider.timers.empty());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, "");
}

TEST(ThreadInvokerSerializer, DeliversCommandsFromManyThreadsInTheirOrder) {
    CMessageLoopThread loop;
    CThreadInvokerSerializer serializer(&loop, nullptr, 0);
    serializer.Start();
    constexpr int kThreads = 4;
    constexpr int kCommands = 200;
    std::vector<int> last(kThreads, -1); // loop thread only
    std::atomic<bool> ordered{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCommands; ++i)
                serializer.InvokeAsync(new CLambdaCommand([&, t, i] {
                                           if (last[t] != i - 1)
                                               ordered = false;
                                           last[t] = i;
                                       }),
                                       true);
        });
    for (auto& thread : threads)
        thread.join();
    // A flush posted after every command was queued has run them all by the time it returns.
    serializer.Stop();
    serializer.Start();
    std::vector<int> seen;
    loop.InvokeSync(new CLambdaCommand([&] { seen = last; }), true);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(seen, std::vector<int>(kThreads, kCommands - 1));
}

TEST(ThreadInvokerSerializer, StopDoesNotDeadlockWithAFlushStartingOnALoopTimer) {
    // Timers on a message loop whose tick holds back the flush until the timer is being removed:
    // the flush then needs the run lock while the remover waits for the tick to end.
    class CHoldingLoopProvider : public ITimerProvider {
    public:
        explicit CHoldingLoopProvider(ITimerProvider& loop)
            : m_loop(loop) {}
        void AddTimer(int periodMs, ICommand* command) override {
            m_tick = std::make_unique<CLambdaCommand>([this, command] {
                entered.Set();
                removing.Wait(-1);
                command->Execute();
            });
            m_loop.AddTimer(periodMs, m_tick.get());
        }
        void RemoveTimer(ICommand*, bool) override {
            removing.Set();
            m_loop.RemoveTimer(m_tick.get(), false);
        }
        CEvent entered{false};
        CEvent removing{false};

    private:
        ITimerProvider& m_loop;
        std::unique_ptr<CLambdaCommand> m_tick;
    };

    CMessageLoopThread loop;
    CHoldingLoopProvider provider(loop);
    CQueueInvoker invoker;
    CThreadInvokerSerializer serializer(&invoker, &provider, 1);
    serializer.Start();
    WaitOrDie(provider.entered, "the flush timer to fire");
    CEvent stopped(false);
    std::thread stopper([&] {
        serializer.Stop();
        stopped.Set();
    });
    WaitOrDie(stopped, "Stop while a timed flush is starting");
    stopper.join();
}
