/*
 * Runs a real thread and checks its handle before the start, during the run and after the end: the
 * ids, the timed waits and the priority calls. The thread gets a probe, stores there the id seen
 * through the handle and the id it reads for itself, and then sleeps on a condition variable until
 * the probe lets it go. The probe's handle pointer must be set before Start, because the new
 * thread follows it in its first statement.
 */
#include "system/NativeThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using Tovik::System::CNativeThread;
using Tovik::System::ENativeThreadPriority;
using Tovik::System::GetCurrentNativeThreadId;
using Tovik::System::GetNativeProcessorsCount;
using Tovik::System::WaitForNativeThread;

namespace {

struct CProbe {
    CNativeThread* thread = nullptr;
    std::atomic<unsigned> idSeenByHandle{0};
    std::atomic<unsigned> ownId{0};
    std::mutex mutex;
    std::condition_variable released;
    // With true the wait in RunProbe returns at once; a test that needs a running thread sets
    // false before Start.
    bool go = true;
};

void RunProbe(void* argument) {
    auto* probe = static_cast<CProbe*>(argument);
    probe->idSeenByHandle = probe->thread->GetId(); // already set at the thread's first step
    probe->ownId = GetCurrentNativeThreadId();
    std::unique_lock lock(probe->mutex);
    probe->released.wait(lock, [&] { return probe->go; });
}

} // namespace

TEST(NativeThread, ThreadsGetDistinctIdsKnownFromTheirFirstStep) {
    CProbe probe;
    CNativeThread thread;
    probe.thread = &thread;
    EXPECT_EQ(thread.GetId(), 0u);
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.SetPriority(ENativeThreadPriority::Normal));

    ASSERT_TRUE(thread.Start(&RunProbe, &probe));
    EXPECT_TRUE(thread.Wait(-1));
    EXPECT_NE(thread.GetId(), 0u);
    EXPECT_EQ(probe.idSeenByHandle, thread.GetId());
    EXPECT_EQ(probe.ownId, thread.GetId());
    EXPECT_NE(GetCurrentNativeThreadId(), 0u);
    EXPECT_NE(GetCurrentNativeThreadId(), thread.GetId());
    EXPECT_EQ(GetCurrentNativeThreadId(), GetCurrentNativeThreadId());
    EXPECT_FALSE(thread.SetPriority(ENativeThreadPriority::Normal)); // finished
}

TEST(NativeThread, WaitsTimeOutWhileTheThreadRuns) {
    CProbe probe;
    probe.go = false;
    CNativeThread thread;
    probe.thread = &thread;
    ASSERT_TRUE(thread.Start(&RunProbe, &probe));
    // The thread cannot end while go is false, so this wait times out however the threads are
    // scheduled.
    EXPECT_FALSE(thread.Wait(1));
    EXPECT_TRUE(thread.SetPriority(ENativeThreadPriority::Lowest)); // lowering is always allowed
    {
        // Changed under the mutex, so that the thread cannot test the old value and then miss the
        // notification.
        std::lock_guard lock(probe.mutex);
        probe.go = true;
    }
    probe.released.notify_all();
    WaitForNativeThread(thread.GetId());
    // A wait of no time succeeds here because the wait by id above returned after the thread's
    // end.
    EXPECT_TRUE(thread.Wait(0));

    WaitForNativeThread(0);                          // unknown: returns at once
    WaitForNativeThread(GetCurrentNativeThreadId()); // itself: returns at once
    EXPECT_GE(GetNativeProcessorsCount(), 1u);
}
