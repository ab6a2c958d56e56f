// Sending, posting and retrieving messages, and timers.
#include "win/Messaging.h"

#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Dpi.h"
#include "win/impl/DriverState.h"
#include "win/impl/InputQueue.h"
#include "win/impl/Internal.h"
#include "win/impl/Paint.h"

#include "system/Clock.h"

#include <algorithm>

namespace Tovik::Platform::Win {

namespace Impl {

// Moves messages between threads and window procedures and makes timer, paint and quit messages on
// demand. PostMessageW appends to the queue of the window's thread and wakes it; PostQuitMessage
// and SetTimer only leave state there, which Retrieve turns into messages. GetMessagePhysical,
// PeekMessageW and WaitMessage first serve incoming sends, then call Retrieve, and
// DispatchMessageW passes the result to the window procedure through CallWindow. Where both
// mutexes are held, the desktop's is taken before the queue's, and new code must keep that order.
long long NowMs() noexcept {
    const System::IClock& clock = System::GetClock();
    return static_cast<long long>(static_cast<__int128>(clock.GetCounter()) * 1000 /
                                  clock.GetFrequency());
}

LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, ECallKind kind,
                   bool* called) noexcept {
    std::shared_ptr<CWindowRecord> keep; // the record outlives this call, whatever it destroys
    std::shared_ptr<CDriverState> driver;
    WNDPROC proc;
    {
        // The mutex covers only the lookup. The procedure runs without it, so it can call
        // functions that lock the desktop, such as SetTimer or PostMessageW.
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindOwnWindowLocked(hwnd);
        if (!window)
            return 0;
        keep = window->shared_from_this();
        proc = window->proc;
        driver = desktop.driver;
    }
    const long entry =
        driver ? driver->Record(kind == ECallKind::Sent ? STraceEntry::EKind::Sent
                                                        : STraceEntry::EKind::Dispatched,
                                hwnd, message, wParam, lParam)
               : -1;
    // Set before the procedure runs and only when the window was found. It lets a caller tell a
    // procedure's result of 0 from the 0 given for a missing window.
    if (called)
        *called = true;
    const LRESULT result = proc ? proc(hwnd, message, wParam, lParam) : 0;
    // The result is filled in afterwards because the entry was recorded before the call; calls
    // made by the procedure are thus recorded after the one that caused them.
    if (entry >= 0)
        driver->SetResult(entry, result);
    return result;
}

} // namespace Impl

using namespace Impl;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    std::shared_ptr<CThreadQueue> queue;
    std::shared_ptr<CDriverState> driver;
    const MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(NowMs()), CursorPos(), 0};
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        if (hwnd) {
            CWindowRecord* window = FindWindowLocked(hwnd);
            if (!window)
                return FALSE;
            // Holding the queue by shared pointer keeps it alive after the desktop mutex is
            // released. Its thread may still close it in between, hence the closed test below.
            queue = window->thread;
        }
        driver = desktop.driver;
    }
    // A null hwnd posts to the calling thread's own queue, which fails if that thread has none.
    if (!queue && !(queue = CurrentQueue())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard lock(queue->mutex);
        if (queue->closed) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue->posted.push_back(msg);
        queue->Wake();
    }
    if (driver)
        driver->Record(STraceEntry::EKind::Posted, hwnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) noexcept {
    if (std::shared_ptr<CThreadQueue> queue = CurrentQueue()) {
        std::lock_guard lock(queue->mutex);
        // Quit is a flag, not a queued message, so Retrieve can hand out matching posted messages
        // first. A second call before it is taken just replaces the exit code.
        queue->quit = true;
        queue->quitCode = exitCode;
        queue->Wake();
    }
}

