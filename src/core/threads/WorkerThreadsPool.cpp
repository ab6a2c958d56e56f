#include "core/threads/WorkerThreadsPool.h"

#include "core/Command.h"
#include "core/Ownership.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"

#include <limits>

namespace Tovik::System {

using Tovik::Core::ICommand;

// One worker: a command thread whose command is the worker itself.
class CWorkerThreadsPool::CPoolWorkerThread : public ICommand {
public:
    explicit CPoolWorkerThread(CWorkerThreadsPool& pool)
        : m_thread(this, 0, false)
        , m_pool(pool) {}

    // Waits for the thread to end (its running flag must have been cleared and a wake posted).
    ~CPoolWorkerThread() override { m_thread.Wait(-1); }

    bool Start(float priority) {
        m_running.store(true, std::memory_order_release);
        m_thread.Start(priority); // a refused priority leaves the worker running as created
        return m_thread.GetThreadId() != 0;
    }

    void Stop() { m_running.store(false, std::memory_order_release); }

    // The worker loop.
    void Execute() override {
        do {
            m_pool.WaitWake();
            if (!m_running.load(std::memory_order_acquire))
                break;
            m_pool.RunPendingTask();
        } while (m_running.load(std::memory_order_acquire));
    }

private:
    CCommandThread m_thread;
    std::atomic<bool> m_running{false};
    CWorkerThreadsPool& m_pool;
};

// A registered task. Its own lock is held by whoever runs it (a worker or RunIfPending), so runs
// never overlap and deleting the task waits for a run in progress.
class CWorkerThreadsPool::CWorkerTask : public virtual IPoolWorkerTask, public ICommand {
public:
    CWorkerTask(CWorkerThreadsPool& pool, ICommand* command, bool owned, CWaitableEvent* done)
        : m_pool(pool)
        , m_command(command, owned)
        , m_done(done) {}

    ~CWorkerTask() override { Unregister(); }

    void Schedule() override {
        if (m_pending.exchange(1, std::memory_order_acq_rel) == 0)
            m_pool.PostWake();
    }

    bool RunIfPending() override {
        // Try-lock: never blocks. When a worker holds the lock it is running the task (and has
        // claimed or will claim this scheduling), so there is nothing to run here.
        if (!m_lock.TryLock())
            return false;
        const bool ran = m_pending.exchange(0, std::memory_order_acq_rel) == 1;
        if (ran)
            Execute();
        m_lock.Unlock();
        return ran;
    }

    // One run: the command, then the completion of a waitable task.
    void Execute() override {
        if (m_command.Get())
            m_command->Execute();
        if (m_done)
            m_done->Set();
    }

    // Claims the task for a worker when pending; the own lock is then held. Called under the
    // pool's tasks lock, so the task cannot be unregistered meanwhile.
    bool Claim() {
        if (m_pending.exchange(0, std::memory_order_acq_rel) != 1)
            return false;
        m_lock.Lock();
        return true;
    }

    void Release() { m_lock.Unlock(); }

    // Leaves the pool and waits for a run in progress; idempotent.
    void Unregister() {
        if (m_registered) {
            m_pool.UnregisterTask(this);
            m_registered = false;
        }
    }

    void WaitForRun() {
        m_lock.Lock();
        m_lock.Unlock();
    }

