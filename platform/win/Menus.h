#pragma once

#include "win/Types.h"

// Menus: records of items (text, state, id, sub-menu, bitmaps, application data) and a style,
// shown through the user agent (win/UserAgent.h), never painted.
//
// Menus are process-wide records guarded by the desktop; any thread may build and read them.
// Item data (dwItemData) and menu data are stored and returned untouched: the window system
// never interprets them. DestroyMenu destroys the sub-menus too, as on Win32 (their handles go
// stale, and a later DestroyMenu of one fails harmlessly); RemoveMenu never destroys a sub-menu.
// A sub-menu that would make the tree a cycle (a menu under itself) is refused.
//
// TrackPopupMenu(menu, 0 or TPM_RIGHTBUTTON, x, y, 0, owner, null), owner a window of the calling
// thread (another thread's is refused with ERROR_ACCESS_DENIED), asks the user agent with a
// view of the menu tree and the screen point, on the calling thread, which keeps serving sent
// messages. A chosen enabled item posts WM_MENUCOMMAND(position in its own menu, that menu) to the
// owner when the tracked menu has MNS_NOTIFYBYPOS, else WM_COMMAND(id); a dismissal posts
// nothing; either answers TRUE. It disables nothing: the owner and its ancestors stay enabled
// while the menu is open. When the owner is destroyed while the menu is open, the menu closes
// with nothing chosen. Deviations: other flags (TPM_RETURNCMD among them) fail the call; no menu
// bars.
namespace Tovik::Platform::Win {

inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_SEPARATOR = 0x0800;

inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = 0x0008;

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;

inline constexpr DWORD MIM_MAXHEIGHT = 0x0001;
inline constexpr DWORD MIM_BACKGROUND = 0x0002;
inline constexpr DWORD MIM_HELPID = 0x0004;
inline constexpr DWORD MIM_MENUDATA = 0x0008;
inline constexpr DWORD MIM_STYLE = 0x0010;
inline constexpr DWORD MIM_APPLYTOSUBMENUS = 0x80000000;

inline constexpr DWORD MNS_NOTIFYBYPOS = 0x08000000;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;

HMENU CreateMenu() noexcept;
HMENU CreatePopupMenu() noexcept;
BOOL DestroyMenu(HMENU menu) noexcept;

// Items are found by position, or (byPosition FALSE) by command id in the menu and its sub-menus.
// cbSize must be sizeof(MENUITEMINFOA/W) (80). Text: UTF-8 in the A form, UTF-16 in the W form.
// GetMenuItemInfoW with MIIM_STRING copies at most cch - 1 units and sets cch to the units
// copied (a null dwTypeData only reads the length into cch).
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) noexcept;
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) noexcept;
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) noexcept;
// -1 for an invalid menu.
int GetMenuItemCount(HMENU menu) noexcept;
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) noexcept;
// cbSize must be 40.
BOOL SetMenuInfo(HMENU menu, const MENUINFO* info) noexcept;
BOOL GetMenuInfo(HMENU menu, MENUINFO* info) noexcept;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect) noexcept;

} // namespace Tovik::Platform::Win
