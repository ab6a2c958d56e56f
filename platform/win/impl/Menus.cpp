// Menus: item records by position or command, menu styles, and popup menus answered by the agent.
#include "win/Menus.h"

#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/impl/Internal.h"
#include "win/impl/Menu.h"
#include "win/impl/Text.h"
#include "win/impl/UserAgentCall.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace Tovik::Platform::Win {

namespace Impl {

// Stores menus as records in the desktop's handle table and runs popup menus through the user
// agent. Items refer to their sub-menus by handle, so each descent looks the handle up again and
// copes with a menu that has gone. The exported functions mostly check the structure size, then
// work inside WithMenu, which holds the desktop mutex around one callback. TrackPopupMenu instead
// copies the menu into a view under the mutex, lets the agent choose without it, and takes it
// again to turn the chosen path into a message posted to the owner.
SMenuRecord* FindMenuLocked(HMENU menu) noexcept {
    auto* record = static_cast<SMenuRecord*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(menu), EHandleKind::Menu));
    if (!record)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return record;
}

void DestroyMenuLocked(SMenuRecord& menu) {
    // The work list holds handles, not record pointers, because removing a handle can free its
    // record. For the same reason a caller must not use the menu reference after this returns.
    std::vector<HMENU> pending{menu.handle};
    while (!pending.empty()) {
        const HMENU handle = pending.back();
        pending.pop_back();
        SMenuRecord* record = static_cast<SMenuRecord*>(
            Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(handle), EHandleKind::Menu));
        if (!record)
            continue; // already gone: shared by two menus, or destroyed before
        // The sub-menus are collected before the Remove below, since the items may vanish with the
        // record.
        for (const SMenuItem& item : record->items) {
            if (item.subMenu)
                pending.push_back(item.subMenu);
        }
        Desktop().handles.Remove(reinterpret_cast<std::uintptr_t>(handle));
    }
}

std::string DescribeMenuLocked(const SMenuRecord& menu) {
    std::string text = menu.popup ? "popup menu" : "menu";
    text += " with " + std::to_string(menu.items.size()) + " items";
    // A popup with three items whose first text is Open gives: popup menu with 3 items, first
    // "Open". An empty first text, as on a bare separator, leaves the second part out.
    if (!menu.items.empty() && !menu.items.front().text.empty())
        text += ", first \"" + Utf16ToUtf8(menu.items.front().text) + "\"";
    return text;
}

} // namespace Impl

namespace {

using namespace Impl;

// With the desktop mutex held: a live menu without touching the last error.
SMenuRecord* LiveMenuLocked(HMENU menu) {
    return static_cast<SMenuRecord*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(menu), EHandleKind::Menu));
}

// Runs use on a live menu with the desktop mutex held; failed (last error set) when it is not one.
template <typename F, typename R = BOOL>
R WithMenu(HMENU menu, F&& use, R failed = FALSE) {
    // The lock lasts until the callback has returned, so no other thread holding to the same mutex
    // can destroy the record in the middle of it. The result type comes from the failed argument:
    // BOOL by default, int for GetMenuItemCount.
    std::lock_guard lock(Desktop().mutex);
    SMenuRecord* record = FindMenuLocked(menu);
    return record ? static_cast<R>(use(*record)) : failed;
}

// With the desktop mutex held: the position of the first item of the menu with a command id.
std::optional<std::size_t> PositionOfIdLocked(const SMenuRecord& menu, UINT id) {
    // Looks at this menu alone and also matches items that open a sub-menu. FindItemLocked differs
    // on both points when it searches by id.
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        if (menu.items[i].id == id)
            return i;
    }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return std::nullopt;
}

HMENU MakeMenu(bool popup) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    auto record = std::make_shared<SMenuRecord>();
    record->popup = popup;
    // The table is given a copy of the shared pointer, so raw stays valid after Add. The handle is
    // known only then, and it must be in the record before the mutex is released because
    // DestroyMenuLocked starts from it.
    SMenuRecord* raw = record.get();
    raw->handle = reinterpret_cast<HMENU>(desktop.handles.Add(EHandleKind::Menu, record));
    return raw->handle;
}

