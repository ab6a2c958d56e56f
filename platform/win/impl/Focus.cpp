// Focus, activation and capture, with Win32's message order.
#include "win/impl/Focus.h"

#include "win/Errors.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Tree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Desktop-wide: the foreground window and, per owner, its most recently active owned window.
// Guarded by the desktop mutex.
struct SActivationState {
    // May name a window that has since died, so read it through ForegroundLocked, which clears a
    // dead handle.
    HWND foreground = nullptr;
    // At most one entry per owner, because ActivateWindow erases the old one before adding the
    // new. The popup may have died since, so GetLastActivePopup checks it again.
    std::vector<std::pair<HWND, HWND>> lastActivePopups; // (owner, popup)
};

SActivationState& Activation() {
    static SActivationState* const state = new SActivationState; // lives as long as the desktop
    return *state;
}

// Null counts as unusable, so a lookup result can be passed in unchecked.
bool Usable(const CWindowRecord* window) {
    return window && !window->destroying && !(window->style & WS_DISABLED);
}

// The window counts as within itself, and a null window is within nothing. The walk follows
// parents, not owners, and ends at a record without a handle. For a child C in B in A, IsWithin(C,
// A) passes C and B and finds A, while IsWithin(A, C) is false.
bool IsWithin(const CWindowRecord* window, const CWindowRecord& ancestor) {
    for (const CWindowRecord* each = window; each && each->handle; each = each->parent) {
        if (each == &ancestor)
            return true;
    }
    return false;
}

// Moves the calling thread's focus to hwnd (null clears it) with WM_KILLFOCUS and WM_SETFOCUS.
HWND MoveFocus(CThreadQueue& queue, HWND hwnd) {
    HWND old;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // A focus window that has died counts as no focus, so it is sent no WM_KILLFOCUS.
        old = LiveWindowLocked(queue.focus) ? queue.focus : nullptr;
        if (old == hwnd)
            return old;
    }
    // Sent with the mutex released, because a window procedure may call GetFocus or SetFocus,
    // which lock it. The queue still names the old window while this message is handled.
    if (old)
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd));
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // Looked up again because the WM_KILLFOCUS handler may have destroyed hwnd; the focus is
        // then left null.
        queue.focus = hwnd && LiveWindowLocked(hwnd) ? hwnd : nullptr;
    }
    if (hwnd)
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    return old;
}

// Moves the capture of queue to hwnd, telling the window that loses it.
HWND MoveCapture(CThreadQueue& queue, HWND hwnd);

} // namespace

CWindowRecord* LiveWindowLocked(HWND hwnd) noexcept {
    if (!hwnd)
        return nullptr;
    return static_cast<CWindowRecord*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(hwnd), EHandleKind::Window));
}

HWND ForegroundLocked() noexcept {
    HWND& foreground = Activation().foreground;
    // A dead foreground window is forgotten at the first read after its death.
    if (!LiveWindowLocked(foreground))
        foreground = nullptr;
    return foreground;
}

std::shared_ptr<CThreadQueue> InputQueueLocked() {
    if (CWindowRecord* foreground = LiveWindowLocked(ForegroundLocked()))
        return foreground->thread;
    // The calling thread's queue, found without making one (the desktop mutex is held); the
    // desktop keeps every queue alive in its list.
    const DWORD self = GetCurrentThreadId();
    for (auto& queue : Desktop().threads) {
        if (queue->id == self)
            return queue;
    }
    // The calling thread has no queue yet, so callers must allow for null.
    return nullptr;
}

void ResetFocusStateLocked(CDesktop& desktop) {
    Activation() = SActivationState{};
    for (auto& queue : desktop.threads) {
        // These three are guarded by the desktop mutex, which the caller holds; the tracking and
        // key state below also need the queue's own mutex, taken after it.
        queue->focus = queue->active = queue->capture = nullptr;
        std::lock_guard lock(queue->mutex);
        queue->tracking = SMouseTracking{};
        std::fill(std::begin(queue->keyState), std::end(queue->keyState), BYTE{0});
    }
}

