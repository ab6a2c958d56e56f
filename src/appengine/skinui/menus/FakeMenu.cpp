/*
 * Records menu items in a list and adds them to a real menu whenever asked. The position a caller
 * gets is the place in this list; a replay also stores each item's real menu and position, through
 * which later check marks and enabled states are passed on. Once the real menu is emptied,
 * ForgetReplay has to cut these links.
 */
#include "appengine/skinui/menus/FakeMenu.h"

#include "datamodel/info/Action.h"

#include <utility>

namespace Tovik::AppEngine {

// The recursive form empties borrowed sub-menus too, so they must still exist at this point.
CFakeMenu::~CFakeMenu() {
    DeleteItems(true);
}

// Items are only appended or removed all together, so a returned position holds until the list is
// emptied.
int CFakeMenu::Record(CItem item) {
    m_items.push_back(std::move(item));
    return static_cast<int>(m_items.size()) - 1;
}

int CFakeMenu::AddTextItem(const char* caption, const char* keyText) {
    CItem item;
    item.caption = caption;
    item.shortcutKey = keyText;
    return Record(std::move(item));
}

int CFakeMenu::AddItem(DataModel::Objects::IConstAction* action, bool owned, const char* key) {
    // Nothing is recorded on null, and -1 tells the caller so.
    if (!action)
        return -1;
    CItem item;
    item.action = action;
    item.owned = owned;
    item.shortcutKey = key;
    return Record(std::move(item));
}

int CFakeMenu::AddSeparator() {
    CItem item;
    item.kind = kSeparator;
    return Record(std::move(item));
}

int CFakeMenu::AddSubMenu(IMenu* subMenu, bool owned) {
    if (!subMenu)
        return -1;
    CItem item;
    item.kind = kSubMenu;
    item.subMenu = subMenu;
    item.owned = owned;
    return Record(std::move(item));
}

void CFakeMenu::DeleteItems(bool recursive) {
    // Taken first: a sub-menu that reaches this menu again finds it empty.
    std::vector<CItem> items = std::exchange(m_items, {});
    for (CItem& item : items) {
        if (recursive && item.subMenu)
            item.subMenu->RemoveAllItems(true);
        if (item.owned) {
            // An item holds a sub-menu, an action or neither; deleting the null one does nothing.
            delete item.subMenu;
            delete item.action;
        }
    }
}

void CFakeMenu::RemoveAllItems(bool recursive) {
    DeleteItems(recursive);
}

void CFakeMenu::DisconnectItems(bool recursive) {
    // The fake menu has no connections of its own to cut, so without recursion there is nothing to
    // do.
    if (!recursive)
        return;
    for (CItem& item : m_items) {
        if (item.subMenu)
            item.subMenu->DisconnectItems(true);
    }
}

// The field and the setter must belong together, as the two callers below pair them. The result
// tells only whether the position exists, not what the real menu answered.
Platform::Win::BOOL CFakeMenu::SetItemState(int position, bool CItem::*state, bool value,
                                            RealSetter setter) {
    if (position < 0 || position >= GetItemCount())
        return 0;
    CItem& item = m_items[static_cast<std::size_t>(position)];
    item.*state = value;
    // The positions can differ: item 0 here may be item 12 of a real menu that lists 12 files
    // first.
    if (item.realMenu)
        (item.realMenu->*setter)(item.realPosition, value);
    return 1;
}

Platform::Win::BOOL CFakeMenu::SetItemChecked(int position, bool checked) {
    return SetItemState(position, &CItem::checked, checked, &IMenu::SetItemChecked);
}

Platform::Win::BOOL CFakeMenu::SetItemEnabled(int position, bool enabled) {
    return SetItemState(position, &CItem::enabled, enabled, &IMenu::SetItemEnabled);
}

void CFakeMenu::ReplayInto(IMenu* realMenu) {
    for (CItem& item : m_items) {
        int position = -1;
        if (realMenu) {
            switch (item.kind) {
            case kSubMenu:
                // Passed as not owned: the recorded item is used again at the next replay and must
                // survive the emptying of the real menu.
                position = realMenu->AddSubMenu(item.subMenu, false);
                break;
            case kSeparator:
                position = realMenu->AddSeparator();
                break;
            default:
                position = item.action ? realMenu->AddItem(item.action, false, item.shortcutKey)
                                       : realMenu->AddTextItem(item.caption, item.shortcutKey);
                break;
            }
        }
        if (position >= 0) {
            // Only states that differ from the defaults of a recorded item, unchecked and enabled,
            // are sent.
            if (item.checked)
                realMenu->SetItemChecked(position, true);
            if (!item.enabled)
                realMenu->SetItemEnabled(position, false);
        }
        // An item the real menu refused stays recorded but unlinked, so its state changes are kept
        // here until the next replay.
        item.realMenu = position >= 0 ? realMenu : nullptr;
        item.realPosition = position;
    }
}

} // namespace Tovik::AppEngine
