// The framework core's per-monitor DPI table, answered by the window system and registered with
// the core while the library loads.
#include "core/text/DpiFunctions.h"

#include "win/Dpi.h"

namespace {

namespace Win = Tovik::Platform::Win;
using Handle = Tovik::System::CDpiFunctions::Handle;
using Context = Tovik::System::CDpiFunctions::AwarenessContext;

// The core's table declares contexts and handles without the window system's types, so the
// functions here cast them on the way in.
Win::DPI_AWARENESS_CONTEXT ToContext(Context context) {
    return static_cast<Win::DPI_AWARENESS_CONTEXT>(context);
}

int SetProcessDpiAwarenessContext(Context context) {
    return Win::SetProcessDpiAwarenessContext(ToContext(context));
}

Context SetThreadDpiAwarenessContext(Context context) {
    return Win::SetThreadDpiAwarenessContext(ToContext(context));
}

unsigned GetDpiForWindow(Handle window) {
    return Win::GetDpiForWindow(static_cast<Win::HWND>(window));
}

Context GetWindowDpiAwarenessContext(Handle window) {
    return Win::GetWindowDpiAwarenessContext(static_cast<Win::HWND>(window));
}

Context GetThreadDpiAwarenessContext() {
    return Win::GetThreadDpiAwarenessContext();
}

int GetAwarenessFromDpiAwarenessContext(Context context) {
    return Win::GetAwarenessFromDpiAwarenessContext(ToContext(context));
}

// The rectangle arrives untyped and must point to a Win::RECT, which is grown in place.
int AdjustWindowRectExForDpi(void* rect, unsigned style, int hasMenu, unsigned exStyle,
                             unsigned dpi) {
    return Win::AdjustWindowRectExForDpi(static_cast<Win::RECT*>(rect), style, hasMenu, exStyle,
                                         dpi);
}

int AreDpiAwarenessContextsEqual(Context a, Context b) {
    return Win::AreDpiAwarenessContextsEqual(ToContext(a), ToContext(b));
}

int EnableNonClientDpiScaling(Handle window) {
    return Win::EnableNonClientDpiScaling(static_cast<Win::HWND>(window));
}

int GetSystemMetricsForDpi(int index, unsigned dpi) {
    return Win::GetSystemMetricsForDpi(index, dpi);
}

int SetProcessDpiAwareness(int awareness) {
    return Win::SetProcessDpiAwareness(static_cast<Win::PROCESS_DPI_AWARENESS>(awareness));
}

int GetProcessDpiAwareness(Handle process, int* awareness) {
    // A null pointer is passed on, leaving the system to decide the result, because the copy below
    // would dereference it.
    if (!awareness)
        return Win::GetProcessDpiAwareness(process, nullptr);
    // The system writes an enumeration, not an int, so a local of the proper type receives it. It
    // starts at zero and is copied out even when the call fails, so callers must check the result
    // before using the value.
    Win::PROCESS_DPI_AWARENESS value{};
    const Win::HRESULT result = Win::GetProcessDpiAwareness(process, &value);
    *awareness = value;
    return result;
}

// Returns the HRESULT as an int; callers compare it with S_OK before using the two DPI values.
int GetDpiForMonitor(Handle monitor, int type, unsigned* dpiX, unsigned* dpiY) {
    return Win::GetDpiForMonitor(static_cast<Win::HMONITOR>(monitor),
                                 static_cast<Win::MONITOR_DPI_TYPE>(type), dpiX, dpiY);
}

// The entries are positional and must follow the member order of CDpiFunctions. The compiler
// catches only mismatched signatures: SetProcessDpiAwarenessContext and
// GetAwarenessFromDpiAwarenessContext, for example, could be swapped unnoticed.
constexpr Tovik::System::CDpiFunctions kTable{
    &SetProcessDpiAwarenessContext,
    &SetThreadDpiAwarenessContext,
    &GetDpiForWindow,
    &GetWindowDpiAwarenessContext,
    &GetThreadDpiAwarenessContext,
    &GetAwarenessFromDpiAwarenessContext,
    &AdjustWindowRectExForDpi,
    &AreDpiAwarenessContextsEqual,
    &EnableNonClientDpiScaling,
    &GetSystemMetricsForDpi,
    &SetProcessDpiAwareness,
    &GetProcessDpiAwareness,
    &GetDpiForMonitor,
};

// The initialiser exists for its side effect, the registration. The table is a compile-time
// constant, so it is complete before this runs, and its address stays valid while the module is
// loaded. Initialisers in other source files may run earlier and must not count on the table being
// registered.
const bool g_registered = Tovik::System::RegisterDpiFunctions(&kTable);

} // namespace