// Works in three steps: the new state is recorded under the mutex, the messages go out without it,
// and the state is checked again before the focus moves. A window that is already active returns
// true without any message.
bool ActivateWindow(HWND hwnd, WORD how) {
    std::shared_ptr<CThreadQueue> queue;
    HWND top = nullptr;
    HWND old = nullptr;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindOwnWindowLocked(hwnd);
        if (!window)
            return false;
        CWindowRecord* topWindow = TopLevelOf(*window);
        if (!Usable(topWindow) || topWindow->parent != &desktop.desktopRoot)
            return false; // message-only windows are never activated
        queue = topWindow->thread;
        top = topWindow->handle;
        // Set before the test for an already active window: a thread can keep its active window
        // while another thread's window is in the foreground, and then only the foreground has to
        // change.
        Activation().foreground = top;
        old = LiveWindowLocked(queue->active) ? queue->active : nullptr;
        if (old == top)
            return true;
        queue->active = top;
        // The window itself and each of its owners now have it as their last active window.
        for (CWindowRecord* owner = topWindow; owner; owner = owner->owner) {
            // If a dialog D owned by W is activated, the loop leaves the entries (D, D) and (W,
            // D). Activating W later replaces the second with (W, W).
            auto& popups = Activation().lastActivePopups;
            std::erase_if(popups, [&](const auto& entry) { return entry.first == owner->handle; });
            popups.emplace_back(owner->handle, top);
        }
        // The shared pointer keeps the record alive while it is out of the tree, until the
        // insertion takes it over.
        if (std::shared_ptr<CWindowRecord> self = UnlinkLocked(*topWindow))
            InsertInZOrderLocked(std::move(self), HWND_TOP);
    }
    // The loser hears first. The state has already changed, so GetActiveWindow called from its
    // procedure answers the new window.
    if (old)
        Send(old, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    Send(top, WM_ACTIVATE, MakeWParam(how, 0), reinterpret_cast<LPARAM>(old));
    bool focusInside = false;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // Either handler may have destroyed the window or activated another one, so nothing found
        // before the messages is relied on here.
        CWindowRecord* topWindow = LiveWindowLocked(top);
        if (!topWindow || queue->active != top)
            return topWindow != nullptr; // the procedure moved activation on itself
        focusInside = IsWithin(LiveWindowLocked(queue->focus), *topWindow);
    }
    // A focus already inside the window, perhaps set by its WM_ACTIVATE handler, stays where it
    // is.
    if (!focusInside)
        MoveFocus(*queue, top);
    return true;
}

void OnWindowShown(HWND hwnd, int command) {
    if (command != SW_SHOW && command != SW_SHOWNORMAL)
        return;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = LiveWindowLocked(hwnd);
        // ActivateWindow climbs to the top-level window, so without this test showing a child
        // would activate the window around it.
        if (!window || window->parent != &desktop.desktopRoot)
            return;
    }
    ActivateWindow(hwnd, WA_ACTIVE);
}

// Everything is decided under one lock, while the window can still be examined, and carried out
// afterwards without it: first the capture, then the activation or the focus.
void OnWindowLeaving(HWND hwnd, ELeaving how) {
    std::shared_ptr<CThreadQueue> queue;
    HWND next = nullptr;
    HWND focusHeir = nullptr;
    bool wasActive = false;
    bool focusInside = false;
    bool captureInside = false;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = LiveWindowLocked(hwnd);
        if (!window)
            return;
        queue = window->thread;
        focusInside = IsWithin(LiveWindowLocked(queue->focus), *window);
        captureInside = IsWithin(LiveWindowLocked(queue->capture), *window);
        if (how != ELeaving::Disabled && !window->IsTopLevel()) {
            CWindowRecord* heir = window->parent;
            while (heir && heir->handle && heir->destroying)
                heir = heir->parent;
            if (heir && heir->handle && heir->thread == queue) // a focus stays on its thread
                focusHeir = heir->handle;
        }
        wasActive = queue->active == hwnd;
        if (wasActive) {
            // A successor must be visible, enabled, not dying and on the same thread, since the
            // active window is kept per queue.
            auto candidate = [&](CWindowRecord* each) {
                return Usable(each) && each != window && (each->style & WS_VISIBLE) &&
                       each->thread == queue;
            };
            // The owner comes first, so closing a dialog returns to the window it belongs to;
            // otherwise the first suitable top-level window in the desktop's list is taken.
            if (candidate(window->owner)) {
                next = window->owner->handle;
            } else {
                for (auto& top : desktop.desktopRoot.children) {
                    if (candidate(top.get()) && !IsWithin(top.get(), *window)) {
                        next = top->handle;
                        break;
                    }
                }
            }
        }
    }
    if (captureInside)
        MoveCapture(*queue, nullptr);
    if (wasActive) {
        // A successful ActivateWindow also sends WA_INACTIVE to hwnd and brings the focus into the
        // next window. Without a successor the block does the same by hand and leaves the thread
        // with neither an active window nor a focus.
        if (!next || !ActivateWindow(next, WA_ACTIVE)) {
            {
                CDesktop& desktop = Desktop();
                std::lock_guard lock(desktop.mutex);
                queue->active = nullptr;
                // Another window may be in the foreground by now, and then it stays there.
                if (Activation().foreground == hwnd)
                    Activation().foreground = nullptr;
            }
            Send(hwnd, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0), 0);
            MoveFocus(*queue, nullptr);
        }
        // Both ways above have already dealt with the focus, so focusHeir is not used.
        return;
    }
    if (focusInside)
        MoveFocus(*queue, focusHeir);
}

