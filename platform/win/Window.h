#pragma once

#include "win/Types.h"

// Windows: classes, creation and destruction, procedures, properties and atoms, text, the tree
// and z-order, geometry and state.
//
// The desktop behind these calls lives as long as the process. Every call may be made from any
// thread; a window belongs to the thread that created it, and only that thread may destroy it.
// Window procedures run on the calling thread with no lock of the window system held, so they
// may call any of these functions, DestroyWindow of their own window included (the record stays
// alive until the outermost call into it returns; its handle is refused from the moment it is
// destroyed). Stale, wrong-kind or made-up handles are refused (FALSE, null or 0 with the last
// error set) and never dereferenced.
//
// Deviations from Win32: geometry uses the window system's own non-client metrics (border 1,
// client edge 2, fixed frame 3, sizing frame 4, caption 23, scroll bar 17); setting styles never
// sends messages; text buffers are cut before a whole UTF-8 sequence or surrogate pair.
namespace Tovik::Platform::Win {

// Classes
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) noexcept;
BOOL UnregisterClassA(const char* className, HINSTANCE instance) noexcept;
int GetClassNameA(HWND hwnd, char* buffer, int bufferSize) noexcept;

// Creation and destruction. Class names may be MakeIntAtom values.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) noexcept;
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) noexcept;
BOOL DestroyWindow(HWND hwnd) noexcept;
BOOL IsWindow(HWND hwnd) noexcept;

// Procedures and window data
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) noexcept;
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) noexcept;
LONG GetWindowLongW(HWND hwnd, int index) noexcept;
LONG SetWindowLongW(HWND hwnd, int index, LONG value) noexcept;
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                        LPARAM lParam) noexcept;
// The default procedure. Painting defaults: WM_ERASEBKGND fills the DC's clip box with the class
// background (a brush or a system colour index + 1); WM_NCPAINT draws the flat frame, caption bar
// with the title, client edge and scroll bar areas, whatever region wParam names; WM_PRINT draws
// into the given DC, its (0, 0) at the window's outer top-left, by its PRF_ flags (frame, erase,
// WM_PRINTCLIENT, then each visible child at its place, bottom first, clipped to it);
// WM_PRINTCLIENT draws nothing. WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC set the DC's text colour
// to COLOR_WINDOWTEXT and its background to COLOR_WINDOW or COLOR_BTNFACE, answering that brush.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// Atoms (a process-wide table from 0xC000, names compared case-insensitively, never emptied) and
// properties. Property names may be MakeIntAtom values.
ATOM GlobalAddAtomA(const char* name) noexcept;
BOOL SetPropA(HWND hwnd, const char* name, HANDLE data) noexcept;
HANDLE GetPropA(HWND hwnd, const char* name) noexcept;
HANDLE RemovePropA(HWND hwnd, const char* name) noexcept;

// Text (sent as WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, in UTF-16)
BOOL SetWindowTextA(HWND hwnd, const char* text) noexcept;
BOOL SetWindowTextW(HWND hwnd, const char16_t* text) noexcept;
int GetWindowTextA(HWND hwnd, char* buffer, int bufferSize) noexcept;
int GetWindowTextW(HWND hwnd, char16_t* buffer, int bufferSize) noexcept;
int GetWindowTextLengthW(HWND hwnd) noexcept;

// Tree and z-order
HWND GetWindow(HWND hwnd, UINT command) noexcept;
HWND GetParent(HWND hwnd) noexcept;
HWND SetParent(HWND hwnd, HWND newParent) noexcept;
BOOL IsChild(HWND parent, HWND hwnd) noexcept;
BOOL IsWindowVisible(HWND hwnd) noexcept;
BOOL IsWindowEnabled(HWND hwnd) noexcept;
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) noexcept;
// Thread ids are assigned by the window system and never reused.
DWORD GetCurrentThreadId() noexcept;

// Geometry, in the calling thread's DPI space (win/Dpi.h)
BOOL GetWindowRect(HWND hwnd, RECT* rect) noexcept;
BOOL GetClientRect(HWND hwnd, RECT* rect) noexcept;
BOOL ClientToScreen(HWND hwnd, POINT* point) noexcept;
BOOL ScreenToClient(HWND hwnd, POINT* point) noexcept;
// Placements saturate (deviation: Win32 takes any int): positions to +-WINDOW_COORDINATE_LIMIT and
// sizes to 0..WINDOW_COORDINATE_LIMIT, before and after the DPI conversion, so that the edges of a
// rectangle and the screen position of a window under any realistic nesting stay inside int.
inline constexpr int WINDOW_COORDINATE_LIMIT = 1 << 24;
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) noexcept;
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height,
                  UINT flags) noexcept;
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) noexcept;

// State
BOOL ShowWindow(HWND hwnd, int command) noexcept;
BOOL EnableWindow(HWND hwnd, BOOL enable) noexcept;
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) noexcept;

// The executable's path for a null module (other modules fail). A path that does not fit is cut
// before a whole UTF-8 sequence and terminated; the call then returns size with
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size) noexcept;

// The system version: 10.0 (GetVersion: major in the low byte, minor in the next). GetVersionExA
// accepts a dwOSVersionInfoSize of 148 only.
DWORD GetVersion() noexcept;
BOOL GetVersionExA(OSVERSIONINFOA* info) noexcept;

} // namespace Tovik::Platform::Win
