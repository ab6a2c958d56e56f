#include "core/threads/WorkerThreadsPool.h"

#include "core/threads/Thread.h"
#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using Tovik::System::CEvent;
using Tovik::System::CThread;
using Tovik::System::CWorkerThreadsPool;
using Tovik::System::IPoolWorkerTask;
using Tovik::System::IWaitablePoolWorkerTask;
using Tovik::Test::CLambdaCommand;
using Tovik::Test::WaitOrDie;

namespace {

// A command that blocks until released, so that a test can hold a run in progress.
struct CBlockingCommand {
    CEvent started{false};
    CEvent release{false};
    std::atomic<int> runs{0};
    std::atomic<bool> deletedDuringRun{false};
    std::atomic<bool>* deleted = nullptr;
    CLambdaCommand command{[this] {
        ++runs;
        started.Set();
        release.Wait(-1);
        // Gives a deleting thread time to get past a deletion that wrongly does not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (deleted)
            deletedDuringRun = deleted->load();
    }};
};

} // namespace

TEST(WorkerThreadsPool, DefaultMaximumIsOneWorkerLessThanTheProcessors) {
    EXPECT_EQ(CWorkerThreadsPool::DefaultMaximumThreads(8), 7);
    EXPECT_EQ(CWorkerThreadsPool::DefaultMaximumThreads(2), 1);
    EXPECT_EQ(CWorkerThreadsPool::DefaultMaximumThreads(1), 0);
    EXPECT_EQ(CWorkerThreadsPool::DefaultMaximumThreads(0), 0);
    EXPECT_EQ(CWorkerThreadsPool::GetInstance().GetMaximumThreads(),
              CWorkerThreadsPool::DefaultMaximumThreads(CThread::GetProcessorsCount()));
    EXPECT_EQ(CWorkerThreadsPool(-1, 0.5f).GetMaximumThreads(),
              static_cast<int>(CThread::GetProcessorsCount()));
}

TEST(WorkerThreadsPool, CreatesWorkersPerTaskUpToTheMaximumAndStopsThemWithTheLastTask) {
    CWorkerThreadsPool pool(2, -1.0f);
    pool.Synchronize(); // no task: returns at once
    CLambdaCommand command({});
    std::vector<IPoolWorkerTask*> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(pool.CreateTask(&command, 0));
    EXPECT_EQ(pool.GetWorkersCount(), 2);
    for (IPoolWorkerTask* task : tasks)
        delete task;
    EXPECT_EQ(pool.GetWorkersCount(), 0);
    std::unique_ptr<IPoolWorkerTask> again(pool.CreateTask(&command, 0));
    EXPECT_EQ(pool.GetWorkersCount(), 1);
    EXPECT_EQ(pool.CreateTask(nullptr, 1), nullptr);
    EXPECT_EQ(pool.CreateWaitableTask(nullptr, 1), nullptr);
}

TEST(WorkerThreadsPool, WithoutWorkersTheSchedulingThreadRunsEachSchedulingOnce) {
    CWorkerThreadsPool pool(0, -1.0f);
    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    std::unique_ptr<IWaitablePoolWorkerTask> task(
        pool.CreateWaitableTask(new CLambdaCommand([&] { ++runs; }, &destroyed), 1));
    EXPECT_EQ(pool.GetWorkersCount(), 0);
    EXPECT_FALSE(task->RunIfPending());
    task->Schedule();
    task->Schedule(); // already pending: still one run
    EXPECT_TRUE(task->RunIfPending());
    EXPECT_FALSE(task->RunIfPending());
    EXPECT_TRUE(task->Wait()); // the run completed: returns at once
    EXPECT_EQ(runs, 1);

    // Nobody else would ever run it: Wait runs a scheduled task itself.
    task->Schedule();
    CEvent waited(false);
    std::thread waiter([&] {
        EXPECT_TRUE(task->Wait());
        waited.Set();
    });
    WaitOrDie(waited, "Wait to run a task that no worker can run");
    waiter.join();
    EXPECT_EQ(runs, 2);
    task.reset();
    EXPECT_EQ(destroyed, 1); // owned command deleted with its task
}

TEST(WorkerThreadsPool, ATaskClaimedByAWorkerIsNotPendingAnyMore) {
    CWorkerThreadsPool pool(1, -1.0f);
    CBlockingCommand blocking;
    std::unique_ptr<IWaitablePoolWorkerTask> task(pool.CreateWaitableTask(&blocking.command, 0));
    task->Schedule();
    WaitOrDie(blocking.started, "a worker to run the task");
    EXPECT_FALSE(task->RunIfPending());
    blocking.release.Set();
    EXPECT_TRUE(task->Wait());
    EXPECT_EQ(blocking.runs, 1);
}

