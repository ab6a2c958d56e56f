// Drop-target registration and the drag-and-drop loop.
#include "win/Ole.h"

#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"
#include "win/impl/Com.h"
#include "win/impl/Dpi.h"
#include "win/impl/InputQueue.h"
#include "win/impl/Internal.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Tovik::Platform::Win {

namespace {

// Keeps a process-wide table of drop targets by window and runs a modal loop that offers a data
// object to them. DoDragDrop captures the mouse and starts a CDragLoop, which reads messages, asks
// the source whether to go on, and looks up the target under the cursor to call its enter, over,
// leave or drop. Each table entry owns one reference to its target, guarded by the registry mutex
// and released only after that mutex is let go. The registry and desktop locks are taken one after
// the other, not nested.
struct SRegistration {
    HWND hwnd;
    DWORD thread; // the window's thread: only a loop on that thread calls the target
    IDropTarget* target;
};

// Registrations by handle value. DestroyWindow releases the targets of the windows it destroys;
// a window removed without that sequence (thread exit, the driver's clean-up) keeps its entry
// until RevokeDragDrop names the handle, which never comes back as another window.
class CRegistry {
public:
    std::mutex mutex;
    std::vector<SRegistration> entries;

    std::vector<SRegistration>::iterator Find(HWND hwnd) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const SRegistration& entry) { return entry.hwnd == hwnd; });
    }
};

CRegistry& Registry() {
    // Leaving it allocated keeps the table usable for code that still runs while statics are torn
    // down at exit.
    static CRegistry* registry = new CRegistry(); // never destroyed
    return *registry;
}

// Kept per thread: it refuses a nested drag on one thread while other threads may run their own.
thread_local bool t_dragging = false;

DWORD DragKeyState() {
    const auto down = [](int vk) {
        // GetKeyState sets the high bit for a key that is down, which makes the value negative;
        // the toggle bit has no effect on the test.
        return GetKeyState(vk) < 0;
    };
    DWORD keys = 0;
    keys |= down(VK_LBUTTON) ? MK_LBUTTON : 0;
    keys |= down(VK_RBUTTON) ? MK_RBUTTON : 0;
    keys |= down(VK_MBUTTON) ? MK_MBUTTON : 0;
    keys |= down(VK_SHIFT) ? MK_SHIFT : 0;
    keys |= down(VK_CONTROL) ? MK_CONTROL : 0;
    keys |= down(VK_MENU) ? MK_ALT : 0;
    return keys;
}

// The window the loop captures the mouse with, so moves over no window still reach it.
const char* LoopWindowClass() {
    // The static's initializer runs once even when threads race, so the class is registered a
    // single time.
    static const char* const name = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = "TovikDragLoop";
        RegisterClassExA(&windowClass);
        return "TovikDragLoop";
    }();
    return name;
}

