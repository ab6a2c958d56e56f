/*
 * Builds menus on system menu handles and runs what the user chooses. Added items other than
 * separators carry a CItemData record as their item data, which ties the item to its action or
 * sub-menu. A choice comes as WM_MENUCOMMAND: HandleMenuCommand finds the record, executes the
 * action and notifies the owning menu, whose event passes on to the menus above it. A shared set
 * of live records tells these items from those of other code. The handle must be set before items
 * are added.
 */
#include "gui/menus/Menu.h"

#include "core/RunScope.h"
#include "datamodel/info/Action.h"
#include "gui/WidgetInterfaces.h"
#include "gui/windows/DpiConversion.h"
#include "win/Menus.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <mutex>
#include <set>
#include <string>

namespace Tovik::GUI {

namespace Win = Platform::Win;
using DataModel::Objects::IConstAction;

namespace {

constexpr std::uint32_t kItemMarker = 0x49746D44;

// Windows takes a single ampersand as the mark of an access key and a double one as a literal, so
// "R&D" is passed as "R&&D". A null text gives an empty string.
std::string DoubleAmpersands(const char* text) {
    std::string result;
    for (const char* c = text; c && *c; ++c) {
        result += *c;
        if (*c == '&')
            result += '&';
    }
    return result;
}

Win::MENUITEMINFOA MakeItemInfo(Win::UINT mask) {
    Win::MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

} // namespace

// One item's record, held as the item's data: what choosing the item runs and what the item
// listens to.
class CMenuBase::CItemData {
public:
    // The record listens to the action's enabled state, and the owner's command to choices made in
    // the sub-menu. It enters the live set last, so lookups find only finished records.
    CItemData(CMenuBase* owner, int position, IConstAction* action, bool actionOwned,
              IMenu* subMenu, bool subMenuOwned)
        : m_action(action, actionOwned)
        , m_subMenu(subMenu, subMenuOwned)
        , m_position(position)
        , m_owner(owner) {
        if (action)
            action->GetEnabledChangedEvent().AppendListener(&m_listener);
        if (subMenu)
            subMenu->GetItemCommandEvent().AppendListener(&owner->m_memberCommand);
        m_connected = true;
        std::lock_guard lock(LiveMutex());
        LiveRecords().insert(this);
    }
    ~CItemData() {
        {
            // Leaves the live set first, so that no lookup can return a record that is being
            // destroyed.
            std::lock_guard lock(LiveMutex());
            LiveRecords().erase(this);
        }
        Disconnect();
    }
    CItemData(const CItemData&) = delete;
    CItemData& operator=(const CItemData&) = delete;

    // Does its work once: after DisconnectItems a borrowed action may already be gone, and the
    // later call from the destructor must not touch it.
    void Disconnect() {
        if (!m_connected)
            return;
        if (IConstAction* action = m_action.Get())
            action->GetEnabledChangedEvent().RemoveListener(&m_listener);
        if (IMenu* subMenu = m_subMenu.Get())
            subMenu->GetItemCommandEvent().RemoveListener(&m_owner->m_memberCommand);
        m_connected = false;
    }

    // The record behind an item's data when it is one these menus made for that menu.
    static CItemData* FromItemData(std::uintptr_t data, Win::HMENU menu) {
        auto* record = reinterpret_cast<CItemData*>(data);
        std::lock_guard lock(LiveMutex());
        // Data of foreign items may point anywhere, so the pointer is looked up in the set before
        // it is followed.
        if (!record || LiveRecords().count(record) == 0)
            return nullptr;
        // A live record must also belong to this very menu, so its data is refused when it turns
        // up under another handle.
        if (record->m_marker != kItemMarker || record->m_owner->m_menu != menu)
            return nullptr;
        return record;
    }

    IConstAction* GetAction() const { return m_action.Get(); }
    void DropAction() {
        Disconnect();
        m_action.Set(nullptr, false);
    }
    IMenu* GetSubMenu() const { return m_subMenu.Get(); }
    CMenuBase* GetOwner() const { return m_owner; }

private:
    static std::mutex& LiveMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<const CItemData*>& LiveRecords() {
        static std::set<const CItemData*> records;
        return records;
    }
    void FollowEnabled() {
        if (IConstAction* action = m_action.Get())
            m_owner->SetItemEnabled(m_position, action->IsEnabled());
    }

