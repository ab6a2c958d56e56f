#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

namespace Tovik::DataModel::Objects {
class IConstAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::GUI {

class IObject;

// A menu that the editor, the skin and the dialogs fill with items. Positions are 0-based and
// items are always appended; text, action and sub-menu items get the command id position + 1.
class IMenu {
public:
    virtual const char* GetTitle() = 0;
    // keyText only shows a shortcut ("\tCtrl+" keyText); no accelerator is registered.
    virtual int AddTextItem(const char* caption, const char* keyText) = 0;
    // Choosing the item executes the action; the item follows the action's enabled state.
    virtual int AddItem(DataModel::Objects::IConstAction* action, bool owned, const char* key) = 0;
    virtual int AddSeparator() = 0;
    virtual int AddSubMenu(IMenu* subMenu, bool owned) = 0;
    virtual void RemoveAllItems(bool recursive) = 0;
    // Stops listening to actions and sub-menus (before they go); items stay.
    virtual void DisconnectItems(bool recursive) = 0;
    virtual int GetItemCount() = 0;
    virtual Platform::Win::BOOL SetItemChecked(int position, bool checked) = 0;
    virtual Platform::Win::BOOL SetItemEnabled(int position, bool enabled) = 0;
    // Notified after an item of this menu or of one of its sub-menus was chosen.
    virtual Core::IEventProvider& GetItemCommandEvent() = 0;
    virtual Platform::Win::HMENU GetHandle() = 0;
    virtual ~IMenu() = default;
};

// A menu over a system menu handle. It owns the handle and one record per item (held as the
// item's data); an item owns its action or sub-menu only when added as owned. Borrowed actions
// and sub-menus must outlive the menu or be disconnected first (DisconnectItems). Chosen items
// arrive as WM_MENUCOMMAND, handled by HandleMenuCommand. GUI thread only.
class CMenuBase : public virtual IMenu {
public:
    ~CMenuBase() override;
    CMenuBase(const CMenuBase&) = delete;
    CMenuBase& operator=(const CMenuBase&) = delete;

    const char* GetTitle() override { return m_title; }
    int AddTextItem(const char* caption, const char* keyText) override;
    int AddItem(DataModel::Objects::IConstAction* action, bool owned, const char* key) override;
    int AddSeparator() override;
    int AddSubMenu(IMenu* subMenu, bool owned) override;
    void RemoveAllItems(bool recursive) override;
    void DisconnectItems(bool recursive) override;
    int GetItemCount() override;
    Platform::Win::BOOL SetItemChecked(int position, bool checked) override;
    Platform::Win::BOOL SetItemEnabled(int position, bool enabled) override;
    Core::IEventProvider& GetItemCommandEvent() override { return m_itemCommandEvent; }
    Platform::Win::HMENU GetHandle() override { return m_menu; }
    // Forgets the action of the item at the position (deleting it when the item owned it) and
    // disables the item, which stays in place: for an action that goes while its menu stays.
    void DropItemAction(int position);

    // Runs the chosen item of a WM_MENUCOMMAND: its action, then the item-command events from
    // its menu up. The position, or -1 when the message is not one, or its item is not one of
    // the items these menus made (item data of other code is never read).
    static int HandleMenuCommand(const Platform::Win::MSG& message);

    class CItemData;

protected:
    explicit CMenuBase(const char* title);
    // Called by the derived class once it made the handle: chosen items report their position.
    void SetMenuHandle(Platform::Win::HMENU menu);

private:
    void NotifyItemCommand() { m_itemCommandEvent.Notify(); }
    int InsertItem(Platform::Win::MENUITEMINFOA& info, const char* text);
    CItemData* GetItemData(int position);
    Platform::Win::BOOL SetItemState(int position, Platform::Win::UINT flags, bool set);
    void DestroyItems();

    Core::CEventProvider m_itemCommandEvent;
    Platform::Win::HMENU m_menu = nullptr;
    Core::CCharString m_title;
    Core::TCommand<CMenuBase> m_memberCommand{this, &CMenuBase::NotifyItemCommand};
};

// A menu bar or sub-menu.
class CMenu : public CMenuBase {
public:
    explicit CMenu(const char* title);
};

// A context menu shown at a screen position.
class CPopupMenu : public CMenuBase {
public:
    CPopupMenu();

    // Shows the menu at a logical screen position and runs the chosen item; its position in its
    // own menu, or -1 when the menu was dismissed.
    virtual int TrackAt(Platform::Win::HWND owner, const Core::C2DPoint& screenPosition);
    // The same with the window of a widget or window object.
    virtual int Show(IObject& owner, const Core::C2DPoint& screenPosition);
};

} // namespace Tovik::GUI
