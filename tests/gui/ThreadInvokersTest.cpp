#include "gui/windows/ThreadInvokers.h"

#include "GuiTestSupport.h"
#include "core/Command.h"
#include "core/threads/InvokeOwned.h"
#include "core/threads/MessageLoop.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/windows/FrameWindow.h"
#include "support/FunctionCommand.h"
#include "widgets/ChildWidgetSupport.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <thread>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using CCall = Tovik::Testing::CFunctionCommand;

// Records the thread it ran on and counts its runs and deletions.
class CProbe : public Tovik::Core::ICommand {
public:
    explicit CProbe(std::atomic<int>* deleted = nullptr)
        : m_deleted(deleted) {}
    ~CProbe() override {
        if (m_deleted != nullptr)
            m_deleted->fetch_add(1);
    }
    void Execute() override {
        thread.store(Win::GetCurrentThreadId());
        runs.fetch_add(1);
    }
    std::atomic<Win::DWORD> thread{0};
    std::atomic<int> runs{0};

private:
    std::atomic<int>* m_deleted;
};

// Serves the calling thread's messages until the flag is set; whoever sets it posts to the
// thread's window so that the wait ends.
void ServeUntil(const std::atomic<bool>& done) {
    while (!done.load()) {
        Win::MSG msg{};
        while (Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE))
            Win::DispatchMessageW(&msg);
        if (!done.load())
            Win::WaitMessage();
    }
}

void Drain() {
    Win::MSG msg{};
    while (Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE))
        Win::DispatchMessageW(&msg);
}

class CThreadInvokers : public CFixture {
protected:
    CThreadInvokers() { parent = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100); }
    ~CThreadInvokers() override {
        Drain();
        Win::DestroyWindow(parent);
    }
    Win::HWND parent = nullptr;
};

TEST_F(CThreadInvokers, SyncOnTheOwnThreadRunsBeforeReturning) {
    CWin32ThreadInvoker invoker(parent);
    EXPECT_TRUE(invoker.IsInvokerThread());
    CProbe probe;
    EXPECT_TRUE(invoker.InvokeSync(&probe, false));
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST_F(CThreadInvokers, OtherThreadsRunTheirCommandsOnTheWindowsThread) {
    std::atomic<int> deleted{0}; // outlives the invoker, which deletes what it still holds
    CWin32ThreadInvoker invoker(parent);
    CProbe syncProbe;
    auto* asyncProbe = new CProbe(&deleted);
    std::atomic<bool> done{false};
    bool syncResult = false;
    bool asyncResult = false;
    std::thread worker([&] {
        EXPECT_FALSE(invoker.IsInvokerThread());
        asyncResult = invoker.InvokeAsync(asyncProbe, true);
        syncResult = invoker.InvokeSync(&syncProbe, false);
        done.store(true);
        Win::PostMessageW(parent, Win::WM_NULL, 0, 0);
    });
    ServeUntil(done);
    worker.join();
    EXPECT_TRUE(asyncResult);
    EXPECT_TRUE(syncResult);
    EXPECT_EQ(syncProbe.thread.load(), Win::GetCurrentThreadId());
    EXPECT_EQ(syncProbe.runs.load(), 1);
    // Sends come before posted messages: the posted command may still wait in the queue.
    Drain();
    EXPECT_EQ(deleted.load(), 1);
}

TEST_F(CThreadInvokers, CancelledJobsNeverRunAndDetachedOnesRunOnTheCaller) {
    CWin32ThreadInvoker invoker(parent);
    std::atomic<int> deleted{0};
    auto* cancelled = new CProbe(&deleted);
    ASSERT_TRUE(invoker.InvokeAsync(cancelled, true));
    invoker.CancelAll();
    EXPECT_EQ(deleted.load(), 1);
    Drain(); // the posted message finds no pending job and reads nothing

    CProbe detached;
    ASSERT_TRUE(invoker.InvokeAsync(&detached, false));
    std::thread other([&] { invoker.Detach(); });
    const Win::DWORD otherId = [&] {
        other.join();
        return detached.thread.load();
    }();
    EXPECT_EQ(detached.runs.load(), 1);
    EXPECT_NE(otherId, Win::GetCurrentThreadId());
    Drain();
    EXPECT_EQ(detached.runs.load(), 1);
    EXPECT_FALSE(invoker.InvokeSync(&detached, false)); // no target after Detach
}

TEST_F(CThreadInvokers, ASendToAWindowThatGoesUnservedIsWithdrawnAndFails) {
    std::unique_ptr<CWin32ThreadInvoker> invoker;
    std::latch created(1);
    std::thread owner([&] {
        Win::HWND ownParent = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 10, 10);
        invoker = std::make_unique<CWin32ThreadInvoker>(ownParent);
        created.count_down();
        // Gives the send time to queue, then destroys the window without serving it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        invoker->SetParent(nullptr);
        Win::DestroyWindow(ownParent);
    });
    created.wait();
    std::atomic<int> deleted{0};
    auto probe = std::make_unique<CProbe>(&deleted);
    const bool result = invoker->InvokeSync(probe.get(), true);
    owner.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(deleted.load(), 0); // a command that did not run stays the caller's
    invoker->Detach();            // the withdrawn job is not run later
    EXPECT_EQ(probe->runs.load(), 0);
}

