/*
 * Checks the thread wrapper: start, restart, waiting, exit codes and priorities, then the variant
 * that runs a command object. Most tests hand Observe a CSeen record; the new thread writes what
 * it sees of itself there, and the test reads it after waiting for the thread to end. The event in
 * the record lets a test hold the thread at its first step.
 */
#include "core/threads/Thread.h"

#include "core/threads/Event.h"
#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sys/resource.h>

using Tovik::System::CCommandThread;
using Tovik::System::CEvent;
using Tovik::System::CThread;
using Tovik::System::ENativeThreadPriority;
using Tovik::Test::CLambdaCommand;

namespace {

// What a test thread saw of itself.
struct CSeen {
    // Observe dereferences this, so it has to be set before the thread starts.
    CThread* thread = nullptr;
    // Starts set and stays set after a wait, so Observe runs straight through, even on a second
    // start, unless the test resets it first.
    CEvent go{true};
    std::atomic<unsigned> id{0};
    std::atomic<bool> isCurrent{false};
    // Outside the Linux nice range of -20 to 19, so a value never written cannot pass for a real
    // one.
    std::atomic<int> nice{-100};
    bool result = true;
};

bool Observe(void* data) {
    auto* seen = static_cast<CSeen*>(data);
    seen->go.Wait(-1);
    seen->id = CThread::GetCurrentThreadId();
    seen->isCurrent = seen->thread->IsCurrentThread();
    seen->nice = getpriority(PRIO_PROCESS, 0); // this thread's own nice value on Linux
    return seen->result;
}

int OwnNice() {
    return getpriority(PRIO_PROCESS, 0);
}

} // namespace

TEST(Thread, IsIdleUntilStarted) {
    CSeen seen;
    CThread thread(&Observe, &seen, false);
    EXPECT_EQ(thread.GetThreadId(), 0u);
    EXPECT_FALSE(thread.IsCurrentThread()); // also on the constructing thread
    // With no thread to wait for, the result is a failure and not a timeout.
    EXPECT_EQ(thread.Wait(0), CThread::kWaitFailed);
}

TEST(Thread, RunsItsFunctionOnANewThreadThatKnowsItself) {
    CSeen seen;
    seen.go.Reset();
    CThread thread(&Observe, &seen, false);
    seen.thread = &thread;
    ASSERT_TRUE(thread.Start(-1.0f));
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_FALSE(thread.IsCurrentThread());
    // The thread is held at the event, so a zero wait must time out.
    EXPECT_EQ(thread.Wait(0), CThread::kWaitTimeout);
    seen.go.Set();
    EXPECT_EQ(thread.Wait(-1), CThread::kWaitEnded);
    // The id stays readable after the thread has ended.
    EXPECT_EQ(seen.id, thread.GetThreadId());
    EXPECT_NE(seen.id, CThread::GetCurrentThreadId());
    EXPECT_TRUE(seen.isCurrent);
}

TEST(Thread, CanBeStartedAgainAndWaitedForById) {
    CSeen seen;
    CThread thread(&Observe, &seen, false);
    seen.thread = &thread;
    ASSERT_TRUE(thread.Start(-1.0f));
    const unsigned first = thread.GetThreadId();
    CThread::WaitForThreadToFinish(first);
    EXPECT_EQ(seen.id, first);
    ASSERT_TRUE(thread.Start(-1.0f));
    // The new run gets its own id, so waiting for the old one cannot catch it.
    EXPECT_NE(thread.GetThreadId(), first);
    CThread::WaitForThreadToFinish(thread.GetThreadId());
    EXPECT_EQ(seen.id, thread.GetThreadId());

    // Unknown ids, finished threads and the caller itself return at once.
    CThread::WaitForThreadToFinish(0);
    CThread::WaitForThreadToFinish(first);
    CThread::WaitForThreadToFinish(CThread::GetCurrentThreadId());
}

TEST(Thread, ThreadProcReturnsTheFunctionResultAsExitCode) {
    CSeen seen;
    CThread thread(&Observe, &seen, false);
    seen.thread = &thread;
    // Called directly, the function runs on the test's own thread without a Start; true becomes
    // exit code 1 and false becomes 0.
    EXPECT_EQ(CThread::ThreadProc(&thread), 1u);
    seen.result = false;
    EXPECT_EQ(CThread::ThreadProc(&thread), 0u);
    CThread noFunction(nullptr, nullptr, false);
    EXPECT_EQ(CThread::ThreadProc(&noFunction), 0u);
    EXPECT_EQ(CThread::ThreadProc(nullptr), 0u);
}

