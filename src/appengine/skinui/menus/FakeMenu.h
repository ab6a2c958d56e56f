#pragma once

#include "core/CharString.h"
#include "core/EventProvider.h"
#include "gui/menus/Menu.h"

#include <vector>

namespace Tovik::AppEngine {

// A menu with no system menu behind it: it records the items added to it, in order, and replays
// them into a real menu on demand. The directory menu builder keeps the items a skin declares
// inside a file menu in one, and replays them each time it refills the real menu.
//
// Ownership: owned sub-menus and actions are deleted by RemoveAllItems and the destructor; the
// real menus it replayed into are borrowed (ForgetReplay before they lose the items). Its item
// event is never notified by the fake menu itself. GUI thread of the skin.
class CFakeMenu : public virtual GUI::IMenu {
public:
    CFakeMenu() = default;
    ~CFakeMenu() override;
    CFakeMenu(const CFakeMenu&) = delete;
    CFakeMenu& operator=(const CFakeMenu&) = delete;

    const char* GetTitle() override { return nullptr; }
    int AddTextItem(const char* caption, const char* keyText) override;
    int AddItem(DataModel::Objects::IConstAction* action, bool owned, const char* key) override;
    int AddSeparator() override;
    int AddSubMenu(IMenu* subMenu, bool owned) override;
    void RemoveAllItems(bool recursive) override;
    void DisconnectItems(bool recursive) override;
    int GetItemCount() override { return static_cast<int>(m_items.size()); }
    Platform::Win::BOOL SetItemChecked(int position, bool checked) override;
    Platform::Win::BOOL SetItemEnabled(int position, bool enabled) override;
    Core::IEventProvider& GetItemCommandEvent() override { return m_itemCommandEvent; }
    Platform::Win::HMENU GetHandle() override { return nullptr; }

    // Adds every recorded item to the real menu (sub-menus and actions not owned), with its
    // check mark and enabled state; null only forgets earlier replays.
    void ReplayInto(IMenu* realMenu);
    // The real menu dropped the replayed items: later check marks stay here.
    void ForgetReplay() { ReplayInto(nullptr); }

private:
    enum EKind { kSubMenu = 0, kSeparator = 1, kItem = 2 };
    struct CItem {
        int kind = kItem;
        bool checked = false;
        bool enabled = true;
        IMenu* subMenu = nullptr;
        DataModel::Objects::IConstAction* action = nullptr;
        bool owned = false;
        Core::CCharString caption;
        Core::CCharString shortcutKey;
        IMenu* realMenu = nullptr;
        int realPosition = -1;
    };
    using RealSetter = Platform::Win::BOOL (IMenu::*)(int, bool);
    int Record(CItem item);
    // Records the check mark or enabled state and passes it on to the replayed item.
    Platform::Win::BOOL SetItemState(int position, bool CItem::*state, bool value,
                                     RealSetter setter);
    void DeleteItems(bool recursive);

    Core::CEventProvider m_itemCommandEvent;
    std::vector<CItem> m_items;
};

} // namespace Tovik::AppEngine
