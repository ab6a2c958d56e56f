#pragma once

// The window system's private state: the desktop, its handle table, classes, atoms, window
// records and the per-thread queues. Only the window system's own sources include this.
//
// Locks: the desktop mutex guards the handle table, the window tree and every field of the
// records and classes; each thread queue's mutex guards that queue. The desktop mutex may be
// taken before a queue mutex, never after, and a thread holds one queue mutex at a time (a send
// completes under its sender's mutex alone). No lock is held while a window procedure, a driver
// step or a handler runs.

#include "win/Types.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Tovik::Platform::Win::Impl {

enum class EHandleKind : std::uint8_t {
    None,
    Window,
    Cursor,
    Icon,
    Monitor,
    Region,
    Dc,
    Brush,
    Pen,
    Bitmap,
    Font,
    Menu,
    ImageList,
};

// Handle values are ((slot index + 1) << 16) | generation: a lookup checks slot, kind and
// generation, so stale, wrong-kind and made-up values are refused without being dereferenced.
// Freed slots are reused last in, first out, each time with the next generation; a slot whose
// generation would wrap is never reused, so no handle ever names a second object.
class CHandleTable {
public:
    std::uintptr_t Add(EHandleKind kind, std::shared_ptr<void> object);
    void* Find(std::uintptr_t value, EHandleKind kind) const noexcept;
    void Remove(std::uintptr_t value) noexcept;
    template <typename F>
    void ForEach(EHandleKind kind, F&& visit) const {
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].kind == kind)
                visit(m_slots[i].object.get());
        }
    }

private:
    struct SSlot {
        std::uint16_t generation = 1;
        EHandleKind kind = EHandleKind::None;
        std::shared_ptr<void> object;
    };
    std::vector<SSlot> m_slots;
    std::vector<std::uint32_t> m_free;
};

// One thread's TrackMouseEvent request (guarded by its queue's mutex).
struct SMouseTracking {
    HWND hwnd = nullptr;
    bool leave = false;
    bool leaveDeferred = false; // left while holding the capture: posted at release
    bool hover = false;
    long long hoverMs = 0;
    std::optional<long long> hoverDueMs;
    POINT hoverAnchor{}; // screen point where the current hover rectangle is centred
};

class CThreadQueue;

// One send waiting for another thread to run it. The target's queue lists it until it is taken
// to run or dropped; its result fields are guarded by the sender's queue mutex.
struct SSendRecord {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<CThreadQueue> sender;
    LRESULT result = 0;
    DWORD error = 0; // set on the sender when nonzero
    bool done = false;
};

struct STimer {
    HWND hwnd;
    UINT_PTR id;
    long long periodMs;
    long long dueMs;
};

// One thread's queue. Fields below the mutex are guarded by it.
class CThreadQueue {
public:
    explicit CThreadQueue(DWORD threadId)
        : id(threadId) {}
    const DWORD id;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<SSendRecord>> incoming; // sends from other threads, FIFO
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::vector<STimer> timers;
    bool quit = false;
    int quitCode = 0;
    bool stalled = false;
    bool closed = false;
    unsigned long long wakeCount = 0; // moves on every event a waiting thread must look at
    SMouseTracking tracking;
    BYTE keyState[256] = {}; // as input messages are removed: bit 7 down, bit 0 toggled

    // Guarded by the desktop mutex, not this one.
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;

    void Wake() noexcept; // with mutex held
};

struct CClassRecord {
    std::string name; // as registered (UTF-8)
    ATOM atom = 0;
    HINSTANCE instance = nullptr;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool system = false;
    int windows = 0;
};

// One scroll bar of a window (SB_HORZ, SB_VERT).
struct SScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
};

struct SUpdateState;  // impl/Paint.h
struct SControlState; // impl/controls/ControlSupport.h
struct SStore;        // impl/Paint.h

struct CWindowRecord : std::enable_shared_from_this<CWindowRecord> {
    HWND handle = nullptr; // null for the two roots
    std::shared_ptr<CClassRecord> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    CWindowRecord* parent = nullptr; // a root for top-level and message-only windows
    CWindowRecord* owner = nullptr;
    int ownedCount = 0; // the windows whose owner this is: most own none, and skip their search
    // z-order, top first; each record keeps its place in its parent's list, so that linking,
    // unlinking and stepping to a sibling never walk the list (a skin may hold thousands).
    std::list<std::shared_ptr<CWindowRecord>> children;
    std::list<std::shared_ptr<CWindowRecord>>::iterator place;
    bool linked = false; // place is valid
    std::shared_ptr<CThreadQueue> thread;
    RECT rect{}; // outer rectangle in the parent's client coordinates (screen for top-level)
    std::u16string text;
    std::vector<std::pair<ATOM, HANDLE>> properties;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::optional<BYTE> layeredAlpha;
    std::intptr_t dpiContext = -1; // the creating thread's awareness context, for good
    bool redrawOff = false;
    std::shared_ptr<SUpdateState> update; // made on first invalidation
    std::shared_ptr<SStore> store;        // top-level windows only, while visible and painted
    HDC ownDc = nullptr;                  // CS_OWNDC classes: made by the first GetDC or BeginPaint
    int pixelFormat = 0;                  // set once, by the OpenGL layer
    std::shared_ptr<void> glState;        // the OpenGL layer's state for the window
    std::shared_ptr<SControlState> control; // a standard control's state, for its thread only
    SScrollBarState scrollBars[2];
    bool destroying = false;
    bool destroyed = false;

