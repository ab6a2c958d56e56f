#pragma once

#include "core/CriticalSection.h"
#include "core/threads/WorkerTask.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace Tovik::Core {
class ICommand;
}

namespace Tovik::System {

// A pool of worker threads over which processing code spreads its work. Tasks are created (and
// registered) ahead of time, then scheduled, typically once per audio block: scheduling marks a
// task pending and wakes one worker; a worker claims the next pending task in round-robin order
// and runs it. The scheduling thread may run a task itself while no worker has claimed it, and
// wait for a waitable task to complete. After one Schedule the task runs exactly once, on a worker
// or on the first thread that calls RunIfPending.
//
// Workers are created on demand, one per registered task up to the maximum, and all of them are
// stopped when the last task is deleted. Runs of one task never overlap.
//
// Threads: tasks may be created and deleted from any thread (not from a task's own run). Schedule
// and RunIfPending are lock-free and never block; Synchronize blocks only while a task is being
// registered or removed or the workers are being stopped, and is what the audio thread calls at
// the start of each block.
class CWorkerThreadsPool {
public:
    // The process-wide pool: one worker less than the processors (none on one processor), running
    // at the highest priority the process may use.
    static CWorkerThreadsPool& GetInstance();
    // The process-wide pool's maximum for a processor count: processors - 1, at least 0.
    static int DefaultMaximumThreads(unsigned processors);

    // A negative maximum means one worker per processor. No thread is created yet.
    CWorkerThreadsPool(int maximumThreads, float priority);
    virtual ~CWorkerThreadsPool();

    CWorkerThreadsPool(const CWorkerThreadsPool&) = delete;
    CWorkerThreadsPool& operator=(const CWorkerThreadsPool&) = delete;

    // A new registered task over the command (deleted with the task when owned is 1), or null for
    // a null command. The caller deletes the task.
    virtual IPoolWorkerTask* CreateTask(Tovik::Core::ICommand* command, unsigned owned);
    virtual IWaitablePoolWorkerTask* CreateWaitableTask(Tovik::Core::ICommand* command,
                                                        unsigned owned);

    // Returns as soon as no registration, removal or stop is in progress.
    void Synchronize();
    // The audio thread's form: never waits; false while a registration, removal or stop is in
    // progress.
    bool TrySynchronize();

    int GetMaximumThreads() const { return m_maximumThreads; }
    int GetWorkersCount() const { return m_workersCount.load(std::memory_order_acquire); }

private:
    class CPoolWorkerThread;
    class CWorkerTask;
    class CWaitableWorkerTask;
    using TaskArray = std::vector<CWorkerTask*>;

    void RegisterTask(CWorkerTask* task);
    void UnregisterTask(CWorkerTask* task);
    bool RunPendingTask();
    void StopAllThreads();
    void PostWake();
    void WaitWake();

    int m_nextIndex = -1;               // round-robin cursor, under the tasks lock
    std::unique_ptr<TaskArray> m_tasks; // null while no task is registered
    CCriticalSection m_tasksLock;
    CCriticalSection m_registrationLock;
    std::vector<std::unique_ptr<CPoolWorkerThread>> m_workers;
    std::atomic<int> m_workersCount{0};
    int m_maximumThreads;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    int m_wakeCount = 0;
    float m_priority;
};

} // namespace Tovik::System
