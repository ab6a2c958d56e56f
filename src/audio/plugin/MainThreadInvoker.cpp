#include "audio/plugin/MainThreadInvoker.h"

#include "core/threads/MessageLoop.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Tovik::Audio::Plugin {

namespace {

// The framework's stand-in for the window-based invoker: a message loop of its own, replaced
// (with its pending commands) each time another thread attaches.
class CLoopMainThreadInvoker : public virtual IMainThreadInvoker {
public:
    void AttachToCurrentThread() override {
        const unsigned thread = System::CThread::GetCurrentThreadId();
        std::lock_guard guard(m_mutex);
        if (m_loop && m_attachedThread.load() == thread)
            return;
        // Dropping the previous loop discards what was posted for the previous thread (once the
        // last caller using it has returned).
        m_loop = std::make_shared<System::CMessageLoopThread>();
        m_attachedThread.store(thread);
    }

    bool InvokeSync(Core::ICommand* command, bool deleteAfter) override {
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
        std::lock_guard guard(m_mutex);
        return m_loop;
    }
    bool IsAttachedThread() const {
        const unsigned thread = m_attachedThread.load();
        return thread != 0 && thread == System::CThread::GetCurrentThreadId();
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<System::CMessageLoopThread> m_loop;
    std::atomic<unsigned> m_attachedThread{0};
};

std::atomic<MainThreadInvokerMaker> s_maker{nullptr};

} // namespace

IMainThreadInvoker* CreateMainThreadInvoker() {
    if (MainThreadInvokerMaker maker = s_maker.load())
        return maker();
    return new CLoopMainThreadInvoker();
}

void SetMainThreadInvokerMaker(MainThreadInvokerMaker maker) {
    s_maker.store(maker);
}

} // namespace Tovik::Audio::Plugin