TEST(WorkerThreadsPool, DeletingATaskWaitsForTheRunInProgress) {
    // A run on a worker, and a run through RunIfPending on another thread: in both cases the
    // deletion must wait, and the waitable task's completion still finds its event.
    for (bool onWorker : {true, false}) {
        CWorkerThreadsPool pool(onWorker ? 1 : 0, -1.0f);
        CBlockingCommand blocking;
        std::atomic<bool> deleted{false};
        blocking.deleted = &deleted;
        IWaitablePoolWorkerTask* task = pool.CreateWaitableTask(&blocking.command, 0);
        task->Schedule();
        std::thread runner;
        if (!onWorker)
            runner = std::thread([&] { EXPECT_TRUE(task->RunIfPending()); });
        WaitOrDie(blocking.started, "the task to run");

        CEvent deleting(false);
        std::thread deleter([&] {
            deleting.Set();
            delete task;
            deleted = true;
        });
        deleting.Wait(-1);
        blocking.release.Set();
        deleter.join();
        if (runner.joinable())
            runner.join();
        EXPECT_FALSE(blocking.deletedDuringRun) << (onWorker ? "worker" : "RunIfPending");
        EXPECT_EQ(blocking.runs, 1);
    }
}

TEST(WorkerThreadsPool, RoundRobinCursorSurvivesTasksRemovedBehindIt) {
    CWorkerThreadsPool pool(1, -1.0f);
    std::atomic<int> runs[3] = {};
    std::vector<std::unique_ptr<IWaitablePoolWorkerTask>> tasks;
    for (auto& counter : runs)
        tasks.emplace_back(
            pool.CreateWaitableTask(new CLambdaCommand([&counter] { ++counter; }), 1));
    // The worker's cursor ends on the last task...
    tasks[2]->Schedule();
    tasks[2]->Wait();
    // ...which, with the middle one, goes away: the cursor now points past the end.
    tasks[1].reset();
    tasks[2].reset();
    EXPECT_EQ(pool.GetWorkersCount(), 1);
    tasks[0]->Schedule();
    EXPECT_TRUE(tasks[0]->Wait());
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[2], 1);
}

TEST(WorkerThreadsPool, EverySchedulingRunsExactlyOnceUnderLoad) {
    CWorkerThreadsPool pool(3, -1.0f);
    constexpr int kTasks = 4;
    constexpr int kBlocks = 300;
    int runs[kTasks] = {}; // each written by one run at a time; read after Wait
    std::vector<std::unique_ptr<IWaitablePoolWorkerTask>> tasks;
    for (int& counter : runs)
        tasks.emplace_back(
            pool.CreateWaitableTask(new CLambdaCommand([&counter] { ++counter; }), 1));
    for (int block = 0; block < kBlocks; ++block) {
        pool.Synchronize();
        for (auto& task : tasks)
            task->Schedule();
        tasks[block % kTasks]->RunIfPending(); // the block's own thread helps out
        for (auto& task : tasks)
            task->Wait();
    }
    for (int counter : runs)
        EXPECT_EQ(counter, kBlocks);
}

// Removing a task whose run is in progress holds the pool's registration until the run ends; a
// Synchronize called meanwhile must wait for it, and so returns only after the run was released.
TEST(WorkerThreadsPool, SynchronizeWaitsForARegistrationInProgress) {
    CWorkerThreadsPool pool(1, -1.0f);
    CBlockingCommand blocking;
    IPoolWorkerTask* task = pool.CreateTask(&blocking.command, 0);
    task->Schedule();
    WaitOrDie(blocking.started, "a worker to run the task");

    CEvent deleting(false);
    std::thread deleter([&] {
        deleting.Set();
        delete task; // blocks in the removal until the run ends
    });
    deleting.Wait(-1);
    // Gives the deleter time to get from the event into the removal (generous: a loaded CI
    // machine under sanitizers may be slow to schedule it).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::atomic<bool> released{false};
    std::atomic<bool> synchronized{false};
    std::atomic<bool> returnedBeforeRelease{false};
    std::thread synchronizer([&] {
        pool.Synchronize();
        returnedBeforeRelease = !released.load();
        synchronized = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(synchronized) << "Synchronize returned while a removal was in progress";
    released = true;
    blocking.release.Set();
    synchronizer.join();
    deleter.join();
    EXPECT_FALSE(returnedBeforeRelease);
    EXPECT_EQ(pool.GetWorkersCount(), 0);
}
