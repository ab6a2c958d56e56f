#pragma once

#include "win/Types.h"

// Monitors, DPI awareness, system metrics per DPI and the non-client metrics.
//
// Monitors are a list of physical rectangles, each with a DPI; by default one 1920 x 1080 monitor
// at 96 DPI at (0, 0); the test driver sets others. The system DPI is the primary monitor's when
// the monitors were last set. Stored coordinates are physical pixels. A call made on a thread
// whose current awareness context is unaware sees the coordinates it passes and receives (window
// and client rectangles, screen and client points, positions and sizes it sets) scaled by
// 96 / DPI of the monitor concerned (the window's, or the point's), a system-aware one by
// system DPI / monitor DPI, about that monitor's top-left corner; per-monitor contexts see
// physical pixels. Conversions round half away from zero; rectangles convert by their corners and
// client points through the client origin's converted position, so on a monitor whose DPI is at
// least the caller's, a point or rectangle converted there and back lands where it started.
//
// Every call may be made from any thread. Contexts and monitor handles that are not valid are
// refused (null, FALSE or E_INVALIDARG with the last error set).
//
// Deviations from Win32: GetThreadDpiAwarenessContext answers the context constants themselves;
// the process default may be set once per test driver (a later call is refused as on Win32);
// a window procedure runs in its caller's context, not the window's; WM_MOVE, WM_SIZE, the
// client mouse messages, WM_MOUSEHOVER, WM_MOUSEWHEEL and WM_NCHITTEST carry the window's own
// space; GetCursorPos, a retrieved message's pt and the points the drag-and-drop loop gives its
// targets are in the caller's space; other messages carry physical pixels; the system DPI follows
// the driver's monitors.
namespace Tovik::Platform::Win {

struct DPI_AWARENESS_CONTEXT__;
using DPI_AWARENESS_CONTEXT = DPI_AWARENESS_CONTEXT__*;

inline const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_UNAWARE =
    reinterpret_cast<DPI_AWARENESS_CONTEXT>(-1);
inline const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_SYSTEM_AWARE =
    reinterpret_cast<DPI_AWARENESS_CONTEXT>(-2);
inline const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE =
    reinterpret_cast<DPI_AWARENESS_CONTEXT>(-3);
inline const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 =
    reinterpret_cast<DPI_AWARENESS_CONTEXT>(-4);
// Treated as unaware: there is no GDI scaling here.
inline const DPI_AWARENESS_CONTEXT DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED =
    reinterpret_cast<DPI_AWARENESS_CONTEXT>(-5);

enum DPI_AWARENESS : int {
    DPI_AWARENESS_INVALID = -1,
    DPI_AWARENESS_UNAWARE = 0,
    DPI_AWARENESS_SYSTEM_AWARE = 1,
    DPI_AWARENESS_PER_MONITOR_AWARE = 2,
};

enum PROCESS_DPI_AWARENESS : int {
    PROCESS_DPI_UNAWARE = 0,
    PROCESS_SYSTEM_DPI_AWARE = 1,
    PROCESS_PER_MONITOR_DPI_AWARE = 2,
};

enum MONITOR_DPI_TYPE : int { MDT_EFFECTIVE_DPI = 0 };

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

inline constexpr UINT USER_DEFAULT_SCREEN_DPI = 96;

inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);

// GetSystemMetrics indices
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CXPADDEDBORDER = 92;

// SystemParametersInfo actions
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;

// Monitors
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) noexcept;
HMONITOR MonitorFromPoint(POINT point, DWORD flags) noexcept;
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX, UINT* dpiY) noexcept;

// Awareness. A thread that sets no context follows the process default (unaware unless set).
DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) noexcept;
DPI_AWARENESS_CONTEXT GetThreadDpiAwarenessContext() noexcept;
// A window's context is the creating thread's at creation, and never changes.
DPI_AWARENESS_CONTEXT GetWindowDpiAwarenessContext(HWND hwnd) noexcept;
DPI_AWARENESS GetAwarenessFromDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) noexcept;
BOOL AreDpiAwarenessContextsEqual(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b) noexcept;
BOOL SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) noexcept;
HRESULT SetProcessDpiAwareness(PROCESS_DPI_AWARENESS awareness) noexcept;
HRESULT GetProcessDpiAwareness(HANDLE process, PROCESS_DPI_AWARENESS* awareness) noexcept;
// TRUE for any live window; non-client areas here always scale.
BOOL EnableNonClientDpiScaling(HWND hwnd) noexcept;

// Per-monitor windows: their monitor's DPI (largest overlap); system-aware: the system DPI;
// unaware: 96. 0 for a bad handle.
UINT GetDpiForWindow(HWND hwnd) noexcept;

// Metrics: the 96-DPI value scaled (screen metrics in the caller's coordinates). GetSystemMetrics
// answers for the system DPI, or 96 for an unaware caller. 0 for indices not offered.
int GetSystemMetrics(int index) noexcept;
int GetSystemMetricsForDpi(int index, UINT dpi) noexcept;
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) noexcept;

// SPI_GETNONCLIENTMETRICS only: parameter is the size in bytes (A: 340 or 344; W: 500 or 504) and
// so is cbSize; fills border, scroll, caption and menu sizes for the caller's DPI, and every font
// as "DejaVu Sans", 9 points (-12 pixels at 96 DPI), weight 400.
BOOL SystemParametersInfoA(UINT action, UINT parameter, void* data, UINT winIni) noexcept;
BOOL SystemParametersInfoW(UINT action, UINT parameter, void* data, UINT winIni) noexcept;

} // namespace Tovik::Platform::Win
