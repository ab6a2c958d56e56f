#pragma once

#include "win/Fonts.h" // GetDialogBaseUnits belongs here as well
#include "win/Types.h"

#include <cstddef>

// Dialogs: the dialog manager (in-memory templates, the "#32770" class, keyboard navigation),
// message boxes and the common dialogs, the last two answered by the user agent
// (win/UserAgent.h).
//
// Templates are read field by field, every count, string and alignment bounded by the global or
// local memory block that holds the template (LocalAlloc/GlobalAlloc memory, as dialog templates
// are built): a template outside such a block, or one that does not fit its block, fails
// creation (null, ERROR_INVALID_PARAMETER). A control whose class does not exist fails the
// dialog, as on Win32. The A form takes the same UTF-16 template. DS_MODALFRAME becomes the
// extended style WS_EX_DLGMODALFRAME; DS_CENTER centres the dialog on the primary monitor.
// Dialog units become pixels with the base units of GetDialogBaseUnits (x * baseX / 4,
// y * baseY / 8); a template font is sent to the controls with WM_SETFONT.
//
// A dialog procedure answering nonzero has handled the message and its value is the result
// (deviation: there is no DWLP_MSGRESULT); zero leaves the message to the dialog's defaults:
// WM_CLOSE posts WM_COMMAND(IDCANCEL), WM_ERASEBKGND fills with COLOR_BTNFACE, DM_GETDEFID
// answers the default push button's id (the child answering DLGC_DEFPUSHBUTTON when the dialog
// was made), the rest goes to DefWindowProcW.
//
// IsDialogMessageA takes the keyboard messages of the dialog and its descendants: Tab and
// Shift+Tab move the focus among visible, enabled WS_TABSTOP controls (unless the focus control
// answers DLGC_WANTTAB), and the default look (BM_SETSTYLE) follows the focus onto push buttons
// and back to the default button; Enter sends WM_COMMAND with the id of the focused push button,
// else DM_GETDEFID's id, else IDOK; Escape WM_COMMAND(IDCANCEL) (unless the control answers
// DLGC_WANTALLKEYS); other messages of the dialog are translated and dispatched. All of them
// answer TRUE; messages of other windows FALSE.
//
// Message boxes and common dialogs ask the agent on the calling thread; the owner's top-level
// ancestor is disabled meanwhile (see win/UserAgent.h).
namespace Tovik::Platform::Win {

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

using DLGPROC = LONG_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr UINT DM_GETDEFID = 0x0400;
inline constexpr WORD DC_HASDEFID = 0x534B;

// The class of dialogs.
inline constexpr const char* kDialogClassName = "#32770";

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param) noexcept;
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param) noexcept;
BOOL IsDialogMessageA(HWND dialog, MSG* msg) noexcept;
// The first child with the id (null with ERROR_CONTROL_ID_NOT_FOUND); the id of a child window.
HWND GetDlgItem(HWND dialog, int id) noexcept;
int GetDlgCtrlID(HWND hwnd) noexcept;

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;

// The agent's answer; 0 with ERROR_INVALID_WINDOW_HANDLE for an owner that is not a window.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) noexcept;
// Told to the user agent (the test driver's records it).
BOOL MessageBeep(UINT type) noexcept;
// number * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator) noexcept;

// Common dialogs
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;

inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The size of OPENFILENAMEA without its three trailing reserved fields, accepted beside the whole.
inline constexpr DWORD kOpenFileNameSizeWithoutReserved = 136;

// The answer goes to lpstrFile (UTF-8 path) and lpstrFileTitle (the name); one that does not fit
// either buffer fails with FNERR_BUFFERTOOSMALL and writes nothing. A save answer without an
// extension gets lpstrDefExt. The filter block is read up to its double NUL, never past 64 KiB.
BOOL GetOpenFileNameA(OPENFILENAMEA* request) noexcept;
BOOL GetSaveFileNameA(OPENFILENAMEA* request) noexcept;
// The calling thread's last common-dialog error (0 after a cancel or a success).
DWORD CommDlgExtendedError() noexcept;

inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTIONA = 0x0466;
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// A longest path as UTF-8 (260 UTF-16 units, up to 3 bytes each, and the terminator): the size
// that SHGetPathFromIDListA and pszDisplayName assume of their buffers.
inline constexpr std::size_t kMaxPathUtf8 = 3 * 260 + 1;

using PIDLIST_ABSOLUTE = ITEMIDLIST*;

// Makes a hidden browser window, calls the callback with BFFM_INITIALIZED (a BFFM_SETSELECTIONA
// sent to the window sets the initial selection), asks the agent, and answers an item list to
// free with CoTaskMemFree, or null when cancelled (or when the name does not fit kMaxPathUtf8).
PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* info) noexcept;
// FALSE (nothing written) when the path does not fit kMaxPathUtf8 bytes.
BOOL SHGetPathFromIDListA(const ITEMIDLIST* list, char* path) noexcept;

inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;
inline constexpr DWORD CC_ENABLEHOOK = 0x0010;
inline constexpr DWORD CC_ANYCOLOR = 0x0100;

// Makes a hidden dialog, calls the hook (CC_ENABLEHOOK) with WM_INITDIALOG, and for every colour
// the agent previews makes it the dialog's current colour and calls the hook with WM_COMMAND.
// OK writes rgbResult and answers TRUE. The hook destroying the dialog cancels it.
BOOL ChooseColorA(CHOOSECOLORA* request) noexcept;
// The colour currently selected in a colour dialog (0 for another window).
COLORREF GetChooseColorSelection(HWND dialog) noexcept;

} // namespace Tovik::Platform::Win
