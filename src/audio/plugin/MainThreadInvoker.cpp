/*
 * Hands out main-thread invokers from a process-wide maker, or a fallback that queues commands on
 * its own message loop. Attaching creates that loop once and records the calling thread. Until
 * then both invoke calls return false and leave the command undeleted.
 */
#include "audio/plugin/MainThreadInvoker.h"

#include "core/threads/MessageLoop.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Tovik::Audio::Plugin {

namespace {

// The framework's stand-in for the window-based invoker: a message loop of its own, started by
// the first attach. Attaching from another thread keeps the loop, so what was posted before
// still runs (on the loop's thread).
class CLoopMainThreadInvoker : public virtual IMainThreadInvoker {
public:
    void AttachToCurrentThread() override {
        std::lock_guard guard(m_mutex);
        if (!m_loop)
            m_loop = std::make_shared<System::CMessageLoopThread>();
        m_attachedThread.store(System::CThread::GetCurrentThreadId());
    }

    bool InvokeSync(Core::ICommand* command, bool deleteAfter) override {
        // The attached thread runs the command in place instead of waiting for the loop, so it may
        // overtake commands posted earlier.
        if (command && IsAttachedThread()) {
            command->Execute();
            if (deleteAfter)
                delete command;
            return true;
        }
        auto loop = GetLoop();
        return loop && loop->InvokeSync(command, deleteAfter);
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteAfter) override {
        auto loop = GetLoop();
        return loop && loop->InvokeAsync(command, deleteAfter);
    }
    bool IsInvokerThread() const override {
        if (IsAttachedThread())
            return true;
        auto loop = GetLoop();
        return loop && loop->IsInvokerThread();
    }

private:
    std::shared_ptr<System::CMessageLoopThread> GetLoop() const {
        // The lock covers only the copying of the pointer. The copy keeps the loop alive during
        // the call, and a command that comes back into this invoker does not meet a held mutex.
        std::lock_guard guard(m_mutex);
        return m_loop;
    }
    bool IsAttachedThread() const {
        const unsigned thread = m_attachedThread.load();
        // Zero stands for no thread attached yet.
        return thread != 0 && thread == System::CThread::GetCurrentThreadId();
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<System::CMessageLoopThread> m_loop;
    std::atomic<unsigned> m_attachedThread{0};
};

std::atomic<MainThreadInvokerMaker> s_invokerMaker{nullptr};

} // namespace

IMainThreadInvoker* CreateMainThreadInvoker() {
    // Loaded once, so a maker removed meanwhile cannot turn null between test and call.
    if (MainThreadInvokerMaker maker = s_invokerMaker.load())
        return maker();
    return new CLoopMainThreadInvoker();
}

void SetMainThreadInvokerMaker(MainThreadInvokerMaker maker) {
    s_invokerMaker.store(maker);
}

} // namespace Tovik::Audio::Plugin