// With the desktop mutex held: the item at a position, or the first with a command id in the
// menu and its sub-menus (depth first); null with ERROR_MENU_ITEM_NOT_FOUND.
SMenuItem* FindItemLocked(SMenuRecord& menu, UINT item, bool byPosition, int depth = 0) {
    if (byPosition) {
        // A position counts within this menu only; sub-menus are not entered. With three items, 0
        // to 2 are found and 3 fails.
        if (item < menu.items.size())
            return &menu.items[item];
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return nullptr;
    }
    for (SMenuItem& each : menu.items) {
        // An item that opens a sub-menu is never matched by its own id; its sub-menu is searched
        // in its place, before the items that follow it. The returned pointer goes into the
        // record's vector, so it must not be used after an insert or erase there.
        if (!each.subMenu && each.id == item)
            return &each;
        // The depth limit ends the recursion even if handles should form a loop.
        if (each.subMenu && depth < 64) {
            if (SMenuRecord* sub = LiveMenuLocked(each.subMenu)) {
                if (SMenuItem* found = FindItemLocked(*sub, item, false, depth + 1))
                    return found;
            }
        }
    }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return nullptr;
}

// With the desktop mutex held: whether target is menu or lies under it.
bool ContainsLocked(HMENU menu, HMENU target, int depth = 0) {
    if (menu == target)
        return true;
    SMenuRecord* record = LiveMenuLocked(menu);
    if (!record || depth > 64)
        return false;
    // Sub-menu handles that are no longer live count as containing nothing, because the nested
    // call finds no record for them.
    return std::any_of(record->items.begin(), record->items.end(), [&](const SMenuItem& item) {
        return item.subMenu && ContainsLocked(item.subMenu, target, depth + 1);
    });
}

