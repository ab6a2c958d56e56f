#pragma once

#include "core/CriticalSection.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/TimerProvider.h"
#include "core/threads/TimerSerializer.h"

#include <atomic>
#include <deque>
#include <memory>
#include <unordered_map>

namespace Tovik::System {

// A thread without a window: one dedicated thread that runs commands handed to it by other
// threads and fires periodic timers measured on the performance counter (system/Clock.h).
//
// Any thread may invoke commands and add or remove timers; Start, Stop and destruction belong to
// the owner. The loop runs a request's command with no lock held and a timer's command with only
// that timer's own lock held, so commands may queue requests, add or remove timers (their own
// included; a timer removed from inside its own command is destroyed after the command returns),
// and call Stop (the loop ends after the command returns). The loop must not be destroyed from its
// own thread. Nothing here is for the audio thread: invoking allocates and InvokeSync blocks.
//
// A stopped loop keeps its queued requests and timers and picks them up when started again; a
// thread waiting in InvokeSync on a stopped loop waits until it runs again. Destruction discards
// what is queued: owned commands are deleted, and threads waiting in InvokeSync are released
// with false.
class CMessageLoop : public virtual IThreadInvoker,
                     public virtual ITimerProvider,
                     public virtual IPreciseTimerProvider {
public:
    CMessageLoop();
    ~CMessageLoop() override;

    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;

    // Starts the loop thread (priority level as for CThread::Start; negative leaves it) and
    // returns once the loop runs. False when the loop is already running or its thread could not
    // be created.
    bool Start(float priority);
    // Ends the loop after the command in progress. From another thread, waits until the loop
    // thread has ended; from the loop thread, returns at once. Queued requests stay queued.
    void Stop();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // Stop, waiting at most boundMs (negative: without limit) for the loop thread to end; true
    // when it has ended. From the loop thread it returns false at once (the loop ends after the
    // command in progress).
    bool StopWithin(int boundMs);
    // A command the loop thread runs, once, as the very last thing it does when the loop ends
    // (the loop ends for good then: the command may delete the loop, which is then not restarted).
    // False, nothing set, when a command is already set or the loop thread has already left the
    // loop since. The command is borrowed.
    bool SetExitCommand(Tovik::Core::ICommand* command);

    // Many timers from a single timer of this loop, at 10 ms granularity. Like every timer
    // serializer it is used on its provider's thread: here, from commands the loop runs.
    CTimerSerializer& GetTimerSerializer() { return m_timerSerializer; }

    // On the loop thread: runs the command at once. Elsewhere: queues it and waits until it has
    // run; false when the loop is destroyed before running it (an owned command is then deleted
    // unrun), and false at once, the command unrun (deleted when owned), when the loop thread
    // itself waits, directly or through other threads, on the caller (see CScopedThreadWait). An
    // owned command is deleted before the call returns. A null command is refused.
    bool InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    // Queues the command, also on the loop thread (it then runs after the current command). A
    // null command is refused.
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override;
    bool IsInvokerThread() const override;

    // One timer per command: adding a command again changes its period and counts it from now,
    // dropping a firing that was due. A period counts from the moment the command last started.
    // A null command or a NaN period is refused; a negative period counts as 0 (due at every
    // pass of the loop).
    bool AddPreciseTimer(double periodMs, Tovik::Core::ICommand* command) override;
    // After it returns the command is not running (unless the caller is that command) and will not
    // run again. Deletes the command when asked, also when it had no timer.
    void RemovePreciseTimer(Tovik::Core::ICommand* command, bool deleteCommand) override;
    void AddTimer(int periodMs, Tovik::Core::ICommand* command) override;
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override;

protected:
    // The loop function, on the loop thread.
    void Run();
    // Discards every queued request (releasing synchronous callers with false) and every timer.
    void RemoveAll();
    // Requests waiting to run.
    int GetQueuedRequestsCount() const;

private:
    struct CCompletion;
    struct CInvocation;
    struct CPreciseTimer;
    using TimerPtr = std::shared_ptr<CPreciseTimer>;

    bool Enqueue(Tovik::Core::ICommand* command, bool deleteAfter, CCompletion* completion);
    bool RunNextRequest();
    bool RunNextDueTimer();
    void ScanTimers();
    void RemoveFromDueQueue(const CPreciseTimer* timer);
    static long long PeriodTicks(long long frequency, double periodMs);

    mutable CCriticalSection m_requestLock;
    std::deque<std::unique_ptr<CInvocation>> m_requests;
    std::atomic<bool> m_closed{false}; // set by the destructor, under the request lock
    std::atomic<int> m_enqueuing{0};   // callers inside Enqueue

    // Timer records are shared so that a record stays valid while its command runs, whoever
    // removes it meanwhile.
    std::unordered_map<Tovik::Core::ICommand*, TimerPtr> m_timers;
    std::deque<TimerPtr> m_dueTimers;
    CCriticalSection m_timersLock;

    std::atomic<bool> m_keepRunning{false};
    std::atomic<bool> m_running{false};
    CWaitableEvent m_wake{false};
    CEvent m_started{false};
    CCommandThread m_loopThread;
    double m_waitTime = -1.0; // ms; loop thread only
    CTimerSerializer m_timerSerializer;
    std::atomic<unsigned> m_loopThreadId{0};
    // The exit command; a mark of its own once the loop thread has left the loop.
    std::atomic<Tovik::Core::ICommand*> m_exitCommand{nullptr};
};

// A message loop that starts itself (priority unchanged) when constructed.
class CMessageLoopThread : public CMessageLoop {
public:
    CMessageLoopThread();
};

} // namespace Tovik::System