TEST_F(CThreadInvokers, ForgedAndForeignMessagesRunNothing) {
    CWin32ThreadInvoker invoker(parent);
    CProbe probe;
    // A job address the invoker never made, with the right tag, and a foreign tag.
    EXPECT_TRUE(invoker.HandleInvokeMessage(reinterpret_cast<Win::WPARAM>(&probe), kInvokeTag));
    EXPECT_FALSE(invoker.HandleInvokeMessage(reinterpret_cast<Win::WPARAM>(&probe), 0));
    EXPECT_FALSE(invoker.HandleInvokeMessage(0, kInvokeTag));
    EXPECT_EQ(probe.runs.load(), 0);
}

// A refused command stays the caller's, as every invoker promises: a wrapper that deletes what
// was refused (the serializer's flush, a cancellable command) must not meet a second delete.
TEST_F(CThreadInvokers, NoWindowRefusesAndLeavesAnOwnedCommandWithTheCaller) {
    CMainThreadInvoker invoker;
    EXPECT_FALSE(invoker.HasWindow());
    std::atomic<int> deleted{0};
    auto sync = std::make_unique<CProbe>(&deleted);
    auto async = std::make_unique<CProbe>(&deleted);
    EXPECT_FALSE(invoker.InvokeSync(sync.get(), true));
    EXPECT_FALSE(invoker.InvokeAsync(async.get(), true));
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_FALSE(Tovik::System::InvokeAsyncOwned(invoker, std::move(async)));
    EXPECT_EQ(deleted.load(), 1);
}

// An editor closing itself from a queued command: the job deletes the object whose invoker runs
// it, and nothing of that object may be touched once the job has returned.
TEST_F(CThreadInvokers, AJobMayDeleteTheWindowOrWidgetWhoseInvokerRunsIt) {
    for (const bool widgetKind : {false, true}) {
        for (const bool synchronous : {false, true}) {
            std::unique_ptr<ISystemObject> object;
            Win::HWND handle = nullptr;
            if (widgetKind) {
                auto widget = std::make_unique<WidgetTest::CChildWidget>();
                widget->SetSize({20, 20});
                ASSERT_TRUE(widget->CreateSystemObject(*GetWidgetOrAdapter(parent)));
                handle = widget->GetHandle();
                object = std::move(widget);
            } else {
                auto window = std::make_unique<CFrameWindow>();
                window->SetSize({100, 80});
                ASSERT_TRUE(window->Create(nullptr));
                handle = window->GetHandle();
                object = std::move(window);
            }
            int closed = 0;
            auto close = std::make_unique<CCall>([&] {
                object.reset();
                ++closed;
            });
            Tovik::System::IThreadInvoker& invoker = object->GetThreadInvoker();
            if (synchronous) {
                EXPECT_TRUE(invoker.InvokeSync(close.get(), false));
            } else {
                EXPECT_TRUE(Tovik::System::InvokeAsyncOwned(invoker, std::move(close)));
                driver.Pump();
            }
            EXPECT_EQ(closed, 1) << widgetKind << synchronous;
            EXPECT_FALSE(Win::IsWindow(handle)) << widgetKind << synchronous;
        }
    }
}