// With the desktop mutex held: applies the fields of info to item; false (nothing changed) when
// a sub-menu is not a menu or would put a menu under itself.
template <typename Char>
bool ApplyItemInfoLocked(HMENU menu, SMenuItem& item, const TMenuItemInfo<Char>& info) {
    // All checks come before the first assignment, which is what keeps the item unchanged on
    // failure. A null hSubMenu passes without them and later clears the item's sub-menu, making it
    // a plain item again.
    if ((info.fMask & MIIM_SUBMENU) && info.hSubMenu) {
        if (!FindMenuLocked(info.hSubMenu))
            return false;
        // Linking S into the given menu M is refused when S is M itself or when M can be reached
        // from S, since M would then lie under itself.
        if (ContainsLocked(info.hSubMenu, menu)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    // Only the fields named in fMask are copied; the others keep what the item had.
    if (info.fMask & MIIM_FTYPE)
        item.type = info.fType;
    if (info.fMask & MIIM_STATE)
        item.state = info.fState;
    if (info.fMask & MIIM_ID)
        item.id = info.wID;
    if (info.fMask & MIIM_SUBMENU)
        item.subMenu = info.hSubMenu;
    if (info.fMask & MIIM_CHECKMARKS) {
        item.checkedBitmap = info.hbmpChecked;
        item.uncheckedBitmap = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA)
        item.data = info.dwItemData;
    if (info.fMask & MIIM_BITMAP)
        item.bitmap = info.hbmpItem;
    if (info.fMask & MIIM_STRING) {
        // Narrow text is read as UTF-8 and stored as UTF-16, so both structure variants leave the
        // same kind of text in the item.
        if constexpr (sizeof(Char) == 1)
            item.text = Utf8ToUtf16(info.dwTypeData);
        else
            item.text = info.dwTypeData ? std::u16string(ViewOf(info.dwTypeData)) : u"";
    }
    return true;
}

// cbSize must equal the size of the structure exactly, larger values included. The callers run
// this before they read any other field or take the mutex.
template <typename Info>
bool SizeAccepted(const Info* info) {
    if (info && info->cbSize == sizeof(Info))
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

SMenuItemView ViewOfItemLocked(const SMenuItem& item, int depth);

std::vector<SMenuItemView> ViewOfMenuLocked(HMENU menu, int depth) {
    std::vector<SMenuItemView> items;
    SMenuRecord* record = LiveMenuLocked(menu);
    // Beyond the depth limit, or for a dead handle, the list is simply empty. The view stays
    // finite in any case, since it is built by value to its full depth.
    if (!record || depth > 64)
        return items;
    for (const SMenuItem& item : record->items)
        items.push_back(ViewOfItemLocked(item, depth));
    return items;
}

SMenuItemView ViewOfItemLocked(const SMenuItem& item, int depth) {
    SMenuItemView view;
    view.text = Utf16ToUtf8(item.text);
    view.label = MenuLabelOf(view.text);
    view.id = item.id;
    view.separator = item.type & MFT_SEPARATOR;
    view.enabled = !(item.state & MFS_GRAYED);
    view.checked = item.state & MFS_CHECKED;
    // This follows the handle alone, so it can be true while subMenu is empty: the sub-menu may
    // have no items or no longer exist.
    view.hasSubMenu = item.subMenu != nullptr;
    if (item.subMenu)
        view.subMenu = ViewOfMenuLocked(item.subMenu, depth + 1);
    return view;
}

// What a chosen path posts: the message, or nothing (0) when the path does not lead to an enabled
// command item.
struct SChoice {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Walks the path against the live records, because menus may have changed while the mutex was
// free. For the path {2, 0}, item 2 of the tracked menu must have a sub-menu, and item 0 of that
// sub-menu is the choice.
SChoice ResolveChoiceLocked(HMENU tracked, const std::vector<int>& path) {
    SMenuRecord* top = FindMenuLocked(tracked);
    if (!top || path.empty())
        return {};
    HMENU menu = tracked;
    for (std::size_t level = 0; level < path.size(); ++level) {
        SMenuRecord* record = FindMenuLocked(menu);
        // The sign is tested before the cast to size_t, where -1 would become a huge number.
        if (!record || path[level] < 0 ||
            static_cast<std::size_t>(path[level]) >= record->items.size())
            return {};
        const SMenuItem& item = record->items[static_cast<std::size_t>(path[level])];
        // Tested at every level, so a grayed parent also blocks the items below it.
        if ((item.state & MFS_GRAYED) || (item.type & MFT_SEPARATOR))
            return {};
        if (level + 1 < path.size()) {
            if (!item.subMenu)
                return {};
            menu = item.subMenu;
            continue;
        }
        if (item.subMenu)
            return {}; // opening a sub-menu chooses nothing
        // The style of the tracked menu decides for all levels; a sub-menu's own style is not
        // asked. For the path {2, 0} the message carries position 0 and the handle of the
        // sub-menu, not of the tracked menu.
        if (top->style & MNS_NOTIFYBYPOS)
            return {WM_MENUCOMMAND, static_cast<WPARAM>(path[level]),
                    reinterpret_cast<LPARAM>(menu)};
        // WM_COMMAND has room for only the low 16 bits of the id: 0x12345 arrives as 0x2345.
        return {WM_COMMAND, MakeWParam(static_cast<WORD>(item.id), 0), 0};
    }
    return {};
}

} // namespace

HMENU CreateMenu() noexcept {
    return MakeMenu(false);
}

HMENU CreatePopupMenu() noexcept {
    return MakeMenu(true);
}

BOOL DestroyMenu(HMENU menu) noexcept {
    // The callback must not touch record after DestroyMenuLocked, which has removed it from the
    // table.
    return WithMenu(menu, [](SMenuRecord& record) {
        DestroyMenuLocked(record);
        return TRUE;
    });
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) noexcept {
    if (!SizeAccepted(info))
        return FALSE;
    return WithMenu(menu, [&](SMenuRecord& record) {
        // Past the end appends, as on Win32.
        const std::optional<std::size_t> position =
            byPosition ? std::min<std::size_t>(item, record.items.size())
                       : PositionOfIdLocked(record, item);
        // The new item is completed outside the vector, so an unknown id or a refused sub-menu
        // leaves the menu as it was. An id names the item to insert before, and it must be in this
        // menu itself.
        SMenuItem added;
        if (!position || !ApplyItemInfoLocked(menu, added, *info))
            return FALSE;
        record.items.insert(record.items.begin() + static_cast<std::ptrdiff_t>(*position),
                            std::move(added));
        return TRUE;
    });
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) noexcept {
    if (!SizeAccepted(info))
        return FALSE;
    return WithMenu(menu, [&](SMenuRecord& record) {
        const SMenuItem* found = FindItemLocked(record, item, byPosition);
        if (!found)
            return FALSE;
        if (info->fMask & MIIM_FTYPE)
            info->fType = found->type;
        if (info->fMask & MIIM_STATE)
            info->fState = found->state;
        if (info->fMask & MIIM_ID)
            info->wID = found->id;
        if (info->fMask & MIIM_SUBMENU)
            info->hSubMenu = found->subMenu;
        if (info->fMask & MIIM_CHECKMARKS) {
            info->hbmpChecked = found->checkedBitmap;
            info->hbmpUnchecked = found->uncheckedBitmap;
        }
        if (info->fMask & MIIM_DATA)
            info->dwItemData = found->data;
        if (info->fMask & MIIM_BITMAP)
            info->hbmpItem = found->bitmap;
        if (info->fMask & MIIM_STRING) {
            // Without a buffer the caller learns the length in UTF-16 units, with no terminator
            // counted: 4 for Open.
            if (!info->dwTypeData || info->cch == 0)
                info->cch = static_cast<UINT>(found->text.size());
            else
                info->cch = static_cast<UINT>(
                    CopyToBuffer(found->text, info->dwTypeData,
                                 static_cast<int>(std::min<UINT>(info->cch, 0x7FFFFFFF))));
        }
        return TRUE;
    });
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) noexcept {
    if (!SizeAccepted(info))
        return FALSE;
    return WithMenu(menu, [&](SMenuRecord& record) {
        SMenuItem* found = FindItemLocked(record, item, byPosition);
        if (!found)
            return FALSE;
        // Starting from a copy keeps the fields that fMask leaves out, and the stored item is
        // replaced only after the changes were accepted.
        SMenuItem changed = *found;
        if (!ApplyItemInfoLocked(menu, changed, *info))
            return FALSE;
        *found = std::move(changed);
        return TRUE;
    });
}

int GetMenuItemCount(HMENU menu) noexcept {
    // The -1 for a bad handle keeps failure apart from an empty menu, which gives 0.
    return WithMenu(
        menu, [](SMenuRecord& record) { return static_cast<int>(record.items.size()); }, -1);
}

// Only the item goes. A sub-menu it opened stays live under its own handle, and destroying this
// menu later no longer reaches it, so whoever removes the item has to keep that handle or destroy
// the sub-menu.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) noexcept {
    return WithMenu(menu, [&](SMenuRecord& record) {
        std::optional<std::size_t> position = item;
        if (!(flags & MF_BYPOSITION))
            position = PositionOfIdLocked(record, item);
        else if (item >= record.items.size())
            position.reset();
        if (!position) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        record.items.erase(record.items.begin() + static_cast<std::ptrdiff_t>(*position));
        return TRUE;
    });
}

namespace {

// Sets the masked fields here first, then passes the same info down when MIM_APPLYTOSUBMENUS is
// set. A sub-menu reached twice just receives the same values again.
void ApplyMenuInfoLocked(SMenuRecord& record, const MENUINFO& info, int depth) {
    if (info.fMask & MIM_STYLE)
        record.style = info.dwStyle;
    if (info.fMask & MIM_MAXHEIGHT)
        record.maxHeight = info.cyMax;
    if (info.fMask & MIM_BACKGROUND)
        record.background = info.hbrBack;
    if (info.fMask & MIM_HELPID)
        record.helpId = info.dwContextHelpID;
    if (info.fMask & MIM_MENUDATA)
        record.data = info.dwMenuData;
    if (!(info.fMask & MIM_APPLYTOSUBMENUS) || depth > 64)
        return;
    for (const SMenuItem& item : record.items) {
        if (SMenuRecord* sub = item.subMenu ? LiveMenuLocked(item.subMenu) : nullptr)
            ApplyMenuInfoLocked(*sub, info, depth + 1);
    }
}

} // namespace

BOOL SetMenuInfo(HMENU menu, const MENUINFO* info) noexcept {
    if (!SizeAccepted(info))
        return FALSE;
    return WithMenu(menu, [&](SMenuRecord& record) {
        ApplyMenuInfoLocked(record, *info, 0);
        return TRUE;
    });
}

BOOL GetMenuInfo(HMENU menu, MENUINFO* info) noexcept {
    if (!SizeAccepted(info))
        return FALSE;
    return WithMenu(menu, [&](SMenuRecord& record) {
        // Answers from this menu's record alone. Fields whose bit is not set in fMask are left as
        // the caller had them.
        if (info->fMask & MIM_STYLE)
            info->dwStyle = record.style;
        if (info->fMask & MIM_MAXHEIGHT)
            info->cyMax = record.maxHeight;
        if (info->fMask & MIM_BACKGROUND)
            info->hbrBack = record.background;
        if (info->fMask & MIM_HELPID)
            info->dwContextHelpID = record.helpId;
        if (info->fMask & MIM_MENUDATA)
            info->dwMenuData = record.data;
        return TRUE;
    });
}

namespace {

// Points to a record on the stack of RunWhileMenuOpen, so it is valid only while that call runs.
// Being per thread, it needs no lock.
thread_local const Impl::SOpenMenu* t_openMenu = nullptr;

// RunWhileRequestOpen, with the menu known as this thread's open one meanwhile.
bool RunWhileMenuOpen(const CMenuView& view, HWND owner, POINT screen) {
    const Impl::SOpenMenu open{&view, owner, screen};
    // The previous value is put back afterwards, so when a menu opened inside another closes, the
    // outer one is known as open again.
    const Impl::SOpenMenu* const outer = std::exchange(t_openMenu, &open);
    const bool ownerStays = RunWhileRequestOpen(owner);
    t_openMenu = outer;
    return ownerStays;
}

} // namespace

namespace Impl {

const SOpenMenu* OpenMenuOfThisThread() noexcept {
    return t_openMenu;
}

} // namespace Impl

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*rect*/) noexcept {
    // The flags are compared as a whole, not bit by bit: adding an alignment or return-command bit
    // to either value is refused.
    if (flags != TPM_LEFTBUTTON && flags != TPM_RIGHTBUTTON) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    CMenuView view;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        if (!FindMenuLocked(menu) || !FindOwnWindowLocked(owner))
            return FALSE;
        // The view is a full copy of texts and states, so the agent can read it after the mutex is
        // released, whatever happens to the records.
        view = CMenuView(ViewOfMenuLocked(menu, 0));
    }
    if (!RunWhileMenuOpen(view, owner, POINT{x, y}))
        return TRUE; // the owner went while the menu was open: closed with nothing chosen
    const std::vector<int> path = CurrentUserAgent().ChooseMenuItem(view, POINT{x, y}, owner);
    SChoice choice;
    {
        // The mutex is held only to resolve the path and is free again before PostMessageW, which
        // locks it itself.
        std::lock_guard lock(Desktop().mutex);
        choice = ResolveChoiceLocked(menu, path);
    }
    // A message of 0 means that nothing was chosen. That still counts as success, so the caller
    // gets TRUE either way.
    if (choice.message)
        PostMessageW(owner, choice.message, choice.wParam, choice.lParam);
    return TRUE;
}

} // namespace Tovik::Platform::Win
