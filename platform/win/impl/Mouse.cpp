// Mouse input: hit testing, client mouse messages, double clicks, the wheel, hover and leave.
#include "win/Errors.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/impl/Dpi.h"
#include "win/impl/Focus.h"
#include "win/impl/InputQueue.h"
#include "win/impl/Tree.h"

#include <cstdlib>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Turns simulated mouse moves, button changes and wheel turns into window messages. Moves and
// buttons go through DeliverMouse, which finds a target by hit testing, updates leave and hover
// tracking, offers activation on a press and then queues the client message; the wheel goes to a
// given window or the focus without a hit test. Hover and leave come from the tracking state in
// the thread queue, which TrackMouseEvent arms. Where the desktop and queue mutexes are held
// together, the desktop mutex is taken first, and both are released before messages are sent or
// posted.
constexpr long long kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 2; // half of the 4-pixel double-click rectangle
constexpr int kHoverDistance = 2;       // half of the 4-pixel hover rectangle
constexpr long long kHoverDefaultMs = 400;

// The last press, for double clicks (driver thread only, under the desktop mutex).
struct SLastPress {
    HWND hwnd = nullptr;
    // The button-down message as delivered, after any button swap, so a left press followed by a
    // right press never pairs up.
    UINT message = 0;
    long long timeMs = 0;
    // In physical screen pixels, so the distance test does not depend on the window's DPI.
    POINT point{};
};
SLastPress g_lastPress;

// A window's rect is relative to its parent's client area, so the parent's client origin is added:
// left 10 in a parent whose client starts at screen x 200 gives 210. The parent is dereferenced
// unchecked, so this must not be called for the desktop root.
RECT ScreenRect(const CWindowRecord& window) {
    const POINT origin = ClientOriginOnScreen(*window.parent);
    return {window.rect.left + origin.x, window.rect.top + origin.y, window.rect.right + origin.x,
            window.rect.bottom + origin.y};
}

RECT ScreenClientRect(const CWindowRecord& window) {
    const POINT origin = ClientOriginOnScreen(*window.parent);
    const RECT client = ClientRectInParent(window);
    return {client.left + origin.x, client.top + origin.y, client.right + origin.x,
            client.bottom + origin.y};
}

bool Visible(const CWindowRecord& window) {
    return (window.style & WS_VISIBLE) && !window.destroying;
}

// Candidates under the point below a top-level window, in the order WM_NCHITTEST asks them:
// the deepest topmost child first, then the siblings below it, then its parent. Disabled or
// hidden children are skipped with their descendants, so their parent gets the input.
void CollectCandidates(CWindowRecord& window, POINT point, std::vector<HWND>& out) {
    // Children are stored topmost first, so walking forward gives the hit-test order.
    for (auto& child : window.children) {
        if (Visible(*child) && !(child->style & WS_DISABLED) &&
            RectContains(ScreenRect(*child), point))
            CollectCandidates(*child, point, out);
    }
    // Adding the window after its children puts it behind them. If A has children B (topmost, with
    // a child D) and C, and the point is in all four, the list is D, B, C, A.
    out.push_back(window.handle);
}

