// Each thread's window-system state: made on first need, closed at thread exit, never rebuilt.
#include "win/Errors.h"
#include "win/Window.h"
#include "win/impl/DriverState.h"
#include "win/impl/Internal.h"

#include <algorithm>
#include <cstdio>

namespace Tovik::Platform::Win::Impl {

namespace {

enum class EThreadState : unsigned char { None, Live, Gone };

// Trivially destructible, so it still answers after the holder below is destroyed (static
// destructors on the main thread run after its thread_local objects are gone).
thread_local EThreadState t_state = EThreadState::None;

// Closes a thread's state: its remaining windows are removed without calling their procedures
// (their objects may be gone already) and reported as leaks; their timers and queued messages
// go with them; senders still waiting on the thread get 0; the queue leaves the desktop.
void CloseThread(const std::shared_ptr<CThreadQueue>& queue) {
    std::vector<std::string> leaks;
    std::vector<std::shared_ptr<SSendRecord>> unserved;
    std::shared_ptr<CDriverState> driver;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        std::vector<CWindowRecord*> mine;
        desktop.handles.ForEach(EHandleKind::Window, [&](void* object) {
            auto* window = static_cast<CWindowRecord*>(object);
            if (window->thread == queue && !(window->parent && window->parent->thread == queue))
                mine.push_back(window);
        });
        // A window of this thread may sit inside another one of its windows removed just before.
        std::vector<HWND> handles;
        for (CWindowRecord* window : mine) {
            leaks.push_back(DescribeWindowLocked(*window));
            handles.push_back(window->handle);
        }
        for (HWND hwnd : handles) {
            if (CWindowRecord* window = static_cast<CWindowRecord*>(desktop.handles.Find(
                    reinterpret_cast<std::uintptr_t>(hwnd), EHandleKind::Window)))
                RemoveWindowLocked(*window);
        }
        auto& threads = desktop.threads;
        threads.erase(std::remove(threads.begin(), threads.end(), queue), threads.end());
        driver = desktop.driver;
        std::lock_guard queueLock(queue->mutex);
        queue->closed = true;
        unserved = TakeIncomingLocked(*queue, nullptr);
        queue->posted.clear();
        queue->input.clear();
        queue->timers.clear();
        queue->Wake();
    }
    for (auto& send : unserved)
        CompleteSend(*send, 0, ERROR_INVALID_WINDOW_HANDLE);
    for (const std::string& leak : leaks) {
        const std::string message = "window left at thread exit: " + leak;
        if (driver)
            driver->Report(message);
        else
            std::fprintf(stderr, "%s\n", message.c_str());
    }
}

struct SThreadHolder {
    std::shared_ptr<CThreadQueue> queue;

    ~SThreadHolder() {
        t_state = EThreadState::Gone;
        if (queue)
            CloseThread(queue);
    }
};

thread_local SThreadHolder t_holder;

} // namespace

std::shared_ptr<CThreadQueue> CurrentQueue() noexcept {
    if (t_state == EThreadState::Gone)
        return nullptr;
    if (t_state == EThreadState::None) {
        auto queue = std::make_shared<CThreadQueue>(GetCurrentThreadId());
        {
            CDesktop& desktop = Desktop();
            std::lock_guard lock(desktop.mutex);
            desktop.threads.push_back(queue);
        }
        t_holder.queue = std::move(queue);
        t_state = EThreadState::Live;
    }
    return t_holder.queue;
}

} // namespace Tovik::Platform::Win::Impl
