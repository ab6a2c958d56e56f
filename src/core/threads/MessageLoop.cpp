#include "core/threads/MessageLoop.h"

#include "core/threads/ThreadWaits.h"

#include "core/ScopedLock.h"
#include "core/threads/PreciseCPUWatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace Tovik::System {

using Tovik::Core::ICommand;

namespace {

constexpr long long kMaxTicks = std::numeric_limits<long long>::max();

long long SaturatedAdd(long long a, long long b) {
    return (b > 0 && a > kMaxTicks - b) ? kMaxTicks : a + b;
}

// What the exit command slot holds once the loop thread has left the loop.
Tovik::Core::ICommand* ExitedMark() {
    class CMark : public Tovik::Core::ICommand {
    public:
        void Execute() override {}
    };
    static CMark mark;
    return &mark;
}

} // namespace

// What a thread waiting in InvokeSync waits for; lives on that thread's stack.
struct CMessageLoop::CCompletion {
    CEvent done{false};
    std::atomic<bool> ran{false};
};

struct CMessageLoop::CInvocation {
    CInvocation(ICommand* command, bool owned, CCompletion* completion)
        : command(command, owned)
        , completion(completion) {}
    Tovik::Core::TOwnership<ICommand> command;
    CCompletion* completion; // null for asynchronous requests
};

// One timer. Period and stopwatch are guarded by the loop's timers lock; the own lock is held
// while the command runs, so that a remover can wait for it without holding the timers lock.
struct CMessageLoop::CPreciseTimer {
    CPreciseCPUWatch watch;
    long long period = 0;
    ICommand* command = nullptr;
    CCriticalSection lock;
    std::atomic<bool> removed{false};
};

CMessageLoop::CMessageLoop()
    : m_loopThread(new Tovik::Core::TCommand<CMessageLoop>(this, &CMessageLoop::Run), 1, false)
    , m_timerSerializer(static_cast<ITimerProvider*>(this), true) {}