bool IsMouseMessage(UINT message) {
    // The wheel and X-button messages lie above this range, so Run dispatches them like ordinary
    // messages.
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

bool IsKeyMessage(UINT message) {
    // The range also holds the character messages, which Run drops without asking the source.
    return message >= WM_KEYDOWN && message <= 0x0109; // up to the last keyboard message
}

// Carries one drag from start to end. It owns a reference only to the current target; the caller
// must keep the data object and source alive for its lifetime.
class CDragLoop {
public:
    CDragLoop(IDataObject* data, IDropSource* source, DWORD allowed)
        : m_data(data)
        , m_source(source)
        , m_allowed(allowed) {}

    HRESULT Run(DWORD& effect) {
        m_keys = DragKeyState();
        m_point = Impl::CursorPos();
        // The source is asked before any message is read, so it can end the drag before a target
        // has been entered.
        HRESULT answer = m_source->QueryContinueDrag(FALSE, m_keys);
        if (answer == S_OK)
            Track();
        while (answer == S_OK) {
            MSG msg;
            const BOOL got = Impl::GetMessagePhysical(&msg, nullptr, 0, 0);
            // Zero is WM_QUIT and a negative value is an error. Both cancel the drag, and the code
            // after the loop then sends the target its DragLeave.
            if (got <= 0) {
                if (got == 0) // the quit belongs to the loop outside this one
                    PostQuitMessage(static_cast<int>(msg.wParam));
                answer = DRAGDROP_S_CANCEL;
                break;
            }
            if (IsMouseMessage(msg.message)) {
                m_point = msg.pt;
                const DWORD keys = DragKeyState();
                // The source is asked only when a button or modifier changed; a plain move goes
                // straight to Track.
                if (keys != m_keys) {
                    m_keys = keys;
                    answer = m_source->QueryContinueDrag(FALSE, m_keys);
                    if (answer != S_OK)
                        break;
                }
                Track();
            } else if (IsKeyMessage(msg.message)) {
                const bool pressed = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
                const bool escape = pressed && msg.wParam == static_cast<WPARAM>(VK_ESCAPE);
                const bool change =
                    pressed || msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
                if (!change)
                    continue;
                // The source is asked even if the key state is unchanged, because Escape has no
                // bit in it and is passed separately.
                m_keys = DragKeyState();
                answer = m_source->QueryContinueDrag(escape ? TRUE : FALSE, m_keys);
                if (answer == S_OK)
                    Track(); // a modifier may change what the target answers
            } else {
                // Other messages are dispatched so the thread's windows keep working during the
                // drag. A handler may revoke the current target, which the loop's own reference
                // keeps alive.
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // A drop needs a target that accepted the last position. Otherwise the target gets
        // DragLeave and the effect is none, though the source's drop answer is still returned.
        if (answer == DRAGDROP_S_DROP && m_target && m_effect != DROPEFFECT_NONE) {
            DWORD dropped = m_allowed;
            const POINTL point = CallerPoint();
            // The target may write any effect, so the result is masked: with copy and move allowed
            // (1 | 2), an answer of link (4) becomes 0, none.
            m_effect = m_target->Drop(m_data, m_keys, point, &dropped) == S_OK ? dropped & m_allowed
                                                                               : DROPEFFECT_NONE;
        } else {
            if (m_target)
                m_target->DragLeave();
            m_effect = DROPEFFECT_NONE;
        }
        SetTarget(nullptr);
        effect = m_effect;
        return answer;
    }

    ~CDragLoop() { SetTarget(nullptr); }

private:
    // Enters, moves over or leaves the target under the point, then gives the source feedback.
    void Track() {
        IDropTarget* found = FindTarget(); // referenced
        const POINTL point = CallerPoint();
        DWORD wanted = m_allowed;
        HRESULT result;
        // Targets are compared, not windows, so moving between children of one registered window,
        // or between windows sharing a target, counts as moving over.
        if (found == m_target) {
            if (found)
                found->Release(); // the loop holds its own reference
            result = m_target ? m_target->DragOver(m_keys, point, &wanted) : S_FALSE;
        } else {
            // The old target is left before the new one is entered. SetTarget takes over the
            // reference from FindTarget before DragEnter runs.
            if (m_target)
                m_target->DragLeave();
            SetTarget(found);
            result = found ? found->DragEnter(m_data, m_keys, point, &wanted) : S_FALSE;
        }
        // Anything but S_OK counts as a refusal, including the S_FALSE used when there is no
        // target. The source gets feedback either way.
        m_effect = result == S_OK ? wanted & m_allowed : DROPEFFECT_NONE;
        m_source->GiveFeedback(m_effect);
    }

    // The loop follows the mouse in physical pixels; the targets, called on this thread, get the
    // point in its space, as GetCursorPos gives it.
    POINTL CallerPoint() const {
        // The conversion needs the desktop lock, which is released on return, before the target is
        // called with the point.
        Impl::CDesktop& desktop = Impl::Desktop();
        std::lock_guard lock(desktop.mutex);
        const POINT point = Impl::ScreenPointToCallerLocked(m_point);
        return POINTL{point.x, point.y};
    }

    // Takes over a reference of target.
    void SetTarget(IDropTarget* target) {
        if (m_target)
            m_target->Release();
        m_target = target;
    }

    // The target registered on the nearest ancestor of the window under the point, referenced.
    IDropTarget* FindTarget() const {
        const HWND under = Impl::WindowFromScreenPoint(m_point);
        if (!under)
            return nullptr;
        // Handles are copied under the desktop lock so the registry can be searched after it is
        // released. The walk goes from the window up through its parents and stops at a record
        // without a handle.
        std::vector<HWND> chain;
        {
            Impl::CDesktop& desktop = Impl::Desktop();
            std::lock_guard lock(desktop.mutex);
            for (Impl::CWindowRecord* window = Impl::FindWindowLocked(under);
                 window && window->handle; window = window->parent)
                chain.push_back(window->handle);
        }
        const DWORD thread = GetCurrentThreadId();
        CRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        for (HWND hwnd : chain) {
            auto it = registry.Find(hwnd);
            // An entry of another thread is passed over and the search goes on to the next
            // ancestor.
            if (it != registry.entries.end() && it->thread == thread) {
                // Referenced while the registry is locked, so a revoke on another thread can't
                // release the last reference first.
                it->target->AddRef();
                return it->target;
            }
        }
        return nullptr;
    }

    IDataObject* m_data;
    IDropSource* m_source;
    DWORD m_allowed;
    // An owned reference, replaced only through SetTarget.
    IDropTarget* m_target = nullptr;
    // The last answer, already limited to the allowed effects; it decides whether a drop goes
    // through.
    DWORD m_effect = DROPEFFECT_NONE;
    DWORD m_keys = 0;
    POINT m_point{};
};

} // namespace

bool Impl::DragLoopRunningOnThisThread() noexcept {
    return t_dragging;
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) noexcept {
    if (!target)
        return E_INVALIDARG;
    if (!Impl::OleInitializedOnThisThread())
        return CO_E_NOTINITIALIZED;
    // The window's thread is recorded, not the caller's, since FindTarget matches on it. Zero
    // means the handle names no window.
    const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread)
        return DRAGDROP_E_INVALIDHWND;
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Checked under the same lock as the insertion, so two threads can't both register one window.
    if (registry.Find(hwnd) != registry.entries.end())
        return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    registry.entries.push_back({hwnd, thread, target});
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) noexcept {
    IDropTarget* target = nullptr;
    {
        CRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.Find(hwnd);
        if (it != registry.entries.end()) {
            // The entry's reference passes to this local, so erasing the entry releases nothing
            // yet.
            target = it->target;
            registry.entries.erase(it);
        }
    }
    if (!target)
        return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target->Release(); // outside the lock: the target may go and revoke others
    return S_OK;
}

void Impl::ReleaseDropTargetsOf(const std::vector<HWND>& windows) {
    std::vector<IDropTarget*> released;
    {
        CRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        // Moves the references of all matching entries out in one pass. They are released after
        // the lock, because a target's last Release may run code that comes back to the registry.
        std::erase_if(registry.entries, [&](const SRegistration& entry) {
            if (std::find(windows.begin(), windows.end(), entry.hwnd) == windows.end())
                return false;
            released.push_back(entry.target);
            return true;
        });
    }
    for (IDropTarget* target : released)
        target->Release();
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects,
                   DWORD* effect) noexcept {
    if (!data || !source || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!Impl::OleInitializedOnThisThread())
        return CO_E_NOTINITIALIZED;
    // Target calls and dispatched messages run inside the loop, so either could try to start a
    // second drag on this thread.
    if (t_dragging)
        return E_UNEXPECTED;
    t_dragging = true;
    // These references outlive the loop, which holds only plain pointers to both objects.
    data->AddRef();
    source->AddRef();
    const HWND captureWindow = CreateWindowExA(0, LoopWindowClass(), "", 0, 0, 0, 0, 0,
                                               HWND_MESSAGE, nullptr, nullptr, nullptr);
    // If the window could not be created, the drag still runs, only without capture.
    if (captureWindow)
        SetCapture(captureWindow);
    HRESULT answer;
    {
        // The inner scope destroys the loop before the window and the two references go.
        CDragLoop loop(data, source, allowedEffects);
        answer = loop.Run(*effect);
    }
    if (captureWindow) {
        // The capture may have passed to another window during the drag, and that one must keep
        // it.
        if (GetCapture() == captureWindow)
            ReleaseCapture();
        DestroyWindow(captureWindow);
    }
    source->Release();
    data->Release();
    // Cleared after the releases, so a drag started from within them is still refused.
    t_dragging = false;
    return answer;
}

} // namespace Tovik::Platform::Win
