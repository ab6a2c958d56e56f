// DPI awareness contexts of the process, threads and windows, and the DPI of a window.
#include "win/impl/Dpi.h"

#include "win/Dpi.h"
#include "win/Errors.h"
#include "win/Window.h"

#include <atomic>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// 0 while unset: the process default is then unaware.
std::atomic<std::intptr_t> g_processContext{0};
// Zero means the thread has no context of its own and follows the process default, so a default
// set later still reaches threads that never chose one.
thread_local std::intptr_t t_threadContext = 0;

// The contexts are small negative integers cast to handles, and only -1 to -5 pass. Null is
// refused, which keeps 0 free to mean "unset" in both variables above.
bool IsValidContext(std::intptr_t context) noexcept {
    return context <= -1 && context >= -5;
}

std::intptr_t ValueOf(DPI_AWARENESS_CONTEXT context) noexcept {
    return reinterpret_cast<std::intptr_t>(context);
}

DPI_AWARENESS_CONTEXT ContextOf(std::intptr_t value) noexcept {
    return reinterpret_cast<DPI_AWARENESS_CONTEXT>(value);
}

// Turns the unset 0 into -1, so callers get a real context and need no case for a process that
// never set one.
std::intptr_t ProcessContext() noexcept {
    const std::intptr_t context = g_processContext.load(std::memory_order_acquire);
    return context ? context : -1;
}

// The process default may be set once; the driver clears it for each test.
bool SetProcessContextOnce(std::intptr_t context) noexcept {
    // The exchange succeeds only while the stored value is still 0, so of two racing threads one
    // wins and the other gets false. On failure it overwrites this local, which is why it can't be
    // a constant.
    std::intptr_t unset = 0;
    return g_processContext.compare_exchange_strong(unset, context, std::memory_order_acq_rel);
}

} // namespace

std::intptr_t CurrentDpiContext() noexcept {
    return t_threadContext ? t_threadContext : ProcessContext();
}

// Several contexts share one awareness, so code that needs to tell -4 from -3 must compare the
// context itself.
int AwarenessOf(std::intptr_t context) noexcept {
    switch (context) {
    case -1:
    case -5:
        return DPI_AWARENESS_UNAWARE;
    case -2:
        return DPI_AWARENESS_SYSTEM_AWARE;
    case -3:
    case -4:
        return DPI_AWARENESS_PER_MONITOR_AWARE;
    default:
        return DPI_AWARENESS_INVALID;
    }
}

// Saves the raw thread value, 0 included, rather than the effective context. Nested scopes
// therefore unwind in order, and a thread that had no context goes back to following the process
// default.
CCoordinatesScope::CCoordinatesScope(std::intptr_t context) noexcept
    : m_saved(t_threadContext) {
    t_threadContext = context;
}

CCoordinatesScope::~CCoordinatesScope() {
    t_threadContext = m_saved;
}

// Other threads keep their own contexts, because a thread_local can be cleared only from its own
// thread.
void ResetDpiStateLocked() {
    SetMonitorsLocked({SMonitor{nullptr, {0, 0, 1920, 1080}, 96, true}});
    g_processContext.store(0, std::memory_order_release);
    t_threadContext = 0;
}

} // namespace Impl

using namespace Impl;

DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) noexcept {
    if (!IsValidContext(ValueOf(context))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Read before the overwrite, and as the effective context: a thread that never set one gets
    // the process default back, for example -1. Passing that value in again later stores -1
    // explicitly instead of unsetting the thread.
    const std::intptr_t previous = CurrentDpiContext();
    t_threadContext = ValueOf(context);
    return ContextOf(previous);
}

DPI_AWARENESS_CONTEXT GetThreadDpiAwarenessContext() noexcept {
    return ContextOf(CurrentDpiContext());
}

DPI_AWARENESS_CONTEXT GetWindowDpiAwarenessContext(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CWindowRecord* window = FindWindowLocked(hwnd);
    return window ? ContextOf(window->dpiContext) : nullptr;
}

DPI_AWARENESS GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) noexcept {
    return static_cast<DPI_AWARENESS>(AwarenessOf(ValueOf(context)));
}

BOOL AreDpiAwarenessContextsEqual(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b) noexcept {
    if (!IsValidContext(ValueOf(a)) || !IsValidContext(ValueOf(b))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Handles are compared, not awareness: -3 and -4 are both per-monitor yet unequal.
    return a == b;
}

BOOL SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) noexcept {
    if (!IsValidContext(ValueOf(context))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Runs after the validity check, so a bad argument doesn't use up the single chance to set the
    // default.
    if (!SetProcessContextOnce(ValueOf(context))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

HRESULT SetProcessDpiAwareness(PROCESS_DPI_AWARENESS awareness) noexcept {
    // Indexed by the awareness value: 0 gives -1, 1 gives -2 and 2 gives -3. The range check must
    // come before the lookup.
    static constexpr std::intptr_t contexts[] = {-1, -2, -3};
    if (awareness < PROCESS_DPI_UNAWARE || awareness > PROCESS_PER_MONITOR_DPI_AWARE)
        return E_INVALIDARG;
    return SetProcessContextOnce(contexts[awareness]) ? S_OK : E_ACCESSDENIED;
}

// Reports the process default and ignores the calling thread's own context.
HRESULT GetProcessDpiAwareness(HANDLE process, PROCESS_DPI_AWARENESS* awareness) noexcept {
    // Only this process exists here; a null handle names it, as on Win32.
    (void)process;
    if (!awareness)
        return E_INVALIDARG;
    *awareness = static_cast<PROCESS_DPI_AWARENESS>(AwarenessOf(ProcessContext()));
    return S_OK;
}

BOOL EnableNonClientDpiScaling(HWND hwnd) noexcept {
    return IsWindow(hwnd);
}

UINT GetDpiForWindow(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CWindowRecord* window = FindWindowLocked(hwnd);
    return window ? WindowDpiLocked(*window) : 0;
}

} // namespace Tovik::Platform::Win
