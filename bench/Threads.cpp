// Costs of crossing threads, each against a plain reference in the same run:
// - the message loop's InvokeSync round trip against a bare mutex/condition-variable hand-off to a
//   waiting thread (the least any synchronous cross-thread call costs);
// - InvokeAsync throughput (posting a batch, then one InvokeSync to drain it) against a bare
//   mutex-guarded queue drained by a consumer thread;
// - the worker pool's per-block Synchronize, uncontended, against locking and unlocking a bare
//   std::mutex.

#include "core/Command.h"
#include "core/threads/MessageLoop.h"
#include "core/threads/WorkerThreadsPool.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Tovik::Core::ICommand;

class CCount : public ICommand {
public:
    void Execute() override { ++count; }
    long long count = 0;
};

constexpr int kBatch = 1000;

// A thread that runs posted functions in order: the reference for both loop measurements.
class CReferenceThread {
public:
    CReferenceThread()
        : m_thread([this] { Run(); }) {}
    ~CReferenceThread() {
        Post(nullptr);
        m_thread.join();
    }

    void Post(ICommand* command) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(command);
        }
        m_wake.notify_one();
    }

    void RunAndWait(ICommand* command) {
        struct CDone : ICommand {
            ICommand* inner;
            std::mutex* mutex;
            std::condition_variable* condition;
            bool done = false;
            void Execute() override {
                inner->Execute();
                std::lock_guard lock(*mutex);
                done = true;
                condition->notify_one();
            }
        };
        std::mutex mutex;
        std::condition_variable condition;
        CDone done;
        done.inner = command;
        done.mutex = &mutex;
        done.condition = &condition;
        Post(&done);
        std::unique_lock lock(mutex);
        condition.wait(lock, [&] { return done.done; });
    }

private:
    void Run() {
        while (true) {
            ICommand* command;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_queue.empty(); });
                command = m_queue.front();
                m_queue.pop_front();
            }
            if (!command)
                return;
            command->Execute();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ICommand*> m_queue;
    std::thread m_thread;
};

void BM_InvokeSyncRoundTrip(benchmark::State& state) {
    Tovik::System::CMessageLoopThread loop;
    CCount command;
    for (auto _ : state)
        loop.InvokeSync(&command, false);
    benchmark::DoNotOptimize(command.count);
}

void BM_ReferenceRoundTrip(benchmark::State& state) {
    CReferenceThread thread;
    CCount command;
    for (auto _ : state)
        thread.RunAndWait(&command);
    benchmark::DoNotOptimize(command.count);
}

void BM_InvokeAsyncThroughput(benchmark::State& state) {
    Tovik::System::CMessageLoopThread loop;
    CCount command;
    CCount drain;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            loop.InvokeAsync(&command, false);
        loop.InvokeSync(&drain, false);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ReferenceQueueThroughput(benchmark::State& state) {
    CReferenceThread thread;
    CCount command;
    CCount drain;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            thread.Post(&command);
        thread.RunAndWait(&drain);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PoolSynchronize(benchmark::State& state) {
    Tovik::System::CWorkerThreadsPool pool(1, -1.0f);
    CCount command;
    std::unique_ptr<Tovik::System::IPoolWorkerTask> task(pool.CreateTask(&command, 0));
    for (auto _ : state)
        pool.Synchronize();
}

void BM_ReferenceMutexLockUnlock(benchmark::State& state) {
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}

} // namespace

BENCHMARK(BM_InvokeSyncRoundTrip)->UseRealTime();
BENCHMARK(BM_ReferenceRoundTrip)->UseRealTime();
BENCHMARK(BM_InvokeAsyncThroughput)->UseRealTime();
BENCHMARK(BM_ReferenceQueueThroughput)->UseRealTime();
BENCHMARK(BM_PoolSynchronize);
BENCHMARK(BM_ReferenceMutexLockUnlock);