    std::uint32_t m_marker = kItemMarker;
    Core::TOwnership<IConstAction> m_action;
    Core::TOwnership<IMenu> m_subMenu;
    Core::TCommand<CItemData> m_listener{this, &CItemData::FollowEnabled};
    // Stays right because items are appended at the end and removed only all together.
    int m_position;
    CMenuBase* m_owner;
    bool m_connected = false;
};

CMenuBase::CMenuBase(const char* title)
    : m_title(title ? title : "") {}

CMenuBase::~CMenuBase() {
    // The records are reached through the items, so they go while the handle still exists.
    // Removing the items also detaches the sub-menus, whose handles belong to their own menus and
    // which DestroyMenu would otherwise destroy too.
    DestroyItems();
    if (m_menu)
        Win::DestroyMenu(m_menu);
    m_menu = nullptr;
}

void CMenuBase::SetMenuHandle(Win::HMENU menu) {
    m_menu = menu;
    Win::MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = Win::MIM_STYLE;
    // Makes Windows send WM_MENUCOMMAND with the position and the menu handle in place of
    // WM_COMMAND with an id.
    info.dwStyle = Win::MNS_NOTIFYBYPOS;
    Win::SetMenuInfo(m_menu, &info);
}

int CMenuBase::InsertItem(Win::MENUITEMINFOA& info, const char* text) {
    const int position = GetItemCount();
    std::string buffer = text ? text : "";
    if (text)
        info.dwTypeData = buffer.data();
    Win::InsertMenuItemA(m_menu, static_cast<Win::UINT>(position), 1, &info);
    return position;
}

// "Save" with key "S" as the first item gives the text "Save", a tab and "Ctrl+S", and the id 1.
// Without an action, choosing it still notifies the menu's event.
int CMenuBase::AddTextItem(const char* caption, const char* keyText) {
    const int position = GetItemCount();
    std::string text = DoubleAmpersands(caption);
    if (keyText && *keyText)
        text += std::string("\tCtrl+") + keyText;
    Win::MENUITEMINFOA info =
        MakeItemInfo(Win::MIIM_FTYPE | Win::MIIM_STRING | Win::MIIM_DATA | Win::MIIM_ID);
    info.fType = Win::MFT_STRING;
    info.wID = static_cast<Win::UINT>(position + 1);
    info.dwItemData = reinterpret_cast<std::uintptr_t>(
        new CItemData(this, position, nullptr, false, nullptr, false));
    return InsertItem(info, caption || keyText ? text.c_str() : nullptr);
}

int CMenuBase::AddItem(IConstAction* action, bool owned, const char*) {
    if (!action)
        return -1;
    const int position = GetItemCount();
    const std::string text = DoubleAmpersands(action->GetInfo().GetName());
    Win::MENUITEMINFOA info = MakeItemInfo(Win::MIIM_FTYPE | Win::MIIM_BITMAP | Win::MIIM_STRING |
                                           Win::MIIM_DATA | Win::MIIM_ID);
    info.fType = Win::MFT_STRING;
    info.wID = static_cast<Win::UINT>(position + 1);
    info.dwItemData = reinterpret_cast<std::uintptr_t>(
        new CItemData(this, position, action, owned, nullptr, false));
    InsertItem(info, text.c_str());
    // The item must be in the menu first, because its state is set by position.
    SetItemEnabled(position, action->IsEnabled());
    return position;
}

int CMenuBase::AddSeparator() {
    // The data stays zero, so GetItemData finds no record here and the loops below have nothing to
    // delete or disconnect for it.
    Win::MENUITEMINFOA info = MakeItemInfo(Win::MIIM_FTYPE | Win::MIIM_DATA);
    info.fType = Win::MFT_SEPARATOR;
    return InsertItem(info, nullptr);
}

int CMenuBase::AddSubMenu(IMenu* subMenu, bool owned) {
    if (!subMenu)
        return -1;
    const int position = GetItemCount();
    const std::string text = DoubleAmpersands(subMenu->GetTitle());
    Win::MENUITEMINFOA info = MakeItemInfo(Win::MIIM_FTYPE | Win::MIIM_BITMAP | Win::MIIM_STRING |
                                           Win::MIIM_DATA | Win::MIIM_SUBMENU | Win::MIIM_ID);
    info.fType = Win::MFT_STRING;
    info.hSubMenu = subMenu->GetHandle();
    info.wID = static_cast<Win::UINT>(position + 1);
    info.dwItemData = reinterpret_cast<std::uintptr_t>(
        new CItemData(this, position, nullptr, false, subMenu, owned));
    return InsertItem(info, text.c_str());
}

CMenuBase::CItemData* CMenuBase::GetItemData(int position) {
    Win::MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = Win::MIIM_DATA;
    if (!Win::GetMenuItemInfoW(m_menu, static_cast<Win::UINT>(position), 1, &info))
        return nullptr;
    return CItemData::FromItemData(info.dwItemData, m_menu);
}

void CMenuBase::RemoveAllItems(bool recursive) {
    if (!m_menu)
        return;
    // Runs from the end, as removing an item shifts those after it: taking 0 of three first would
    // turn 1 and 2 into 0 and 1.
    for (int position = GetItemCount() - 1; position >= 0; --position) {
        if (CItemData* record = GetItemData(position)) {
            // The sub-menu is emptied before the record goes, since an owned sub-menu is deleted
            // along with its record.
            if (recursive && record->GetSubMenu())
                record->GetSubMenu()->RemoveAllItems(true);
            delete record;
        }
        Win::RemoveMenu(m_menu, static_cast<Win::UINT>(position), Win::MF_BYPOSITION);
    }
}

void CMenuBase::DisconnectItems(bool recursive) {
    if (!m_menu)
        return;
    for (int position = GetItemCount() - 1; position >= 0; --position) {
        if (CItemData* record = GetItemData(position)) {
            if (recursive && record->GetSubMenu())
                record->GetSubMenu()->DisconnectItems(true);
            record->Disconnect();
        }
    }
}

void CMenuBase::DropItemAction(int position) {
    if (CItemData* record = GetItemData(position)) {
        record->DropAction();
        SetItemEnabled(position, false);
    }
}

void CMenuBase::DestroyItems() {
    if (!m_menu)
        return;
    for (int position = GetItemCount() - 1; position >= 0; --position) {
        delete GetItemData(position);
        Win::RemoveMenu(m_menu, static_cast<Win::UINT>(position), Win::MF_BYPOSITION);
    }
}

int CMenuBase::GetItemCount() {
    return m_menu ? Win::GetMenuItemCount(m_menu) : 0;
}

Win::BOOL CMenuBase::SetItemState(int position, Win::UINT flags, bool set) {
    Win::MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = Win::MIIM_STATE;
    if (!Win::GetMenuItemInfoW(m_menu, static_cast<Win::UINT>(position), 1, &info))
        return 0;
    // Only the given bits change in the state just read, so disabling a checked item keeps its
    // check mark.
    info.fState = set ? (info.fState | flags) : (info.fState & ~flags);
    return Win::SetMenuItemInfoW(m_menu, static_cast<Win::UINT>(position), 1, &info);
}

Win::BOOL CMenuBase::SetItemChecked(int position, bool checked) {
    return SetItemState(position, Win::MFS_CHECKED, checked);
}

Win::BOOL CMenuBase::SetItemEnabled(int position, bool enabled) {
    return SetItemState(position, Win::MFS_DISABLED | Win::MFS_GRAYED, !enabled);
}

int CMenuBase::HandleMenuCommand(const Win::MSG& message) {
    if (message.message != Win::WM_MENUCOMMAND)
        return -1;
    // wParam holds the position and lParam the menu the item is in, which may be a sub-menu of the
    // one that was opened.
    const int position = static_cast<int>(message.wParam);
    auto menu = reinterpret_cast<Win::HMENU>(message.lParam);
    Win::MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = Win::MIIM_DATA;
    if (!Win::GetMenuItemInfoW(menu, static_cast<Win::UINT>(position), 1, &info))
        return -1;
    CItemData* record = CItemData::FromItemData(info.dwItemData, menu);
    if (!record)
        return -1;
    // The item's action may tear down what owns the menu: the menu is touched after it.
    const Core::CRunScope scope;
    // Fetched before the action runs, because the action may delete the record, for example by
    // emptying the menu.
    CMenuBase* owner = record->GetOwner();
    if (IConstAction* action = record->GetAction())
        action->Execute();
    // Comes after the action, so listeners see its outcome; parent menus are notified from here
    // through their member commands.
    owner->m_itemCommandEvent.Notify();
    return position;
}

CMenu::CMenu(const char* title)
    : CMenuBase(title) {
    SetMenuHandle(Win::CreateMenu());
}

CPopupMenu::CPopupMenu()
    : CMenuBase(nullptr) {
    SetMenuHandle(Win::CreatePopupMenu());
}

int CPopupMenu::TrackAt(Win::HWND owner, const Core::C2DPoint& screenPosition) {
    const Core::C2DPoint position = GetActualWindowPosition(screenPosition);
    Win::TrackPopupMenu(GetHandle(), Win::TPM_RIGHTBUTTON, position.x, position.y, 0, owner,
                        nullptr);
    // TrackPopupMenu returns once the menu has closed, and a choice then waits in the queue.
    // Taking it out here runs the item before the caller goes on.
    Win::MSG message{};
    if (!Win::PeekMessageW(&message, owner, Win::WM_MENUCOMMAND, Win::WM_MENUCOMMAND,
                           Win::PM_REMOVE))
        return -1;
    // The filter also lets through messages for child windows of the owner. Those, and choices
    // HandleMenuCommand does not recognise, go to their window's own procedure, and the result is
    // -1.
    if (message.hwnd == owner) {
        const int chosen = HandleMenuCommand(message);
        if (chosen >= 0)
            return chosen;
    }
    Win::DispatchMessageW(&message);
    return -1;
}

int CPopupMenu::Show(IObject& owner, const Core::C2DPoint& screenPosition) {
    Win::HWND handle = nullptr;
    if (auto* widget = dynamic_cast<IWidget*>(&owner))
        handle = widget->GetHandle();
    else if (auto* window = dynamic_cast<IWindow*>(&owner))
        handle = window->GetHandle();
    return TrackAt(handle, screenPosition);
}

} // namespace Tovik::GUI
