#pragma once

#include "win/Types.h"

// The standard controls of the window system: "Button", "Edit", "ComboBox" and "Static" exist
// from the start; "SysTabControl32" and "tooltips_class32" once InitCommonControls(Ex) has run.
// Each answers the messages and sends the notifications of Win32's control of that name that the
// windowing code uses, and paints a flat look through its DC (WM_PAINT and WM_PRINTCLIENT).
// Deviations: nothing is timed (a tooltip shows at the relayed move and stays until it is hidden),
// combo boxes and tab controls change nothing on keys, an edit box has no mouse selection (a click
// puts the caret at the end), and an open combo-box list is not painted.
//
// Controls, like every window, belong to the thread that made them; their state is touched only
// from that thread. Scroll-bar state and image lists are guarded by the desktop and may be used
// from any thread.
namespace Tovik::Platform::Win {

inline constexpr const char* WC_BUTTONA = "Button";
inline constexpr const char* WC_EDITA = "Edit";
inline constexpr const char* WC_COMBOBOXA = "ComboBox";
inline constexpr const char* WC_STATICA = "Static";
inline constexpr const char* WC_TABCONTROLA = "SysTabControl32";
inline constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";

inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;

// Registers the tab control and tooltip classes (again: nothing happens). The Ex form refuses a
// dwSize other than 8 (FALSE, ERROR_INVALID_PARAMETER).
void InitCommonControls() noexcept;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) noexcept;

// The header of every WM_NOTIFY.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    char16_t* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// Sizes TTTOOLINFOW's cbSize may hold: through lpszText, through lParam, whole.
inline constexpr UINT TTTOOLINFOW_V1_SIZE = 56;
inline constexpr UINT TTTOOLINFOW_V2_SIZE = 64;
inline constexpr UINT TTTOOLINFOW_V3_SIZE = 72;

// Scroll bars of a window with WS_HSCROLL or WS_VSCROLL (the bars take 17 pixels of the outer
// rectangle). A bar starts at range 0 to 100, page 0, position 0. SetScrollInfo clamps as Win32
// does (page at most max - min + 1, position within [min, max - max(page - 1, 0)]; a max below
// min reads as min) and answers the new position; a cbSize other than 28 or an unknown bar fails
// (0, or FALSE for GetScrollInfo, with ERROR_INVALID_PARAMETER).
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) noexcept;
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) noexcept;

// Image lists hold copies of the images added, as data: nothing draws them. A bitmap as wide
// as n images adds n; ImageList_Add answers the index of the first, or -1.
inline constexpr UINT ILC_COLORDDB = 0x00FE;
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) noexcept;
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) noexcept;
int ImageList_GetImageCount(HIMAGELIST list) noexcept;
BOOL ImageList_Destroy(HIMAGELIST list) noexcept;

} // namespace Tovik::Platform::Win