    int m_index = -1; // position in the pool's array, under the tasks lock
    bool m_registered = true;

protected:
    CWorkerThreadsPool& m_pool;

private:
    std::atomic<int> m_pending{0};
    Tovik::Core::TOwnership<ICommand> m_command;
    CCriticalSection m_lock;
    CWaitableEvent* m_done; // set after each run of a waitable task
};

class CWorkerThreadsPool::CWaitableWorkerTask : public CWorkerTask,
                                                public virtual IWaitablePoolWorkerTask {
public:
    CWaitableWorkerTask(CWorkerThreadsPool& pool, ICommand* command, bool owned)
        : CWorkerTask(pool, command, owned, &m_doneEvent) {}

    // Unregistered here, before the done event goes: a run that ends during the deletion still
    // sets it.
    ~CWaitableWorkerTask() override { Unregister(); }

    bool Wait() override {
        // Without workers nobody else would run a scheduled task: run it here.
        if (m_pool.GetWorkersCount() == 0)
            RunIfPending();
        return m_doneEvent.Wait(-1);
    }

private:
    CWaitableEvent m_doneEvent{false};
};

// ---------------------------------------------------------------------------------------------

CWorkerThreadsPool& CWorkerThreadsPool::GetInstance() {
    static CWorkerThreadsPool pool(DefaultMaximumThreads(CThread::GetProcessorsCount()), 1.0f);
    return pool;
}

int CWorkerThreadsPool::DefaultMaximumThreads(unsigned processors) {
    return processors > 1 ? static_cast<int>(processors - 1) : 0;
}

CWorkerThreadsPool::CWorkerThreadsPool(int maximumThreads, float priority)
    : m_maximumThreads(maximumThreads < 0 ? static_cast<int>(CThread::GetProcessorsCount())
                                          : maximumThreads)
    , m_priority(priority) {
    m_workers.reserve(static_cast<size_t>(m_maximumThreads));
}

CWorkerThreadsPool::~CWorkerThreadsPool() {
    m_registrationLock.Lock();
    StopAllThreads();
    m_registrationLock.Unlock();
}

IPoolWorkerTask* CWorkerThreadsPool::CreateTask(ICommand* command, unsigned owned) {
    if (!command)
        return nullptr;
    auto* task = new CWorkerTask(*this, command, owned == 1, nullptr);
    RegisterTask(task);
    return task;
}

IWaitablePoolWorkerTask* CWorkerThreadsPool::CreateWaitableTask(ICommand* command, unsigned owned) {
    if (!command)
        return nullptr;
    auto* task = new CWaitableWorkerTask(*this, command, owned == 1);
    RegisterTask(task);
    return task;
}

void CWorkerThreadsPool::Synchronize() {
    m_registrationLock.Lock();
    m_registrationLock.Unlock();
}

bool CWorkerThreadsPool::TrySynchronize() {
    if (!m_registrationLock.TryLock())
        return false;
    m_registrationLock.Unlock();
    return true;
}

void CWorkerThreadsPool::RegisterTask(CWorkerTask* task) {
    std::unique_ptr<TaskArray> replaced; // freed after both locks are released
    m_registrationLock.Lock();
    const int count = m_tasks ? static_cast<int>(m_tasks->size()) : 0;
    if (!m_tasks || m_tasks->size() == m_tasks->capacity()) {
        // A new array, so that workers never wait for a reallocation under the tasks lock.
        auto grown = std::make_unique<TaskArray>();
        grown->reserve(static_cast<size_t>(2 * count + 2));
        if (m_tasks)
            grown->assign(m_tasks->begin(), m_tasks->end());
        grown->push_back(task);
        m_tasksLock.Lock();
        replaced = std::move(m_tasks);
        m_tasks = std::move(grown);
        task->m_index = count;
        m_tasksLock.Unlock();
    } else {
        m_tasksLock.Lock();
        m_tasks->push_back(task);
        task->m_index = count;
        m_tasksLock.Unlock();
    }

    const int tasks = count + 1;
    if (tasks > static_cast<int>(m_workers.size()) && tasks <= m_maximumThreads) {
        auto worker = std::make_unique<CPoolWorkerThread>(*this);
        if (worker->Start(m_priority)) {
            m_workers.push_back(std::move(worker));
            m_workersCount.store(static_cast<int>(m_workers.size()), std::memory_order_release);
        }
    }
    m_registrationLock.Unlock();
}

void CWorkerThreadsPool::UnregisterTask(CWorkerTask* task) {
    std::unique_ptr<TaskArray> detached; // freed after both locks are released
    m_registrationLock.Lock();
    m_tasksLock.Lock();
    const int index = task->m_index;
    if (m_tasks && index >= 0 && index < static_cast<int>(m_tasks->size()) &&
        (*m_tasks)[static_cast<size_t>(index)] == task) {
        if (m_tasks->size() == 1) {
            detached = std::move(m_tasks);
        } else {
            m_tasks->erase(m_tasks->begin() + index);
            for (size_t i = static_cast<size_t>(index); i < m_tasks->size(); ++i)
                (*m_tasks)[i]->m_index = static_cast<int>(i);
        }
    }
    task->m_index = -1;
    m_tasksLock.Unlock();

    task->WaitForRun();

    if (!m_tasks)
        StopAllThreads();
    m_registrationLock.Unlock();
}

bool CWorkerThreadsPool::RunPendingTask() {
    CWorkerTask* claimed = nullptr;
    m_tasksLock.Lock();
    const int count = m_tasks ? static_cast<int>(m_tasks->size()) : 0;
    for (int tried = 0; tried < count; ++tried) {
        // ">=": the cursor may point past the end after tasks were removed.
        if (++m_nextIndex >= count)
            m_nextIndex = 0;
        CWorkerTask* task = (*m_tasks)[static_cast<size_t>(m_nextIndex)];
        if (task->Claim()) {
            claimed = task;
            break;
        }
    }
    m_tasksLock.Unlock();

    if (!claimed)
        return false;
    claimed->Execute();
    claimed->Release();
    return true;
}

void CWorkerThreadsPool::StopAllThreads() {
    for (auto& worker : m_workers)
        worker->Stop();
    for (size_t i = 0; i < m_workers.size(); ++i)
        PostWake();
    m_workers.clear(); // each worker waits for its thread to end
    m_workersCount.store(0, std::memory_order_release);
}

void CWorkerThreadsPool::PostWake() {
    {
        std::lock_guard lock(m_wakeMutex);
        // Without workers nobody takes the counts: saturate rather than overflow.
        if (m_wakeCount < std::numeric_limits<int>::max())
            ++m_wakeCount;
    }
    m_wakeCondition.notify_one();
}

void CWorkerThreadsPool::WaitWake() {
    std::unique_lock lock(m_wakeMutex);
    m_wakeCondition.wait(lock, [&] { return m_wakeCount > 0; });
    --m_wakeCount;
}

} // namespace Tovik::System