namespace {

std::vector<STimer>::iterator FindTimer(CThreadQueue& queue, HWND hwnd, UINT_PTR id) {
    return std::find_if(queue.timers.begin(), queue.timers.end(),
                        [&](const STimer& timer) { return timer.hwnd == hwnd && timer.id == id; });
}

// As a filter, this value selects only messages that have no window, which leaves out timer
// messages.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

// One retrieval in Win32's order after its first step, which runs the incoming sends
// (ServeIncomingSends) before this is called. WM_PAINT is not queued: it is made for a window of
// the thread that needs painting, until that window's update region is validated.
bool Retrieve(CThreadQueue& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* filterWindow = nullptr;
    if (filter && filter != kThreadMessagesOnly)
        filterWindow = static_cast<CWindowRecord*>(
            desktop.handles.Find(reinterpret_cast<std::uintptr_t>(filter), EHandleKind::Window));
    auto windowMatches = [&](HWND hwnd, CWindowRecord* window) {
        if (!filter)
            return true;
        if (filter == kThreadMessagesOnly)
            return hwnd == nullptr;
        // Climbs the parents, so a filter window also admits messages for its descendants. If the
        // filter window has gone, filterWindow is null and nothing matches.
        for (CWindowRecord* each = window; each && each->handle; each = each->parent) {
            if (each == filterWindow)
                return true;
        }
        return false;
    };
    auto messageMatches = [&](UINT message) {
        // The range 0 to 0 means no message filter, as in Win32.
        return (low == 0 && high == 0) || (message >= low && message <= high);
    };
    std::lock_guard queueLock(queue.mutex);
    auto takeFrom = [&](std::deque<MSG>& list) {
        const bool isInput = &list == &queue.input;
        for (auto it = list.begin(); it != list.end();) {
            CWindowRecord* window = nullptr;
            if (it->hwnd &&
                !(window = static_cast<CWindowRecord*>(desktop.handles.Find(
                      reinterpret_cast<std::uintptr_t>(it->hwnd), EHandleKind::Window)))) {
                // Dropped even when only peeking and whatever the filter is, so messages for
                // destroyed windows do not pile up.
                it = list.erase(it); // its window is gone
                continue;
            }
            if (windowMatches(it->hwnd, window) && messageMatches(it->message)) {
                *out = *it;
                if (remove) {
                    list.erase(it);
                    if (isInput) // the thread's key state moves as its input is removed
                        OnInputRemovedLocked(queue, *out);
                }
                return true;
            }
            ++it;
        }
        return false;
    };
    ProduceHoverLocked(queue, NowMs());
    // The order of the steps is the priority: posted messages, quit, input, paint, timers. A
    // thread with a steady supply of posted messages sees its timers late.
    if (takeFrom(queue.posted))
        return true;
    // Neither filter applies to quit, so a loop that asks for one window or message range still
    // learns that it has to end. A peek without removal leaves the flag set.
    if (queue.quit) {
        *out = MSG{nullptr,
                   WM_QUIT,
                   static_cast<WPARAM>(queue.quitCode),
                   0,
                   static_cast<DWORD>(NowMs()),
                   CursorPos(),
                   0};
        if (remove)
            queue.quit = false;
        return true;
    }
    if (takeFrom(queue.input))
        return true;
    if (messageMatches(WM_PAINT)) {
        if (CWindowRecord* window = NextWindowToPaintLocked(
                queue, [&](CWindowRecord* each) { return windowMatches(each->handle, each); })) {
            *out = MSG{window->handle, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), CursorPos(), 0};
            return true;
        }
    }
    if (!messageMatches(WM_TIMER))
        return false;
    const long long now = NowMs();
    STimer* due = nullptr;
    for (STimer& timer : queue.timers) {
        auto* window = static_cast<CWindowRecord*>(desktop.handles.Find(
            reinterpret_cast<std::uintptr_t>(timer.hwnd), EHandleKind::Window));
        // The earliest due timer wins, and of two due at the same time the one first in the list.
        // Timers whose window has gone are passed over.
        if (timer.dueMs <= now && window && windowMatches(timer.hwnd, window) &&
            (!due || timer.dueMs < due->dueMs))
            due = &timer;
    }
    if (!due)
        return false;
    *out = MSG{due->hwnd, WM_TIMER, due->id, 0, static_cast<DWORD>(now), CursorPos(), 0};
    if (remove)
        due->dueMs = now + due->periodMs; // one period after this message; never piles up
    return true;
}

