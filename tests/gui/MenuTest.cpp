/*
 * Drives popup menus through a scripted agent in place of a user: a test queues a choice or a
 * dismissal, calls TrackAt, and checks the returned index, the commands run or the items the agent
 * was shown. The answer is queued before TrackAt so that it is there when the menu opens. The
 * fixture owns the window the menus are tracked on and counts the WM_MENUCOMMAND messages that
 * reach its handler, which tells items a menu handles itself from items it leaves to the rest of
 * the program. The last test also passes hand-built messages straight to HandleMenuCommand.
 */
#include "GuiTestSupport.h"

#include "core/Command.h"
#include "datamodel/info/Action.h"
#include "gui/menus/Menu.h"
#include "win/Menus.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik::GUI;
using Tovik::DataModel::Objects::CAction;
namespace Win = Tovik::Platform::Win;

namespace {

struct CCallCounter {
    void Count() { ++count; }
    int count = 0;
};

// An action named name that counts its executions.
struct CCountingAction {
    explicit CCountingAction(const char* name) { action.GetActionInfo().SetName(name); }
    // Declared before action and so destroyed after it, because the command inside action holds
    // this counter's address.
    CCallCounter executions;
    CAction action{new Tovik::Core::TCommand<CCallCounter>(&executions, &CCallCounter::Count),
                   true};
};

class Menus : public GuiTest::CFixture {
protected:
    Menus() {
        owner = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 100);
        GuiTest::CurrentHandler() = [this](Win::HWND, Win::UINT message, Win::WPARAM, Win::LPARAM,
                                           Win::LRESULT&) {
            // Counts the message without claiming it: the result stays untouched and false is
            // returned.
            if (message == Win::WM_MENUCOMMAND)
                ++dispatched;
            return false;
        };
    }
    ~Menus() override { Win::DestroyWindow(owner); }

    // What the user saw of the last menu shown.
    std::vector<Win::SMenuItemView> LastShown() {
        const std::vector<Win::SAgentRequest> requests = driver.Agent().TakeRequests();
        // Calling back() on an empty vector is undefined, so without a request the list is empty
        // and a size assertion in the test fails instead.
        return requests.empty() ? std::vector<Win::SMenuItemView>{} : requests.back().menu.Items();
    }

    Win::HWND owner = nullptr;
    int dispatched = 0;
};

} // namespace

TEST_F(Menus, ItemsReachTheSystemWithDoubledAmpersandsAndShortcutText) {
    CPopupMenu menu;
    EXPECT_EQ(menu.AddTextItem("Save & Close", nullptr), 0);
    // A separator takes an index like any other item, so "Copy" lands at 2.
    EXPECT_EQ(menu.AddSeparator(), 1);
    EXPECT_EQ(menu.AddTextItem("Copy", "C"), 2);
    EXPECT_EQ(menu.AddTextItem("R&&D", ""), 3);
    EXPECT_EQ(menu.GetItemCount(), 4);
    driver.Agent().QueueMenuDismiss();
    EXPECT_EQ(menu.TrackAt(owner, {10, 10}), -1);
    const std::vector<Win::SMenuItemView> items = LastShown();
    ASSERT_EQ(items.size(), 4u);
    // A single ampersand in a Windows menu marks the mnemonic letter, so the text handed over
    // carries two and the label reads as one again.
    EXPECT_EQ(items[0].text, "Save && Close");
    EXPECT_EQ(items[0].label, "Save & Close");
    EXPECT_EQ(items[0].id, 1u);
    EXPECT_TRUE(items[1].separator);
    // The shortcut "C" becomes a tab followed by "Ctrl+C"; the null and empty shortcuts of the
    // other items add no tab.
    EXPECT_EQ(items[2].text, "Copy\tCtrl+C");
    // Doubling does not look at what is already doubled: two ampersands go in and four come out.
    EXPECT_EQ(items[3].text, "R&&&&D");
}

TEST_F(Menus, ADisabledActionItemIsGrayedAndFollowsItsAction) {
    CCountingAction save("Save");
    save.action.SetEnabled(false);
    CPopupMenu menu;
    EXPECT_EQ(menu.AddItem(&save.action, false, nullptr), 0);
    driver.Agent().QueueMenuDismiss();
    menu.TrackAt(owner, {10, 10});
    ASSERT_EQ(LastShown().size(), 1u);
    // The item already exists at this point, so the change has to reach it through its link to the
    // action.
    save.action.SetEnabled(true);
    driver.Agent().QueueMenuLabel("Save");
    EXPECT_EQ(menu.TrackAt(owner, {10, 10}), 0);
    EXPECT_TRUE(LastShown()[0].enabled);
    EXPECT_EQ(save.executions.count, 1);

    // Disconnected items stop following.
    menu.DisconnectItems(true);
    save.action.SetEnabled(false);
    driver.Agent().QueueMenuDismiss();
    menu.TrackAt(owner, {10, 10});
    EXPECT_TRUE(LastShown()[0].enabled);

    // With the link gone, the item's state is set directly by index, and both changes must show
    // the next time the menu opens.
    EXPECT_TRUE(menu.SetItemChecked(0, true));
    EXPECT_TRUE(menu.SetItemEnabled(0, false));
    driver.Agent().QueueMenuDismiss();
    menu.TrackAt(owner, {10, 10});
    const std::vector<Win::SMenuItemView> items = LastShown();
    EXPECT_TRUE(items[0].checked);
    EXPECT_FALSE(items[0].enabled);
}

