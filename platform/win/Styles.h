/*
 * Gives window code compile-time constants that match Win32 bit for bit, so styles and flags can
 * be built and tested here as they are there. Most groups are bit masks joined with |, while the
 * show commands, GetWindow commands and window-data indices are single values compared for
 * equality. Values repeat between groups, so a constant has meaning only in the argument it
 * belongs to: SWP_NOSIZE, RDW_INVALIDATE and TTS_ALWAYSTIP are each 0x0001.
 */
#pragma once

#include "win/Types.h"

// Window, class and positioning flags with their Win32 values.
namespace Tovik::Platform::Win {

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// Shares its bit with WS_MAXIMIZEBOX: the bit means a tab stop on a control and a maximize box on
// a captioned window, so test it only once the kind of window is known.
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_BORDER = 0x00800000;
// Two bits, so a caption is present only when (style & WS_CAPTION) == WS_CAPTION; a plain non-zero
// test also accepts a window with just WS_BORDER.
inline constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
// Comes to 0x00CF0000; WS_OVERLAPPED adds nothing, being zero, and so can't be tested for with &.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;

// The dialog manager turns a dialog's DS_MODALFRAME into this extended style, which the
// non-client metrics read (control styles reuse the low style bits, so DS_MODALFRAME itself is
// not read there).
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;

inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_NOCLOSE = 0x0200;

// The smallest int, converted from unsigned because the literal doesn't fit a positive int.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// The SWP_NO flags switch work off, so flags of 0 ask for a move, a resize and a z-order change
// together.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// Negative, because indices from 0 up address a window's own extra bytes.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

inline constexpr DWORD LWA_ALPHA = 0x00000002;

inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Styles of the standard controls (they reuse the low style bits).
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
// The low four bits hold one button type as a number, not as flags: BS_AUTOCHECKBOX (3) contains
// the bit of BS_DEFPUSHBUTTON (1), so mask first and then compare.
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD TTS_ALWAYSTIP = 0x0001;
inline constexpr DWORD TTS_NOPREFIX = 0x0002;
inline constexpr DWORD TTS_BALLOON = 0x0040;

} // namespace Tovik::Platform::Win