bool FilterIsValid(HWND filter) {
    if (!filter || filter == kThreadMessagesOnly || IsWindow(filter))
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

MSG QuitMessage() {
    return MSG{nullptr, WM_QUIT, 0, 0, static_cast<DWORD>(NowMs()), CursorPos(), 0};
}

// A retrieved message's point in the caller's space, as GetCursorPos answers it.
void PointToCaller(MSG& msg) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    msg.pt = ScreenPointToCallerLocked(msg.pt);
}

} // namespace

// Has three results: -1 for a bad argument or filter, FALSE for WM_QUIT, otherwise TRUE. The
// message's point is left unconverted here; GetMessageW converts it for its caller.
BOOL Impl::GetMessagePhysical(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) noexcept {
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!FilterIsValid(hwnd))
        return -1;
    if (!queue) {
        *msg = QuitMessage();
        return FALSE;
    }
    for (;;) {
        unsigned long long seen;
        {
            std::lock_guard lock(queue->mutex);
            // Read before the queue is searched. Read afterwards, the count would already include
            // a wake that came between the search and the wait, and its work could be slept
            // through.
            seen = queue->wakeCount;
        }
        ServeIncomingSends(*queue);
        if (Retrieve(*queue, msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!FilterIsValid(hwnd)) // the filtered window went while this call waited
            return -1;
        if (!WaitForWork(*queue, seen)) {
            *msg = QuitMessage();
            return FALSE;
        }
    }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) noexcept {
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    // With no queue there is nothing to look at, and unlike GetMessagePhysical this makes no quit
    // message; it also never waits.
    if (!msg || !queue || !FilterIsValid(hwnd))
        return FALSE;
    ServeIncomingSends(*queue);
    if (!Retrieve(*queue, msg, hwnd, filterMin, filterMax, removeFlags & PM_REMOVE))
        return FALSE;
    PointToCaller(*msg);
    return TRUE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) noexcept {
    const BOOL result = GetMessagePhysical(msg, hwnd, filterMin, filterMax);
    // After -1 there is no message to convert, and msg may be null.
    if (result != -1)
        PointToCaller(*msg);
    return result;
}

BOOL WaitMessage() noexcept {
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!queue)
        return FALSE;
    for (;;) {
        unsigned long long seen;
        {
            std::lock_guard lock(queue->mutex);
            seen = queue->wakeCount;
        }
        ServeIncomingSends(*queue);
        MSG msg;
        // Looks without removing, so the message that ends the wait is still there for the
        // caller's next retrieval.
        if (Retrieve(*queue, &msg, nullptr, 0, 0, false))
            return TRUE;
        if (!WaitForWork(*queue, seen)) {
            // The stall's WM_QUIT reaches the caller's next retrieval.
            std::lock_guard lock(queue->mutex);
            queue->quit = true;
            queue->quitCode = 0;
            return TRUE;
        }
    }
}

LRESULT DispatchMessageW(const MSG* msg) noexcept {
    if (!msg || !msg->hwnd)
        return 0;
    // No timer procedures exist here, so a WM_TIMER's lParam is never called.
    return CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam, ECallKind::Dispatched);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC proc) noexcept {
    if (proc) { // timer procedures are not supported
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const long long period =
        std::clamp<long long>(periodMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindOwnWindowLocked(hwnd);
    if (!window)
        return 0;
    // The timer goes to the window's thread, whose retrievals will find it.
    CThreadQueue& queue = *window->thread;
    std::lock_guard queueLock(queue.mutex);
    const long long due = NowMs() + period;
    auto it = FindTimer(queue, hwnd, id);
    if (it != queue.timers.end())
        *it = STimer{hwnd, id, period, due}; // replaced and counted from now
    else
        queue.timers.push_back(STimer{hwnd, id, period, due});
    // Wakes the thread so that a wait already in progress takes the new due time into account.
    queue.Wake();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return FALSE;
    CThreadQueue& queue = *window->thread;
    std::lock_guard queueLock(queue.mutex);
    auto it = FindTimer(queue, hwnd, id);
    if (it == queue.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Nothing has to be taken out of the posted list, since Retrieve makes WM_TIMER straight from
    // this entry. A message already retrieved can still be dispatched.
    queue.timers.erase(it);
    return TRUE;
}

} // namespace Tovik::Platform::Win
