// Sending messages: at once on the window's own thread, else through the target thread's
// incoming list while the sender waits and serves the sends addressed to itself.
#include "win/Errors.h"
#include "win/Messaging.h"
#include "win/impl/DriverState.h"
#include "win/impl/Internal.h"

#include "system/Clock.h"

#include <algorithm>
#include <chrono>

namespace Tovik::Platform::Win {

namespace Impl {

void CompleteSend(SSendRecord& record, LRESULT result, DWORD error) noexcept {
    std::lock_guard lock(record.sender->mutex);
    if (record.done)
        return;
    record.result = result;
    record.error = error;
    record.done = true;
    record.sender->Wake();
}

std::vector<std::shared_ptr<SSendRecord>> TakeIncomingLocked(CThreadQueue& queue, HWND hwnd) {
    std::vector<std::shared_ptr<SSendRecord>> taken;
    auto& incoming = queue.incoming;
    for (auto it = incoming.begin(); it != incoming.end();) {
        if (!hwnd || (*it)->hwnd == hwnd) {
            taken.push_back(std::move(*it));
            it = incoming.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void ServeIncomingSends(CThreadQueue& queue) {
    for (;;) {
        std::shared_ptr<SSendRecord> send;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.incoming.empty())
                return;
            send = std::move(queue.incoming.front());
            queue.incoming.pop_front();
        }
        // A window destroyed meanwhile is refused here and its sender gets 0. Serving leaves
        // this thread's last error as it was.
        const DWORD saved = GetLastError();
        bool called = false;
        const LRESULT result = CallWindow(send->hwnd, send->message, send->wParam, send->lParam,
                                          ECallKind::Sent, &called);
        SetLastError(saved);
        CompleteSend(*send, result, called ? 0 : ERROR_INVALID_WINDOW_HANDLE);
    }
}

namespace {

// Waits until another thread has run the send, serving this thread's incoming sends meanwhile
// so that threads sending to each other never deadlock. Under the hand-driven clock the wait is
// bounded in real time: past the bound the thread stalls and the send is abandoned.
void AwaitReply(CThreadQueue& own, CThreadQueue& target, const std::shared_ptr<SSendRecord>& send) {
    using Clock = std::chrono::steady_clock;
    const bool bounded = HandClockInUse();
    std::shared_ptr<CDriverState> driver;
    if (bounded) {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        driver = desktop.driver;
    }
    const auto bound = std::chrono::milliseconds(bounded ? IdleBoundMs(driver) : 0);
    auto deadline = Clock::now() + bound;
    for (;;) {
        ServeIncomingSends(own);
        std::unique_lock lock(own.mutex);
        const auto ready = [&] {
            return send->done || !own.incoming.empty() || own.stalled;
        };
        if (!bounded) {
            own.wake.wait(lock, ready);
        } else if (!own.wake.wait_until(lock, deadline, ready)) {
            lock.unlock();
            StallThread(own, driver, "a send waited too long: the window's thread never served it");
            lock.lock();
        }
        if (send->done)
            return;
        if (own.stalled) {
            lock.unlock();
            bool queued = false;
            {
                std::lock_guard targetLock(target.mutex);
                auto& incoming = target.incoming;
                const auto it = std::find(incoming.begin(), incoming.end(), send);
                if ((queued = it != incoming.end()))
                    incoming.erase(it);
            }
            // A send already running keeps its parameters in use: wait for it to end.
            if (queued) {
                CompleteSend(*send, 0, ERROR_TIMEOUT);
                return;
            }
            lock.lock();
            own.wake.wait(lock, [&] { return send->done || !own.incoming.empty(); });
            if (send->done)
                return;
        }
        deadline = Clock::now() + bound; // something was served: wait afresh
    }
}

} // namespace

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return SendMessageW(hwnd, message, wParam, lParam);
}

} // namespace Impl

using namespace Impl;

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const std::shared_ptr<CThreadQueue> own = CurrentQueue();
    std::shared_ptr<CThreadQueue> target;
    std::shared_ptr<SSendRecord> send;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return 0;
        if (window->thread != own) {
            // A thread whose state is gone can no longer wait for another one.
            if (!own) {
                SetLastError(ERROR_ACCESS_DENIED);
                return 0;
            }
            target = window->thread;
            std::lock_guard targetLock(target->mutex);
            if (target->closed) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            send = std::make_shared<SSendRecord>(SSendRecord{hwnd, message, wParam, lParam, own});
            target->incoming.push_back(send);
            target->Wake();
        }
    }
    if (!send)
        return CallWindow(hwnd, message, wParam, lParam, ECallKind::Sent);
    AwaitReply(*own, *target, send);
    std::lock_guard lock(own->mutex);
    if (send->error)
        SetLastError(send->error);
    return send->result;
}

} // namespace Tovik::Platform::Win