TEST_F(Menus, AChoiceInASubMenuRunsItsActionAndNotifiesUpTheTree) {
    CCountingAction undo("Undo");
    CCountingAction redo("Redo");
    CPopupMenu popup;
    // Allocated with new and never deleted here, since AddSubMenu below passes ownership to popup
    // with its second argument.
    auto* edit = new CMenu("&Edit");
    edit->AddItem(&undo.action, false, nullptr);
    edit->AddItem(&redo.action, false, nullptr);
    CCallCounter subEvents;
    CCallCounter popupEvents;
    Tovik::Core::TCommand<CCallCounter> subListener(&subEvents, &CCallCounter::Count);
    Tovik::Core::TCommand<CCallCounter> popupListener(&popupEvents, &CCallCounter::Count);
    edit->GetItemCommandEvent().AppendListener(&subListener);
    popup.GetItemCommandEvent().AppendListener(&popupListener);
    popup.AddTextItem("First", nullptr);
    EXPECT_EQ(popup.AddSubMenu(edit, true), 1);

    // The path reads from the outside in: index 1 of popup is the sub-menu, after "First", and
    // index 1 inside it is Redo.
    driver.Agent().QueueMenuPath({1, 1});
    EXPECT_EQ(popup.TrackAt(owner, {10, 10}), 1);
    EXPECT_EQ(redo.executions.count, 1);
    EXPECT_EQ(undo.executions.count, 0);
    EXPECT_EQ(subEvents.count, 1);
    EXPECT_EQ(popupEvents.count, 1);
    EXPECT_EQ(LastShown()[1].text, "&&Edit");

    // A text item runs nothing but is reported.
    driver.Agent().QueueMenuPath({0});
    EXPECT_EQ(popup.TrackAt(owner, {10, 10}), 0);
    EXPECT_EQ(popupEvents.count, 2);
    EXPECT_EQ(subEvents.count, 1);
    // Both choices were handled by the menus themselves, so no WM_MENUCOMMAND got as far as the
    // window's handler.
    EXPECT_EQ(dispatched, 0);

    // Removing the items deletes the owned sub-menu without clearing it first.
    popup.RemoveAllItems(false);
    EXPECT_EQ(popup.GetItemCount(), 0);
    driver.Agent().QueueMenuDismiss();
    EXPECT_EQ(popup.TrackAt(owner, {10, 10}), -1);
    EXPECT_EQ(popupEvents.count, 2);
}

TEST_F(Menus, ForeignItemDataIsDispatchedAndNeverRead) {
    CPopupMenu menu;
    menu.AddTextItem("Ours", nullptr);
    // Another part of the program puts an item with its own data into the same menu.
    std::uint32_t foreign[4] = {0x49746D44, 0, 0, 0};
    Win::MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // Windows reads only the fields named in this mask; without MIIM_DATA the foreign pointer
    // would not be stored with the item.
    info.fMask = Win::MIIM_FTYPE | Win::MIIM_STRING | Win::MIIM_DATA | Win::MIIM_ID;
    info.fType = Win::MFT_STRING;
    info.wID = 99;
    info.dwItemData = reinterpret_cast<std::uintptr_t>(foreign);
    char text[] = "Theirs";
    info.dwTypeData = text;
    ASSERT_TRUE(Win::InsertMenuItemA(menu.GetHandle(), 1, 1, &info));

    driver.Agent().QueueMenuLabel("Theirs");
    // The user did choose an item, yet the result is the same -1 as for a dismissal; the choice
    // shows up as a message to the window instead.
    EXPECT_EQ(menu.TrackAt(owner, {10, 10}), -1);
    EXPECT_EQ(dispatched, 1);

    // A record of one menu found in another menu is not taken either.
    Win::MENUITEMINFOW ours{};
    ours.cbSize = sizeof ours;
    ours.fMask = Win::MIIM_DATA;
    ASSERT_TRUE(Win::GetMenuItemInfoW(menu.GetHandle(), 0, 1, &ours));
    CPopupMenu other;
    other.AddTextItem("Other", nullptr);
    // The rest of info is reused, so other gets a second "Theirs" whose data is the record that
    // menu keeps for "Ours".
    info.dwItemData = ours.dwItemData;
    ASSERT_TRUE(Win::InsertMenuItemA(other.GetHandle(), 1, 1, &info));
    // For WM_MENUCOMMAND, wParam is the item's position and lParam the menu's handle.
    const Win::MSG moved{
        owner, Win::WM_MENUCOMMAND, 1, reinterpret_cast<Win::LPARAM>(other.GetHandle()), 0, {}, 0};
    EXPECT_EQ(CMenuBase::HandleMenuCommand(moved), -1);
    Win::RemoveMenu(other.GetHandle(), 1, Win::MF_BYPOSITION);
    // The same record found in its own menu is accepted, which shows that the refusal above came
    // from the menu it was in.
    const Win::MSG own{
        owner, Win::WM_MENUCOMMAND, 0, reinterpret_cast<Win::LPARAM>(menu.GetHandle()), 0, {}, 0};
    EXPECT_EQ(CMenuBase::HandleMenuCommand(own), 0);
    const Win::MSG wrongMessage{
        owner, Win::WM_COMMAND, 0, reinterpret_cast<Win::LPARAM>(menu.GetHandle()), 0, {}, 0};
    EXPECT_EQ(CMenuBase::HandleMenuCommand(wrongMessage), -1);
    Win::RemoveMenu(menu.GetHandle(), 1, Win::MF_BYPOSITION);
}