namespace {

HWND MoveCapture(CThreadQueue& queue, HWND hwnd) {
    HWND old;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        old = LiveWindowLocked(queue.capture) ? queue.capture : nullptr;
        // Stored before the comparison, so that a release also drops the handle of a dead window,
        // and before the message, so that GetCapture called from the WM_CAPTURECHANGED handler
        // sees the new state.
        queue.capture = hwnd;
        if (old == hwnd)
            return old;
    }
    if (old)
        Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    PostDeferredLeave(queue);
    return old;
}

} // namespace

} // namespace Impl

using namespace Impl;

namespace {

// The calling thread's focus, active or capture window while it lives, else null.
HWND CallingThreadWindow(HWND CThreadQueue::*field) {
    // The field is chosen by a member pointer, so GetFocus, GetActiveWindow and GetCapture share
    // one check, with the read and the liveness test under the same lock.
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!queue)
        return nullptr;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const HWND hwnd = (*queue).*field;
    return LiveWindowLocked(hwnd) ? hwnd : nullptr;
}

} // namespace

HWND SetFocus(HWND hwnd) noexcept {
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!queue)
        return nullptr;
    HWND previous;
    bool mustActivate = false;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // Read before any activation, because ActivateWindow may itself move the focus and the
        // caller is owed the window that had it before the call.
        previous = LiveWindowLocked(queue->focus) ? queue->focus : nullptr;
        if (hwnd) {
            CWindowRecord* window = FindOwnWindowLocked(hwnd);
            if (!window)
                return nullptr;
            mustActivate = TopLevelOf(*window)->handle != queue->active;
        }
    }
    // Activation may first give the focus to the top-level window; MoveFocus then takes it on to
    // hwnd. A null hwnd skips this and only clears the focus.
    if (mustActivate && !ActivateWindow(hwnd, WA_ACTIVE))
        return nullptr;
    MoveFocus(*queue, hwnd);
    return previous;
}

HWND GetFocus() noexcept {
    return CallingThreadWindow(&CThreadQueue::focus);
}

HWND GetActiveWindow() noexcept {
    return CallingThreadWindow(&CThreadQueue::active);
}

BOOL SetForegroundWindow(HWND hwnd) noexcept {
    return ActivateWindow(hwnd, WA_ACTIVE) ? TRUE : FALSE;
}

HWND GetLastActivePopup(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* owner = FindWindowLocked(hwnd);
    if (!owner)
        return nullptr;
    for (const auto& [key, popup] : Activation().lastActivePopups) {
        if (key != hwnd)
            continue;
        CWindowRecord* window = LiveWindowLocked(popup);
        if (!Usable(window))
            break;
        // The popup must still belong to this owner, directly or through a chain of owners. If W
        // itself was active last, its entry is (W, W), the walk starts above W and finds nothing,
        // and W is returned below.
        for (CWindowRecord* each = window->owner; each; each = each->owner) {
            if (each == owner)
                return popup;
        }
        break;
    }
    return hwnd;
}

HWND SetCapture(HWND hwnd) noexcept {
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!queue)
        return nullptr;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // Checked before MoveCapture, which stores the handle without looking it up.
        if (!FindOwnWindowLocked(hwnd))
            return nullptr;
    }
    return MoveCapture(*queue, hwnd);
}

BOOL ReleaseCapture() noexcept {
    // Succeeds even when nothing held the capture; MoveCapture then sends no message.
    if (std::shared_ptr<CThreadQueue> queue = CurrentQueue())
        MoveCapture(*queue, nullptr);
    return TRUE;
}

HWND GetCapture() noexcept {
    return CallingThreadWindow(&CThreadQueue::capture);
}

} // namespace Tovik::Platform::Win