TEST(Thread, TerminationIsNotOffered) {
    CSeen seen;
    seen.go.Reset();
    CThread thread(&Observe, &seen, false);
    seen.thread = &thread;
    ASSERT_TRUE(thread.Start(-1.0f));
    EXPECT_EQ(thread.Terminate(), 0);
    EXPECT_EQ(thread.Wait(20), CThread::kWaitTimeout); // still waiting for go
    seen.go.Set();                                     // the thread ends only by returning
    EXPECT_EQ(thread.Wait(-1), CThread::kWaitEnded);
    EXPECT_EQ(seen.id, thread.GetThreadId()); // its function ran to the end
}

// The expected classes match the level times 6, cut to a whole number: 0.34 gives 2.04, class 2,
// BelowNormal, and 0.99 gives 5.94, still Highest. Levels outside 0 to 1 go to the nearest end,
// and NaN counts as Idle.
TEST(Thread, PriorityLevelsMapToSevenClasses) {
    const struct {
        float level;
        ENativeThreadPriority priority;
    } cases[] = {
        {0.0f, ENativeThreadPriority::Idle},         {0.1667f, ENativeThreadPriority::Lowest},
        {0.34f, ENativeThreadPriority::BelowNormal}, {0.5f, ENativeThreadPriority::Normal},
        {0.7f, ENativeThreadPriority::AboveNormal},  {0.99f, ENativeThreadPriority::Highest},
        {1.0f, ENativeThreadPriority::TimeCritical}, {-0.5f, ENativeThreadPriority::Idle},
        {7.0f, ENativeThreadPriority::TimeCritical}, {std::nanf(""), ENativeThreadPriority::Idle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CThread::PriorityFromLevel(c.level), c.priority) << c.level;
}

TEST(Thread, StartAppliesAGivenPriorityAndKeepsItOtherwise) {
    // Lowering is always allowed, so idle is observable without privileges.
    CSeen lowered;
    // Holds the thread until Start has returned, so it cannot read its nice value before the
    // priority is applied.
    lowered.go.Reset();
    CThread thread(&Observe, &lowered, false);
    lowered.thread = &thread;
    EXPECT_TRUE(thread.Start(0.0f));
    lowered.go.Set();
    thread.Wait(-1);
    // 19 is the weakest nice value on Linux.
    EXPECT_EQ(lowered.nice, 19);

    CSeen unchanged;
    CThread same(&Observe, &unchanged, false);
    unchanged.thread = &same;
    EXPECT_TRUE(same.Start(-1.0f));
    same.Wait(-1);
    // A new Linux thread inherits the nice value of its creator, here the test thread, which the
    // lowered thread above must not have affected.
    EXPECT_EQ(unchanged.nice, OwnNice());
}

TEST(Thread, ReportsTheProcessors) {
    EXPECT_GE(CThread::GetProcessorsCount(), 1u);
    EXPECT_TRUE(CThread::IsSameThread(5, 5));
    EXPECT_FALSE(CThread::IsSameThread(5, 6));
}

TEST(CommandThread, RunsItsCommandOnceAndEndsWithExitCodeZero) {
    std::atomic<int> runs{0};
    CLambdaCommand command([&] { ++runs; });
    CCommandThread thread(&command, 0, true);
    EXPECT_EQ(thread.Wait(-1), CThread::kWaitEnded);
    EXPECT_EQ(runs, 1);
    // The direct call runs the command again, on this thread, hence the second run.
    EXPECT_EQ(CThread::ThreadProc(&thread), 0u); // whatever the command does
    EXPECT_EQ(runs, 2);
}

TEST(CommandThread, DeletesItsCommandOnlyWhenOwned) {
    std::atomic<int> destroyed{0};
    auto* owned = new CLambdaCommand({}, &destroyed);
    { CCommandThread thread(owned, 1, false); }
    // This thread was never started, so the deletion comes from its destructor and not from
    // running the command.
    EXPECT_EQ(destroyed, 1);

    CLambdaCommand borrowed({}, &destroyed);
    {
        CCommandThread thread(&borrowed, 0, true);
        thread.Wait(-1);
    }
    // The borrowed command is still alive here, so the count remains at the owned one.
    EXPECT_EQ(destroyed, 1);
}
