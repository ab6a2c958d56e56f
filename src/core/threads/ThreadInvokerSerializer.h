#pragma once

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/Ownership.h"
#include "core/RefreshTime.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/TimerProvider.h"

#include <atomic>
#include <deque>
#include <memory>

namespace Tovik::System {

// Queues asynchronous commands and delivers them to a wrapped invoker in batches, in the order
// queued: with a refresh time and a timer provider, one flush per timer tick on the provider's
// thread; otherwise one flush posted to the wrapped invoker when the first command of a batch
// arrives. Nothing is delivered until Start, nor after Stop (commands queue up meanwhile). It can
// stop accepting, and flush or discard what is queued.
//
// InvokeAsync may be called from any thread. A flush runs the commands queued when it began,
// one at a time with no lock but the run lock held, so a command may queue further commands
// (they run in the next flush, as does whatever another thread queues meanwhile). Start, Stop,
// Clear and SetRefreshTime wait for a flush in progress. Lock order: run lock, then queue lock. Not
// for the audio thread (locks, allocates).
//
// Destruction stops the timer and discards the queue; a flush already posted to the wrapped
// invoker then does nothing, and a flush whose command destroyed the serializer ends there.
// Synchronous calls are passed straight to the wrapped invoker.
class CThreadInvokerSerializer : public virtual IThreadInvoker,
                                 public virtual Tovik::Core::ICommand,
                                 public virtual Tovik::Core::IRefreshTime {
public:
    // invoker: the wrapped invoker (not owned). provider: the timer provider for timed flushes
    // (not owned; may be null). refreshMs: the flush period, 0 for posted flushes.
    CThreadInvokerSerializer(IThreadInvoker* invoker, ITimerProvider* provider, int refreshMs);
    ~CThreadInvokerSerializer() override;

    CThreadInvokerSerializer(const CThreadInvokerSerializer&) = delete;
    CThreadInvokerSerializer& operator=(const CThreadInvokerSerializer&) = delete;

    bool InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    // Queues the command; false (neither run nor deleted) when not accepting or null.
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    bool IsInvokerThread() const override;

    // The timer's work: a flush.
    void Execute() override { Flush(); }

    void Start();
    void Stop();
    // Runs the queued commands in order while started.
    void Flush();
    // Whether a flush is under way on the calling thread (the caller is one of its commands).
    bool IsFlushing() const;
    // Deletes the queued commands (owned ones) without running them.
    void Clear();
    // Stops accepting, flushes, clears, then accepts again.
    void FlushAndClear();

    void SetRefreshTime(int ms) override;
    int GetRefreshTime() const override { return m_refreshTime.load(std::memory_order_acquire); }

    // Lets posted flushes find out whether their serializer still exists.
    struct CFlushTarget;

private:
    using Record = std::unique_ptr<Tovik::Core::TOwnership<Tovik::Core::ICommand>>;

    bool HasTimer() const { return m_provider && GetRefreshTime() != 0; }
    void PostFlush();

    std::deque<Record> m_queue;
    ITimerProvider* m_provider;
    IThreadInvoker* m_invoker;
    mutable CCriticalSection m_queueLock;
    std::atomic<int> m_refreshTime;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_accepting{true};
    std::shared_ptr<CFlushTarget> m_flushTarget;
};

} // namespace Tovik::System
