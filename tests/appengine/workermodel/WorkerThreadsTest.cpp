#include "appengine/workermodel/WorkerTestSupport.h"

#include "core/threads/Event.h"
#include "core/threads/Thread.h"

namespace Tovik::AppEngine::Testing {
namespace {

// The model a worker reports to; only its log is used.
struct COwner {
    CTextLog log;
    Tovik::Testing::CManualTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    CSkinModel model{&timers, &invoker, nullptr, &log};
};

// The worker waits on the GUI thread (a synchronous call) and the GUI thread, meanwhile, calls
// Disconnect: the disable cannot wait, so it is posted and reported.
TEST(WorkerThreads, DisconnectWhileTheWorkerWaitsOnTheCaller) {
    COwner owner;
    CTextLog& log = owner.log;
    System::CMessageLoopThread gui;
    auto worker = std::make_unique<CWorkerSkinModel>();
    worker->SetOwnerModel(&owner.model);
    ASSERT_TRUE(worker->GetMessageLoop().Start(-1.0f));
    CFunctionCommand enable([&] { worker->GetModel().SetEnabled(true); });
    worker->GetMessageLoop().InvokeSync(&enable, false);

    CFunctionCommand disconnect([&] { worker->Disconnect(); });
    bool called = false;
    CFunctionCommand callGui([&] { called = gui.InvokeSync(&disconnect, false); });
    ASSERT_TRUE(worker->GetMessageLoop().InvokeSync(&callGui, false));
    EXPECT_TRUE(called);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("disabled asynchronously"), std::string::npos);
    bool enabled = true;
    CFunctionCommand read([&] { enabled = worker->GetModel().IsEnabled(); });
    worker->GetMessageLoop().InvokeSync(&read, false);
    EXPECT_FALSE(enabled);
}

// The GUI thread is in Disconnect while the worker calls it synchronously: whichever waits
// first, both calls return and one of them fails.
TEST(WorkerThreads, TheWorkerCallsTheGuiThreadWhileItDisconnects) {
    for (int round = 0; round < 20; ++round) {
        COwner owner;
        CTextLog& log = owner.log;
        System::CMessageLoopThread gui;
        CWorkerSkinModel worker;
        worker.SetOwnerModel(&owner.model);
        ASSERT_TRUE(worker.GetMessageLoop().Start(-1.0f));
        System::CEvent go(false);
        std::atomic<bool> workerCall{true};
        CFunctionCommand nothing([] {});
        CFunctionCommand busy([&] {
            go.Wait(-1);
            if (round % 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            workerCall = gui.InvokeSync(&nothing, false);
        });
        worker.GetMessageLoop().InvokeAsync(&busy, false);
        CFunctionCommand disconnect([&] {
            go.Set();
            if (round % 2 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            worker.Disconnect();
        });
        ASSERT_TRUE(gui.InvokeSync(&disconnect, false));
        CFunctionCommand flush([] {});
        worker.GetMessageLoop().InvokeSync(&flush, false);
        // Exactly one of the two waits was refused.
        EXPECT_NE(workerCall.load(), log.messages.empty()) << round;
    }
}

// The worker's thread is busy past the bound when the worker is destroyed: the destructor
// reports and returns, and the worker's parts go when the thread ends.
TEST(WorkerThreads, DestroyingABusyWorkerGivesUpAfterTheBound) {
    COwner owner;
    CTextLog& log = owner.log;
    System::CEvent release(false);
    std::atomic<bool> modelGone{false};
    auto* worker = new CWorkerSkinModel;
    worker->SetOwnerModel(&owner.model);
    worker->SetStopBound(20);
    ASSERT_TRUE(worker->GetMessageLoop().Start(-1.0f));
    CFunctionCommand own([&] { worker->GetModel().AddOwnedObject(new CDestroyFlag(modelGone)); });
    worker->GetMessageLoop().InvokeSync(&own, false);
    System::CEvent started(false);
    auto* busy = new CFunctionCommand([&] {
        started.Set();
        release.Wait(-1);
    });
    worker->GetMessageLoop().InvokeAsync(busy, true);
    started.Wait(-1);
    delete worker;
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("did not end in time"), std::string::npos);
    EXPECT_FALSE(modelGone.load());
    release.Set();
    EXPECT_TRUE(Eventually([&] { return modelGone.load(); }));
}

TEST(WorkerThreads, AWorkerDestroyedOnItsOwnThreadDoesNotWaitForItself) {
    std::atomic<bool> modelGone{false};
    auto* worker = new CWorkerSkinModel;
    ASSERT_TRUE(worker->GetMessageLoop().Start(-1.0f));
    System::CMessageLoop& loop = worker->GetMessageLoop();
    CFunctionCommand own([&] { worker->GetModel().AddOwnedObject(new CDestroyFlag(modelGone)); });
    loop.InvokeSync(&own, false);
    std::atomic<unsigned> workerThread{0};
    auto* destroy = new CFunctionCommand([worker, &workerThread] {
        workerThread = System::CThread::GetCurrentThreadId();
        delete worker;
    });
    loop.InvokeAsync(destroy, true);
    EXPECT_TRUE(Eventually([&] { return modelGone.load(); }));
    // The thread still leaves its loop after the model went; the process's end joins only the
    // threads that left their procedure, so the test waits for it to leave.
    System::CThread::WaitForThreadToFinish(workerThread.load());
}

} // namespace
} // namespace Tovik::AppEngine::Testing
