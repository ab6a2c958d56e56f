/*
 * Gives the message queues, window procedures and their callers one shared set of numeric codes:
 * message numbers are UINT, while the codes carried with them take the type of the slot they
 * travel in, WPARAM, LPARAM or the LRESULT a procedure returns.
 */
#pragma once

#include "win/Types.h"

// Message numbers and the codes carried with them, with their Win32 values.
namespace Tovik::Platform::Win {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// Retrieval-only: GetMessageW answers 0 for it, which ends a message loop, so it isn't dispatched
// to a window procedure.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_NCCREATE = 0x0081;
// On Win32 this is the last message a window gets, after WM_DESTROY, so per-window data is
// normally freed here and not earlier.
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// The system-key trio sits 4 above the plain one: WM_KEYDOWN 0x0100 + 4 = 0x0104, WM_CHAR 0x0102 +
// 4 = 0x0106.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_DPICHANGED_BEFOREPARENT = 0x02E2;
inline constexpr UINT WM_DPICHANGED_AFTERPARENT = 0x02E3;
inline constexpr UINT WM_GETDPISCALEDSIZE = 0x02E4;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
// On Win32, 0x0400 to 0x7FFF belongs to the window class, so the same number can mean different
// things to different classes.
inline constexpr UINT WM_USER = 0x0400;
// Application-wide private messages start here, above the class range, so they can't collide with
// a class's WM_USER + n.
inline constexpr UINT WM_APP = 0x8000;

// WM_SIZE
inline constexpr WPARAM SIZE_RESTORED = 0;

// WM_SYSCOMMAND
inline constexpr WPARAM SC_CLOSE = 0xF060;

// WM_NCHITTEST
inline constexpr LRESULT HTERROR = -2;
// Zero, so a hit-test result can't be tested as a plain boolean: HTERROR is negative and also
// counts as true.
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTBORDER = 18;

// WM_MOUSEACTIVATE
inline constexpr LRESULT MA_ACTIVATE = 1;
// The "EAT" forms also discard the mouse message that caused the activation.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_PRINT and WM_PRINTCLIENT (lParam)
inline constexpr LPARAM PRF_CHECKVISIBLE = 0x0001;
// These are single bits to be combined: PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN is 0x04 + 0x08
// + 0x10 = 0x1C.
inline constexpr LPARAM PRF_NONCLIENT = 0x0002;
inline constexpr LPARAM PRF_CLIENT = 0x0004;
inline constexpr LPARAM PRF_ERASEBKGND = 0x0008;
inline constexpr LPARAM PRF_CHILDREN = 0x0010;

// Virtual keys the default procedure reads.
inline constexpr WPARAM VK_F4 = 0x73;

// PeekMessageW
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0, so only this bit can be tested for in the flags.
inline constexpr UINT PM_REMOVE = 0x0001;

} // namespace Tovik::Platform::Win