TEST_F(CThreadInvokers, MainInvokerMovesToAnotherThreadWithItsPendingCommands) {
    CMainThreadInvoker invoker;
    invoker.AttachToCurrentThread();
    ASSERT_TRUE(invoker.HasWindow());
    CProbe pending;
    CProbe later;
    ASSERT_TRUE(invoker.InvokeAsync(&pending, false));
    std::atomic<bool> attached{false};
    std::atomic<bool> done{false};
    Win::DWORD secondId = 0;
    std::atomic<Win::HWND> wake{nullptr};
    std::thread second([&] {
        secondId = Win::GetCurrentThreadId();
        wake.store(CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 10, 10));
        invoker.AttachToCurrentThread();
        attached.store(true);
        ServeUntil(done);
        Drain(); // the close request of the window this thread gave up
        Win::DestroyWindow(wake.load());
    });
    while (!attached.load())
        std::this_thread::yield();
    EXPECT_EQ(pending.thread.load(), secondId);
    EXPECT_FALSE(invoker.IsInvokerThread());
    EXPECT_TRUE(invoker.InvokeSync(&later, false));
    EXPECT_EQ(later.thread.load(), secondId);
    // Back to this thread: the second thread's window is closed on its own thread.
    invoker.AttachToCurrentThread();
    EXPECT_TRUE(invoker.IsInvokerThread());
    done.store(true);
    Win::PostMessageW(wake.load(), Win::WM_NULL, 0, 0);
    second.join();
    Drain(); // the first window closes on this thread; its posted job is not run again
    EXPECT_EQ(pending.runs.load(), 1);
}

TEST_F(CThreadInvokers, TwoThreadsInvokingEachOtherSynchronouslyAtOnce) {
    CMainThreadInvoker mine;
    mine.AttachToCurrentThread();
    std::unique_ptr<CMainThreadInvoker> theirs;
    std::latch ready(2);
    std::atomic<bool> done{false};
    std::latch posted(1);
    CProbe onMine;
    CProbe onTheirs;
    bool theirResult = false;
    std::thread other([&] {
        theirs = std::make_unique<CMainThreadInvoker>();
        theirs->AttachToCurrentThread();
        ready.arrive_and_wait();
        theirResult = mine.InvokeSync(&onMine, false);
        ServeUntil(done);
        // The invoker outlives the wake-up that the main thread posts to it.
        posted.wait();
        theirs.reset();
    });
    ready.arrive_and_wait();
    EXPECT_TRUE(theirs->InvokeSync(&onTheirs, false));
    // Keep serving until the other thread's call has come through as well.
    while (onMine.runs.load() == 0) {
        Drain();
        std::this_thread::yield();
    }
    CProbe wake;
    done.store(true);
    theirs->InvokeAsync(&wake, false);
    posted.count_down();
    other.join();
    EXPECT_TRUE(theirResult);
    EXPECT_EQ(onMine.thread.load(), Win::GetCurrentThreadId());
    EXPECT_NE(onTheirs.thread.load(), Win::GetCurrentThreadId());
}

TEST_F(CThreadInvokers, AWorkerLoopAndTheWindowCallingEachOtherWhileWaitingFailOnce) {
    CWin32ThreadInvoker window(parent);
    Tovik::System::CMessageLoop loop;
    ASSERT_TRUE(loop.Start(0.0f));
    CProbe inner;

    // The window's thread waits on the loop, whose command calls back into the window's thread.
    bool backIntoWindow = true;
    CCall callWindow([&] { backIntoWindow = window.InvokeSync(&inner, false); });
    EXPECT_TRUE(loop.InvokeSync(&callWindow, false));
    EXPECT_FALSE(backIntoWindow);

    // The loop waits on the window's thread, whose command calls back into the loop.
    bool backIntoLoop = true;
    bool windowResult = false;
    std::atomic<bool> done{false};
    CCall callLoop([&] { backIntoLoop = loop.InvokeSync(&inner, false); });
    CCall sendToWindow([&] {
        windowResult = window.InvokeSync(&callLoop, false);
        done.store(true);
        Win::PostMessageW(parent, Win::WM_NULL, 0, 0);
    });
    ASSERT_TRUE(loop.InvokeAsync(&sendToWindow, false));
    ServeUntil(done);
    EXPECT_TRUE(windowResult);
    EXPECT_FALSE(backIntoLoop);
    EXPECT_EQ(inner.runs.load(), 0);
    loop.Stop();
}

} // namespace