    bool IsTopLevel() const noexcept { return parent && !parent->handle; }
};

class CDriverState;

class CDesktop {
public:
    CDesktop();
    std::mutex mutex;
    CHandleTable handles;
    CWindowRecord desktopRoot;
    CWindowRecord messageRoot;
    std::vector<std::shared_ptr<CClassRecord>> classes;
    std::vector<std::string> atomNames; // atom 0xC000 + index
    std::vector<std::shared_ptr<CThreadQueue>> threads;
    std::shared_ptr<CDriverState> driver;
    // Every window whose update state was touched since a paint search last found it clean: the
    // search for a window to paint looks through the tree only when one of them needs painting.
    std::unordered_set<CWindowRecord*> paintCandidates;
};

// The process's desktop, made on first use and never destroyed.
CDesktop& Desktop() noexcept;

// With the desktop mutex held: the record of a live window, else null with the last error set.
CWindowRecord* FindWindowLocked(HWND hwnd) noexcept;
// The same, refused with ERROR_ACCESS_DENIED when the window belongs to another thread.
CWindowRecord* FindOwnWindowLocked(HWND hwnd) noexcept;
// The same as FindWindowLocked, refused with ERROR_INVALID_PARAMETER when output is null.
CWindowRecord* FindWindowForOutputLocked(HWND hwnd, const void* output) noexcept;
std::vector<CWindowRecord*> DescendantsLocked(CWindowRecord& window, bool parentsFirst);
// Removes a window and its descendants without sending anything: handles go stale at once,
// timers are dropped, and each record is freed when the last call into it returns.
void RemoveWindowLocked(CWindowRecord& window);
std::string DescribeWindowLocked(const CWindowRecord& window);
ATOM FindAtomLocked(const char* name) noexcept;
ATOM AddAtomLocked(const char* name) noexcept;

// The calling thread's queue, made on first use; null once the thread's state has gone.
std::shared_ptr<CThreadQueue> CurrentQueue() noexcept;

// Calls a window's current procedure on the calling thread, keeping the record alive for the
// call and recording it in the driver's trace. Refuses dead windows and other threads' windows.
enum class ECallKind { Sent, Dispatched };
// called, when given, tells whether the procedure ran.
LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, ECallKind kind,
                   bool* called = nullptr) noexcept;
// A message the window system itself sends: as SendMessageW, across threads too.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) noexcept;
// Runs every send that other threads addressed to this thread's windows, in arrival order. The
// window system calls it only where a thread may run them: retrieval, a waiting send and its own
// modal loops.
void ServeIncomingSends(CThreadQueue& queue);
// Completes a send with 0 and an error, waking its sender; a completed send stays as it is.
void CompleteSend(SSendRecord& record, LRESULT result, DWORD error) noexcept;
// With the queue's mutex held: takes its incoming sends (of one window, or every one when hwnd is
// null) out of the list, for CompleteSend once that mutex is released.
std::vector<std::shared_ptr<SSendRecord>> TakeIncomingLocked(CThreadQueue& queue, HWND hwnd);

// Milliseconds on the process clock.
long long NowMs() noexcept;
POINT CursorPos() noexcept;

// GetMessageW for the window system's own modal loops: the message's point stays physical, where
// GetMessageW gives it in the caller's space.
BOOL GetMessagePhysical(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) noexcept;

// Whether the point lies in the rectangle, its right and bottom edges excluded.
inline bool RectContains(const RECT& rect, POINT point) noexcept {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// The non-client thickness of each side for a style (scroll bars included when asked).
RECT NonClientInsets(DWORD style, DWORD exStyle, bool withScrollBars, int dpi = 96) noexcept;
RECT ClientRectInParent(const CWindowRecord& window) noexcept;

// The idle policy: waits until the queue may hold something new. False when the thread stalled.
bool WaitForWork(CThreadQueue& queue, unsigned long long seenWakes);
// Marks the thread stalled and hands the dump to the driver (without one: stderr, then abort).
void StallThread(CThreadQueue& queue, const std::shared_ptr<CDriverState>& driver,
                 const char* reason);
// The real-time bound of a blocking call under the hand-driven clock.
long long IdleBoundMs(const std::shared_ptr<CDriverState>& driver);
// The earliest timer deadline of a queue (mutex held).
std::optional<long long> NextDeadlineLocked(const CThreadQueue& queue) noexcept;
std::string DumpThread(CThreadQueue& queue);
void WakeAllQueues();

} // namespace Tovik::Platform::Win::Impl