CMessageLoop::~CMessageLoop() {
    m_keepRunning.store(false, std::memory_order_release);
    m_wake.Set();
    // Also when the loop has already stopped itself (Stop on its own thread): its thread may
    // still be on its way out of Run. Returns at once for a thread that has ended.
    if (!IsInvokerThread()) {
        const unsigned thread = m_loopThreadId.load(std::memory_order_acquire);
        CScopedThreadWait wait(thread);
        CThread::WaitForThreadToFinish(thread);
    }
    {
        CScopedLock lock(m_requestLock);
        m_closed.store(true, std::memory_order_release);
    }
    RemoveAll();
    // Callers that queued before the close may still be about to set the wake event.
    while (m_enqueuing.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

bool CMessageLoop::Start(float priority) {
    if (m_running.load(std::memory_order_acquire))
        return false;
    m_keepRunning.store(true, std::memory_order_release);
    m_exitCommand.store(nullptr, std::memory_order_release);
    // What an earlier run left queued may have had its wake-up consumed on the way out: the new
    // run looks at both queues and scans the timers before it first sleeps.
    m_wake.Set();
    if (!m_loopThread.Start(priority) && m_loopThread.GetThreadId() == 0) {
        // No thread: nothing would ever signal the started event.
        m_keepRunning.store(false, std::memory_order_release);
        return false;
    }
    m_started.Wait(-1);
    return true;
}

void CMessageLoop::Stop() {
    if (!m_running.load(std::memory_order_acquire))
        return;
    m_keepRunning.store(false, std::memory_order_release);
    m_wake.Set();
    if (!IsInvokerThread()) {
        const unsigned thread = m_loopThreadId.load(std::memory_order_acquire);
        CScopedThreadWait wait(thread);
        CThread::WaitForThreadToFinish(thread);
    }
}

bool CMessageLoop::StopWithin(int boundMs) {
    if (!m_running.load(std::memory_order_acquire))
        return m_loopThread.Wait(boundMs) != CThread::kWaitTimeout;
    m_keepRunning.store(false, std::memory_order_release);
    m_wake.Set();
    if (IsInvokerThread())
        return false;
    CScopedThreadWait wait(m_loopThreadId.load(std::memory_order_acquire));
    return m_loopThread.Wait(boundMs) != CThread::kWaitTimeout;
}

bool CMessageLoop::SetExitCommand(Tovik::Core::ICommand* command) {
    Tovik::Core::ICommand* expected = nullptr;
    return m_exitCommand.compare_exchange_strong(expected, command, std::memory_order_acq_rel);
}

bool CMessageLoop::IsInvokerThread() const {
    return m_loopThread.IsCurrentThread();
}

// ---------------------------------------------------------------------------------------------
// Requests

bool CMessageLoop::Enqueue(ICommand* command, bool deleteAfter, CCompletion* completion) {
    // Counted while inside, so that the destructor waits for callers that still have to set the
    // wake event (set outside the lock: a loop woken while the caller holds the lock would only
    // block on it).
    m_enqueuing.fetch_add(1, std::memory_order_acq_rel);
    bool queued = false;
    {
        CScopedLock lock(m_requestLock);
        if (!m_closed.load(std::memory_order_acquire)) {
            m_requests.push_back(std::make_unique<CInvocation>(command, deleteAfter, completion));
            queued = true;
        }
    }
    if (queued)
        m_wake.Set();
    m_enqueuing.fetch_sub(1, std::memory_order_acq_rel);
    return queued;
}

bool CMessageLoop::InvokeSync(ICommand* command, bool deleteAfter) {
    if (!command)
        return false;
    if (IsInvokerThread()) {
        command->Execute();
        if (deleteAfter)
            delete command;
        return true;
    }
    // A loop thread that waits (through any chain) on this thread would never run the command.
    CScopedThreadWait wait(m_loopThreadId.load(std::memory_order_acquire));
    if (!wait.IsAllowed()) {
        if (deleteAfter)
            delete command;
        return false;
    }
    CCompletion completion;
    if (!Enqueue(command, deleteAfter, &completion))
        return false;
    completion.done.Wait(-1);
    return completion.ran.load(std::memory_order_acquire);
}

bool CMessageLoop::InvokeAsync(ICommand* command, bool deleteAfter) {
    return command && Enqueue(command, deleteAfter, nullptr);
}

int CMessageLoop::GetQueuedRequestsCount() const {
    CScopedLock lock(m_requestLock);
    return static_cast<int>(m_requests.size());
}

bool CMessageLoop::RunNextRequest() {
    std::unique_ptr<CInvocation> request;
    {
        CScopedLock lock(m_requestLock);
        if (m_requests.empty())
            return false;
        request = std::move(m_requests.front());
        m_requests.pop_front();
    }
    request->command->Execute();
    // An owned command goes before the caller is released: its destructor may still use what
    // the caller keeps alive until InvokeSync returns.
    CCompletion* completion = request->completion;
    request.reset();
    if (completion) {
        completion->ran.store(true, std::memory_order_release);
        // The waiter may return and free its completion as soon as this is set.
        completion->done.Set();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Timers

long long CMessageLoop::PeriodTicks(long long frequency, double periodMs) {
    const double ticks = static_cast<double>(frequency) * periodMs * 0.001;
    if (!(ticks > 0.0))
        return 0;
    if (ticks >= 9223372036854775807.0)
        return kMaxTicks;
    return static_cast<long long>(ticks);
}

bool CMessageLoop::AddPreciseTimer(double periodMs, ICommand* command) {
    if (!command || std::isnan(periodMs))
        return false;
    auto timer = std::make_shared<CPreciseTimer>();
    timer->watch.Start();
    timer->period = PeriodTicks(timer->watch.GetFrequency(), periodMs);
    timer->command = command;
    {
        CScopedLock lock(m_timersLock);
        auto [it, inserted] = m_timers.try_emplace(command, timer);
        if (!inserted) {
            // No wait for the timer's own lock here: its command may be running and about to
            // take the timers lock. Period and stopwatch are guarded by the timers lock anyway.
            CPreciseTimer& existing = *it->second;
            existing.period = timer->period;
            existing.watch.Start();
            RemoveFromDueQueue(&existing);
        }
    }
    m_wake.Set();
    return true;
}

void CMessageLoop::RemovePreciseTimer(ICommand* command, bool deleteCommand) {
    TimerPtr timer;
    {
        CScopedLock lock(m_timersLock);
        auto it = m_timers.find(command);
        if (it != m_timers.end()) {
            timer = std::move(it->second);
            m_timers.erase(it);
            RemoveFromDueQueue(timer.get());
            timer->removed.store(true, std::memory_order_release);
        }
    }
    if (timer) {
        // Waits for the command if it is running on the loop thread; on the loop thread itself
        // the lock is re-entrant, and the record lives on until the running command returns.
        timer->lock.Lock();
        timer->lock.Unlock();
    }
    if (deleteCommand && command)
        delete command;
}

void CMessageLoop::AddTimer(int periodMs, ICommand* command) {
    AddPreciseTimer(static_cast<double>(periodMs), command);
}

void CMessageLoop::RemoveTimer(ICommand* command, bool deleteCommand) {
    RemovePreciseTimer(command, deleteCommand);
}

void CMessageLoop::RemoveFromDueQueue(const CPreciseTimer* timer) {
    auto it = std::find_if(m_dueTimers.begin(), m_dueTimers.end(),
                           [&](const TimerPtr& due) { return due.get() == timer; });
    if (it != m_dueTimers.end())
        m_dueTimers.erase(it);
}

bool CMessageLoop::RunNextDueTimer() {
    TimerPtr timer;
    {
        CScopedLock lock(m_timersLock);
        if (m_dueTimers.empty())
            return false;
        timer = std::move(m_dueTimers.front());
        m_dueTimers.pop_front();
        timer->watch.Start();
    }
    timer->lock.Lock();
    // A remover that got the own lock first has already returned and may have deleted the command.
    if (!timer->removed.load(std::memory_order_acquire))
        timer->command->Execute();
    timer->lock.Unlock();
    return true;
}

void CMessageLoop::ScanTimers() {
    CPreciseCPUWatch scan;
    scan.Start();
    long long nextDue = 0;
    bool noTimers;
    {
        CScopedLock lock(m_timersLock);
        bool first = true;
        for (auto& [command, timer] : m_timers) {
            long long remaining = timer->period - timer->watch.GetElapsedTicks();
            if (remaining <= 0) {
                // Held at zero until its command starts, so it is queued at most once.
                timer->watch.Reset();
                m_dueTimers.push_back(timer);
                remaining = 0;
            }
            const long long candidate = SaturatedAdd(scan.GetElapsedTicks(), remaining);
            nextDue = first ? candidate : std::min(nextDue, candidate);
            nextDue = std::max(nextDue, 0LL);
            first = false;
        }
        noTimers = m_timers.empty();
        if (!m_dueTimers.empty())
            nextDue = 0;
    }
    if (noTimers) {
        m_waitTime = -1.0;
        return;
    }
    const long long left = std::max(0LL, nextDue - scan.GetElapsedTicks());
    const double frequency = static_cast<double>(scan.GetFrequency());
    if (frequency <= 0.0)
        m_waitTime = 0.0;
    else if (left > kMaxTicks / 1000)
        m_waitTime = static_cast<double>(left) * 1000.0 / frequency;
    else
        m_waitTime = static_cast<double>(left * 1000) / frequency;
}

// ---------------------------------------------------------------------------------------------
// The loop

void CMessageLoop::Run() {
    m_running.store(true, std::memory_order_release);
    m_loopThreadId.store(CThread::GetCurrentThreadId(), std::memory_order_release);
    m_started.Set();

    while (true) {
        m_wake.Wait(m_waitTime);

        // Requests and due timers alternate one by one until both queues are empty.
        while (m_keepRunning.load(std::memory_order_acquire)) {
            const bool ranRequest = RunNextRequest();
            const bool ranTimer = RunNextDueTimer();
            if (!ranRequest && !ranTimer)
                break;
        }
        if (!m_keepRunning.load(std::memory_order_acquire))
            break;
        ScanTimers();
        if (!m_keepRunning.load(std::memory_order_acquire))
            break;
    }

    m_started.Reset();
    m_running.store(false, std::memory_order_release);
    // Last: the exit command may delete the loop.
    Tovik::Core::ICommand* exit = m_exitCommand.exchange(ExitedMark(), std::memory_order_acq_rel);
    if (exit && exit != ExitedMark())
        exit->Execute();
}

void CMessageLoop::RemoveAll() {
    std::deque<std::unique_ptr<CInvocation>> requests;
    {
        CScopedLock lock(m_requestLock);
        requests.swap(m_requests);
    }
    for (auto& request : requests) {
        // Not run; an owned command goes with the request, and a synchronous caller is released
        // with false instead of waiting for ever.
        CCompletion* completion = request->completion;
        request.reset();
        if (completion)
            completion->done.Set();
    }

    std::unordered_map<ICommand*, TimerPtr> timers;
    {
        CScopedLock lock(m_timersLock);
        timers.swap(m_timers);
        m_dueTimers.clear();
    }
    for (auto& [command, timer] : timers) {
        timer->removed.store(true, std::memory_order_release);
        timer->lock.Lock(); // a running timer command finishes first
        timer->lock.Unlock();
    }
}

// ---------------------------------------------------------------------------------------------

CMessageLoopThread::CMessageLoopThread() {
    Start(-1.0f);
}

} // namespace Tovik::System
