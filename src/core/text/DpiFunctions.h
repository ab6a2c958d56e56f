#pragma once

namespace Tovik::System {

// The system functions for per-monitor DPI awareness, which only some systems provide. The
// windowing layer uses them when the whole set is present and falls back to system-wide DPI
// otherwise. Handles are opaque here: window, monitor and process handles and DPI-awareness
// contexts are passed through untouched.
struct CDpiFunctions {
    using Handle = void*;
    using AwarenessContext = void*;

    int (*SetProcessDpiAwarenessContext)(AwarenessContext context);
    AwarenessContext (*SetThreadDpiAwarenessContext)(AwarenessContext context);
    unsigned (*GetDpiForWindow)(Handle window);
    AwarenessContext (*GetWindowDpiAwarenessContext)(Handle window);
    AwarenessContext (*GetThreadDpiAwarenessContext)();
    int (*GetAwarenessFromDpiAwarenessContext)(AwarenessContext context);
    int (*AdjustWindowRectExForDpi)(void* rect, unsigned style, int hasMenu, unsigned exStyle,
                                    unsigned dpi);
    int (*AreDpiAwarenessContextsEqual)(AwarenessContext a, AwarenessContext b);
    int (*EnableNonClientDpiScaling)(Handle window);
    int (*GetSystemMetricsForDpi)(int index, unsigned dpi);
    int (*SetProcessDpiAwareness)(int awareness);
    int (*GetProcessDpiAwareness)(Handle process, int* awareness);
    int (*GetDpiForMonitor)(Handle monitor, int type, unsigned* dpiX, unsigned* dpiY);
};

// The process's table of per-monitor DPI functions, or null when the system lacks them. The answer
// is decided at the first call, once per process (also when threads make it at once), and never
// changes: the registered table, or null when none was registered or when the environment
// variable TOVIK_DPI_FUNCTIONS is "none" (read once, at that first call). Safe from any thread.
const CDpiFunctions* GetDpiFunctions();

// Offers the table that GetDpiFunctions answers; the windowing layer registers it while the
// library loads. Refused (false) once GetDpiFunctions has decided, and for a null table; a later
// registration before that replaces an earlier one. The table must live as long as the process.
bool RegisterDpiFunctions(const CDpiFunctions* table);

} // namespace Tovik::System