WPARAM KeyFlags() {
    // HardwareDown is asked for physical buttons, while MK_ flags name logical ones. With swapped
    // buttons a held physical right button therefore sets MK_LBUTTON.
    const bool swapped = Hardware().swapped.load();
    WPARAM flags = 0;
    if (HardwareDown(swapped ? VK_RBUTTON : VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (HardwareDown(swapped ? VK_LBUTTON : VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (HardwareDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (HardwareDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (HardwareDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

POINT MousePoint() {
    return {Hardware().x.load(), Hardware().y.load()};
}

// The client point of a physical screen point, in the window's own space (section on DPI: a
// DPI-unaware window on a 144-DPI monitor reads two thirds of the physical offsets).
LPARAM ClientLParam(const CWindowRecord& window, POINT screen) {
    const POINT origin = ClientOriginOnScreen(window);
    const POINT client =
        ClientPointToWindowSpaceLocked(window, POINT{screen.x - origin.x, screen.y - origin.y});
    // The WORD casts keep the low 16 bits, so a point left of or above the client area, as under
    // capture, survives as a signed value: -5 travels as 0xFFFB.
    return MakeLParam(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
}

// Asks a candidate where the screen point falls; the point in the candidate's own space, as all
// its messages carry it.
LRESULT AskHitTest(HWND candidate, POINT screen) {
    POINT point = screen;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // The handle was collected earlier and the window may be gone by now; then the unconverted
        // screen point stays in place.
        if (CWindowRecord* window = LiveWindowLocked(candidate))
            point = ScreenPointToWindowSpaceLocked(*window, screen);
    }
    return Send(candidate, WM_NCHITTEST, 0,
                MakeLParam(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

// A null hwnd means that the message has no receiver. The hit code later decides whether a client
// message is queued.
struct STarget {
    HWND hwnd = nullptr;
    LRESULT hit = HTNOWHERE;
};

// The window the mouse message goes to, after WM_NCHITTEST and WM_SETCURSOR; no window when
// the message is dropped (nothing under the mouse, or a disabled top-level window).
STarget Route(POINT point, UINT message) {
    std::vector<std::vector<HWND>> tops; // candidates per top-level window, topmost first
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        std::shared_ptr<CThreadQueue> queue = InputQueueLocked();
        // A live capture window takes the message wherever the mouse is, without WM_NCHITTEST or
        // WM_SETCURSOR. The fixed HTCLIENT lets DeliverMouse go on to queue it.
        if (queue && LiveWindowLocked(queue->capture))
            return {queue->capture, HTCLIENT};
        for (auto& top : desktop.desktopRoot.children) {
            if (!Visible(*top) || !RectContains(ScreenRect(*top), point))
                continue;
            if (top->style & WS_DISABLED) {
                // The marker is a pair of the window's handle and null. Real candidate lists hold
                // handles of windows in the tree, so the null tells the two apart. The break keeps
                // the windows beneath from receiving the input.
                tops.push_back({}); // marks a disabled window: it swallows the input
                tops.back().push_back(top->handle);
                tops.back().push_back(nullptr);
                break;
            }
            tops.emplace_back();
            CollectCandidates(*top, point, tops.back());
        }
    }
    // The lock is gone here because the sends run window procedures, which may change the tree;
    // that is why handles were collected and not records. When all candidates of one top-level
    // window answer HTTRANSPARENT, the search goes on with the next one below.
    for (const std::vector<HWND>& candidates : tops) {
        if (candidates.size() == 2 && candidates[1] == nullptr) {
            Send(candidates[0], WM_SETCURSOR, reinterpret_cast<WPARAM>(candidates[0]),
                 MakeLParam(static_cast<WORD>(HTERROR), static_cast<WORD>(message)));
            return {};
        }
        for (HWND candidate : candidates) {
            // Any answer but HTTRANSPARENT ends the search, including HTNOWHERE and non-client
            // codes.
            const LRESULT hit = AskHitTest(candidate, point);
            if (hit == HTTRANSPARENT)
                continue;
            Send(candidate, WM_SETCURSOR, reinterpret_cast<WPARAM>(candidate),
                 MakeLParam(static_cast<WORD>(hit), static_cast<WORD>(message)));
            return {candidate, hit};
        }
    }
    return {};
}

// Leave and hover tracking after the mouse moved (or the capture went).
void UpdateTracking(CThreadQueue& queue, POINT point, HWND under) {
    HWND leaveTo = nullptr;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        std::lock_guard queueLock(queue.mutex);
        SMouseTracking& tracking = queue.tracking;
        CWindowRecord* tracked = LiveWindowLocked(tracking.hwnd);
        // The tracked window is gone or none was set, so old flags are cleared and cannot apply to
        // a later window.
        if (!tracked) {
            tracking = SMouseTracking{};
            return;
        }
        // Capture changes what counts as inside: the holder needs just the point in its client
        // area, while another window must also be the hit-test result. A child covering the point
        // thus counts as leaving its parent.
        const bool holdsCapture = LiveWindowLocked(queue.capture) == tracked;
        const bool inside = RectContains(ScreenClientRect(*tracked), point) &&
                            (holdsCapture || under == tracking.hwnd);
        if (!inside) {
            if (holdsCapture) {
                // The leave is held back while the window has the capture; PostDeferredLeave
                // settles it once the capture is elsewhere.
                tracking.leaveDeferred = tracking.leave;
            } else {
                if (tracking.leave)
                    leaveTo = tracking.hwnd;
                // Leaving ends the whole request, hover included, so the window must call
                // TrackMouseEvent again to be told of the next leave.
                tracking = SMouseTracking{};
            }
        } else {
            tracking.leaveDeferred = false;
            // Small movements keep the running deadline. With the anchor at x 100, moving to 102
            // changes nothing, while 103 makes that point the new anchor and restarts the full
            // hover time.
            if (tracking.hover && (std::abs(point.x - tracking.hoverAnchor.x) > kHoverDistance ||
                                   std::abs(point.y - tracking.hoverAnchor.y) > kHoverDistance)) {
                tracking.hoverAnchor = point;
                tracking.hoverDueMs = NowMs() + tracking.hoverMs;
            }
        }
    }
    if (leaveTo)
        PostMessageW(leaveTo, WM_MOUSELEAVE, 0, 0);
}

std::shared_ptr<CThreadQueue> InputQueue() {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return InputQueueLocked();
}

// Runs the whole path for a move or button change. The press flag is true for button-down alone
// and turns on the activation and double-click steps. The steps before queueing may run window
// procedures, so the target is looked up again after them.
void DeliverMouse(UINT message, bool press) {
    const POINT point = MousePoint();
    const STarget target = Route(point, message);
    // Done before the check for a missing target, so moving onto empty desktop still produces a
    // leave.
    if (std::shared_ptr<CThreadQueue> queue = InputQueue())
        UpdateTracking(*queue, point, target.hwnd);
    if (!target.hwnd)
        return;
    if (press) {
        HWND top = nullptr;
        bool active = true;
        {
            CDesktop& desktop = Desktop();
            std::lock_guard lock(desktop.mutex);
            if (CWindowRecord* window = LiveWindowLocked(target.hwnd)) {
                top = TopLevelOf(*window)->handle;
                // Activity is judged by the top-level window and per thread: pressing in a child
                // of the already active window asks no WM_MOUSEACTIVATE.
                active = window->thread->active == top;
            }
        }
        if (top && !active) {
            const LRESULT answer =
                Send(target.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                     MakeLParam(static_cast<WORD>(target.hit), static_cast<WORD>(message)));
            if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT)
                ActivateWindow(top, WA_CLICKACTIVE);
            // The eating answers stop here, before the press is recorded, so an eaten press cannot
            // be the first half of a double click.
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    if (target.hit != HTCLIENT)
        return; // no non-client mouse messages
    LPARAM lParam;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // A window procedure may have destroyed the target during the hit test or the activation;
        // the message is then dropped.
        CWindowRecord* window = LiveWindowLocked(target.hwnd);
        if (!window)
            return;
        lParam = ClientLParam(*window, point);
        if (press) {
            const long long now = NowMs();
            // Both limits are inclusive. After a press at 1000 ms and x 50, a second one at 1500
            // ms and x 52 is a double click; one at 1501 ms or x 53 is an ordinary press and
            // becomes the new first press.
            const bool doubleClick =
                (window->windowClass->style & CS_DBLCLKS) && g_lastPress.hwnd == target.hwnd &&
                g_lastPress.message == message && now - g_lastPress.timeMs <= kDoubleClickMs &&
                std::abs(point.x - g_lastPress.point.x) <= kDoubleClickDistance &&
                std::abs(point.y - g_lastPress.point.y) <= kDoubleClickDistance;
            if (doubleClick) {
                // The down and double-click messages are two apart for the left, right and middle
                // buttons alike (0x201 and 0x203 for the left), so one offset serves all three.
                message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                g_lastPress = SLastPress{}; // a third press starts over
            } else {
                g_lastPress = SLastPress{target.hwnd, message, now, point};
            }
        }
    }
    // Called outside the block above because QueueInput locks the desktop mutex itself.
    QueueInput(target.hwnd, message, KeyFlags(), lParam);
}

} // namespace

// Hit tests without regard to the capture. It looks at the topmost visible top-level window at the
// point and no further: if that one is disabled, or all its candidates answer HTTRANSPARENT, the
// result is null, whereas Route would try the next window in the second case.
HWND WindowFromScreenPoint(POINT point) {
    std::vector<HWND> candidates;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        for (auto& top : desktop.desktopRoot.children) {
            if (Visible(*top) && RectContains(ScreenRect(*top), point)) {
                if (!(top->style & WS_DISABLED))
                    CollectCandidates(*top, point, candidates);
                break;
            }
        }
    }
    for (HWND candidate : candidates) {
        if (AskHitTest(candidate, point) != HTTRANSPARENT)
            return candidate;
    }
    return nullptr;
}

// The caller holds the desktop mutex, which also guards the last press. Clearing it keeps a press
// from before the reset from pairing with the first one after it.
void ResetInputLocked(CDesktop& desktop) {
    ResetHardware();
    ResetFocusStateLocked(desktop);
    g_lastPress = SLastPress{};
}

POINT CursorPos() noexcept {
    return MousePoint();
}

void QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<CThreadQueue> queue;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = LiveWindowLocked(hwnd);
        if (!window)
            return;
        // The shared pointer keeps the queue alive after the desktop mutex is released, even if
        // the window or its thread goes away in between.
        queue = window->thread;
    }
    std::lock_guard lock(queue->mutex);
    if (queue->closed)
        return;
    // The message records the time and the physical mouse position at queueing, not at retrieval.
    queue->input.push_back(
        MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(NowMs()), MousePoint(), 0});
    queue->Wake();
}

// The position is stored first because DeliverMouse reads the point back from the hardware state.
void InjectMouseMove(POINT screen) {
    Hardware().x.store(screen.x);
    Hardware().y.store(screen.y);
    DeliverMouse(WM_MOUSEMOVE, false);
}

void InjectButton(int physicalButton, bool down) {
    if (physicalButton != VK_LBUTTON && physicalButton != VK_RBUTTON &&
        physicalButton != VK_MBUTTON)
        return;
    // Kept under the physical button and set before delivery, so KeyFlags includes the button in
    // its down message and leaves it out of its up message.
    Hardware().keys[physicalButton].store(down ? 0x80 : 0);
    int logical = physicalButton;
    // Swapping exchanges left and right and leaves the middle button alone: a physical right press
    // becomes WM_LBUTTONDOWN.
    if (Hardware().swapped.load() && physicalButton != VK_MBUTTON)
        logical = physicalButton == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
    const UINT base = logical == VK_LBUTTON   ? WM_LBUTTONDOWN
                      : logical == VK_RBUTTON ? WM_RBUTTONDOWN
                                              : WM_MBUTTONDOWN;
    // Each up message directly follows its down message, as 0x202 follows 0x201.
    DeliverMouse(down ? base : base + 1, down);
}

void InjectWheel(int delta, HWND target) {
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // Without an explicit target the wheel goes to the input queue's focus window; with no
        // live focus the turn is dropped.
        if (!target) {
            std::shared_ptr<CThreadQueue> queue = InputQueueLocked();
            if (queue && LiveWindowLocked(queue->focus))
                target = queue->focus;
        }
    }
    if (!target)
        return;
    POINT point = MousePoint();
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // WM_MOUSEWHEEL carries a screen point, not a client point, so it is converted to the
        // window's DPI space without subtracting a client origin.
        if (CWindowRecord* window = LiveWindowLocked(target))
            point = ScreenPointToWindowSpaceLocked(*window, point);
    }
    // The delta takes the high word as a signed 16-bit value: -120 is stored as 0xFF88.
    QueueInput(target, WM_MOUSEWHEEL,
               MakeWParam(static_cast<WORD>(KeyFlags()), static_cast<WORD>(delta)),
               MakeLParam(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

// Turns an expired hover deadline into a posted WM_MOUSEHOVER. It writes straight into the queue,
// so the caller must hold the locks.
void ProduceHoverLocked(CThreadQueue& queue, long long nowMs) {
    SMouseTracking& tracking = queue.tracking;
    if (!tracking.hover || !tracking.hoverDueMs || *tracking.hoverDueMs > nowMs)
        return;
    CWindowRecord* window = LiveWindowLocked(tracking.hwnd);
    // Hover fires once per request. It is disarmed before the window check, so a dead window's
    // deadline does not stay due.
    tracking.hover = false;
    tracking.hoverDueMs.reset();
    if (!window)
        return;
    queue.posted.push_back(MSG{tracking.hwnd, WM_MOUSEHOVER, KeyFlags(),
                               ClientLParam(*window, MousePoint()), static_cast<DWORD>(nowMs),
                               MousePoint(), 0});
}

std::optional<long long> HoverDeadlineLocked(const CThreadQueue& queue) noexcept {
    // No value means there is no hover to wait for.
    return queue.tracking.hover ? queue.tracking.hoverDueMs : std::nullopt;
}

void PostDeferredLeave(CThreadQueue& queue) {
    HWND leaveTo = nullptr;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        std::lock_guard queueLock(queue.mutex);
        SMouseTracking& tracking = queue.tracking;
        CWindowRecord* tracked = LiveWindowLocked(tracking.hwnd);
        // Nothing happens while the tracked window still holds the capture, or when no leave was
        // held back.
        if (!tracking.leaveDeferred || !tracked || LiveWindowLocked(queue.capture) == tracked)
            return;
        tracking.leaveDeferred = false;
        // If the mouse is back over the client area, the leave is dropped and tracking goes on as
        // before.
        if (!RectContains(ScreenClientRect(*tracked), MousePoint())) {
            leaveTo = tracking.hwnd;
            tracking = SMouseTracking{};
        }
    }
    if (leaveTo)
        PostMessageW(leaveTo, WM_MOUSELEAVE, 0, 0);
}

} // namespace Impl

using namespace Impl;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* request) noexcept {
    if (!request || request->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!queue)
        return FALSE;
    const HWND hwnd = request->hwndTrack;
    bool leaveAtOnce = false;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindOwnWindowLocked(hwnd);
        if (!window)
            return FALSE;
        const bool over = RectContains(ScreenClientRect(*window), MousePoint());
        std::lock_guard queueLock(queue->mutex);
        SMouseTracking& tracking = queue->tracking;
        if (!over) {
            // Win32 posts the leave at once and tracks nothing; a hover request is ignored.
            leaveAtOnce = request->dwFlags & TME_LEAVE;
        } else {
            // A queue tracks one window at a time. A request for another window replaces the old
            // one without a leave for it, while a repeated request for the same window adds to the
            // flags already set.
            if (tracking.hwnd != hwnd)
                tracking = SMouseTracking{};
            tracking.hwnd = hwnd;
            if (request->dwFlags & TME_LEAVE)
                tracking.leave = true;
            if (request->dwFlags & TME_HOVER) {
                tracking.hover = true;
                // HOVER_DEFAULT selects 400 ms; other values are taken as milliseconds.
                tracking.hoverMs = request->dwHoverTime == HOVER_DEFAULT
                                       ? kHoverDefaultMs
                                       : static_cast<long long>(request->dwHoverTime);
                tracking.hoverAnchor = MousePoint();
                tracking.hoverDueMs = NowMs() + tracking.hoverMs;
                queue->Wake();
            }
        }
    }
    if (leaveAtOnce)
        PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

BOOL GetCursorPos(POINT* point) noexcept {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The stored position is physical; turning it into the caller's coordinates needs the desktop
    // mutex.
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    *point = ScreenPointToCallerLocked(MousePoint());
    return TRUE;
}

} // namespace Tovik::Platform::Win
