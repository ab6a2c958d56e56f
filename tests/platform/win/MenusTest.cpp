/*
 * Tests popup menus from stored item data to the message a choice posts. TrackPopupMenu hands the
 * menu to an agent that answers from a queue, so a choice or dismissal is queued before the call.
 * Steps registered on the `driver` run while the menu is open. The result arrives as a posted
 * command for the owner window, which the tests remove and count. The agent also records the
 * requests it was given, so a test can check what was shown.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Menus.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Tovik::Platform::Win;
using WinTest::MakeWindow;

namespace {

// Fixture with helpers for building menus. They use ASSERT_TRUE, which returns from the helper
// alone and not from the calling test.
class Menus : public CWindowSystemTest {
protected:
    // Appends an item: the current count, passed as a position, is one past the last. The sub-menu
    // flag is set just for a real sub-menu, so a plain item is not given a null one.
    static void AddItem(HMENU menu, const char* text, UINT id, std::uintptr_t data = 0,
                        HMENU subMenu = nullptr, UINT state = 0) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA | MIIM_ID | MIIM_STATE |
                     (subMenu ? MIIM_SUBMENU : 0);
        info.fType = MFT_STRING;
        info.dwTypeData = const_cast<char*>(text);
        info.wID = id;
        info.dwItemData = data;
        info.hSubMenu = subMenu;
        info.fState = state;
        ASSERT_TRUE(InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info));
    }
    // Appends a separator. It has a type and nothing else: no id, text or data is marked in the
    // mask.
    static void AddSeparator(HMENU menu) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        info.fType = MFT_SEPARATOR;
        ASSERT_TRUE(InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info));
    }
    // Makes choices arrive as WM_MENUCOMMAND, with the item's position and its menu, in place of
    // WM_COMMAND with an id. The mask limits the call to the style.
    static void NotifyByPosition(HMENU menu) {
        MENUINFO info{};
        info.cbSize = sizeof info;
        info.fMask = MIM_STYLE;
        info.dwStyle = MNS_NOTIFYBYPOS;
        ASSERT_TRUE(SetMenuInfo(menu, &info));
    }
    // The commands posted to the owner, removed.
    static std::vector<MSG> TakePosted(HWND owner) {
        // Takes the messages until none is left. The filter range runs from WM_COMMAND to
        // WM_MENUCOMMAND, so it catches both forms of a choice.
        std::vector<MSG> posted;
        MSG msg{};
        while (PeekMessageW(&msg, owner, WM_COMMAND, WM_MENUCOMMAND, PM_REMOVE))
            posted.push_back(msg);
        return posted;
    }
};

TEST_F(Menus, ItemsKeepTheirDataTextAndStateUntouched) {
    const HMENU menu = CreatePopupMenu();
    // Data that looks like a pointer, a handle or nothing is returned as it was stored.
    const std::uintptr_t data = 0xDEADBEEFCAFEF00Dull;
    AddItem(menu, "Copy\tCtrl+C", 7, data);
    AddSeparator(menu);
    EXPECT_EQ(GetMenuItemCount(menu), 2);

    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    // Filled with a visible character, so that the terminator found later must have been written
    // by the call.
    char16_t text[5] = {u'x', u'x', u'x', u'x', u'x'};
    info.dwTypeData = text;
    info.cch = 5;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
    EXPECT_EQ(info.dwItemData, data);
    EXPECT_EQ(info.wID, 7u);
    EXPECT_EQ(info.fType, MFT_STRING);
    EXPECT_EQ(std::u16string(text), u"Copy"); // cut to the buffer and terminated
    EXPECT_EQ(info.cch, 4u);
    info.dwTypeData = nullptr;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
    // "Copy", a tab and "Ctrl+C" make 4 + 1 + 6 = 11 characters, without the terminator.
    EXPECT_EQ(info.cch, 11u); // a null buffer reads the length

    // Checking and disabling by position, then by command.
    MENUITEMINFOW state{};
    state.cbSize = sizeof state;
    state.fMask = MIIM_STATE;
    state.fState = MFS_CHECKED | MFS_DISABLED;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 0, TRUE, &state));
    // Cleared first, so that the flags checked below must come from the menu. The item is now
    // found by its id 7, after being set by position.
    state.fState = 0;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &state));
    EXPECT_EQ(state.fState, MFS_CHECKED | MFS_DISABLED);
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
    // The state was set with MIIM_STATE alone, which must leave the stored data as it was.
    EXPECT_EQ(info.dwItemData, data);

    // With two items, position 2 is one past the end.
    EXPECT_FALSE(GetMenuItemInfoW(menu, 2, TRUE, &state));
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
    EXPECT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_TRUE(DestroyMenu(menu));
}

TEST_F(Menus, SizeFieldsAreCheckedAndMenuInfoIsKept) {
    const HMENU menu = CreateMenu();
    MENUINFO info{};
    // 40 bytes is the size of MENUINFO on a 64-bit build. It is written out as a number so that a
    // change in the structure's layout cannot go unnoticed.
    info.cbSize = 40;
    info.fMask = MIM_STYLE | MIM_MENUDATA;
    info.dwStyle = MNS_NOTIFYBYPOS;
    info.dwMenuData = 0x1234;
    EXPECT_TRUE(SetMenuInfo(menu, &info));
    MENUINFO read{};
    read.cbSize = 40;
    read.fMask = MIM_STYLE | MIM_MENUDATA;
    ASSERT_TRUE(GetMenuInfo(menu, &read));
    EXPECT_EQ(read.dwStyle, MNS_NOTIFYBYPOS);
    EXPECT_EQ(read.dwMenuData, 0x1234u);
    // Sizes next to the right one are refused as well as zero: the size must match exactly, not
    // just be large enough.
    for (DWORD size : {0u, 36u, 44u}) {
        info.cbSize = size;
        EXPECT_FALSE(SetMenuInfo(menu, &info)) << size;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    MENUITEMINFOA item{};
    // 80 is the 64-bit size of the item structure and 48 the 32-bit one. An empty mask is enough
    // for an insert, so the size alone decides here.
    item.cbSize = 80;
    EXPECT_TRUE(InsertMenuItemA(menu, 0, TRUE, &item));
    item.cbSize = 48;
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &item));
    DestroyMenu(menu);
}

TEST_F(Menus, DestroyingAMenuDestroysItsSubMenusButRemovingAnItemDoesNot) {
    const HMENU top = CreatePopupMenu();
    const HMENU kept = CreatePopupMenu();
    const HMENU owned = CreatePopupMenu();
    AddItem(top, "Kept", 1, 0, kept);
    AddItem(top, "Owned", 2, 0, owned);
    // Takes the item away but leaves its sub-menu alive and on its own. It is then the test's to
    // destroy.
    EXPECT_TRUE(RemoveMenu(top, 0, MF_BYPOSITION));
    // An empty but living menu answers 0, while a dead handle answers -1, as `owned` does further
    // down.
    EXPECT_EQ(GetMenuItemCount(kept), 0); // still alive

    // A menu under itself is refused, directly or through a sub-menu.
    MENUITEMINFOA cycle{};
    cycle.cbSize = sizeof cycle;
    cycle.fMask = MIIM_SUBMENU;
    cycle.hSubMenu = top;
    // `owned` hangs below `top`, so putting `top` into it would close a loop. The insert below
    // tries the direct case.
    EXPECT_FALSE(InsertMenuItemA(owned, 0, TRUE, &cycle));
    EXPECT_FALSE(InsertMenuItemA(top, 0, TRUE, &cycle));

    EXPECT_TRUE(DestroyMenu(top));
    EXPECT_EQ(GetMenuItemCount(owned), -1);
    EXPECT_FALSE(DestroyMenu(owned)); // stale: fails harmlessly
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_TRUE(DestroyMenu(kept));
}

TEST_F(Menus, AChoiceInASubMenuPostsItsPositionAndMenu) {
    const HWND owner = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HMENU top = CreatePopupMenu();
    const HMENU presets = CreatePopupMenu();
    // Set on the outer menu alone. A choice inside `presets` still follows it, since that is the
    // menu being tracked.
    NotifyByPosition(top);
    AddItem(top, "&Save", 1);
    AddItem(top, "Presets", 2, 0, presets);
    AddItem(presets, "Manual", 3);
    AddItem(presets, "&Load...", 4, 0, nullptr, MFS_CHECKED);

    // Queued before the call, because TrackPopupMenu does not return until the menu has closed.
    // The label is matched without its ampersand.
    driver.Agent().QueueMenuLabel("Load...");
    EXPECT_TRUE(TrackPopupMenu(top, TPM_RIGHTBUTTON, 40, 50, 0, owner, nullptr));
    std::vector<MSG> posted = TakePosted(owner);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_MENUCOMMAND);
    // The position counts within the sub-menu: "&Load..." is second in `presets`, so 1. lParam
    // names that menu.
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(presets));

    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].owner, owner);
    EXPECT_EQ(requests[0].screen.x, 40);
    EXPECT_EQ(requests[0].screen.y, 50);
    const auto& items = requests[0].menu.Items();
    ASSERT_EQ(items.size(), 2u);
    // The agent sees both forms: `text` keeps the ampersand and `label` drops it.
    EXPECT_EQ(items[0].text, "&Save");
    EXPECT_EQ(items[0].label, "Save");
    ASSERT_EQ(items[1].subMenu.size(), 2u);
    EXPECT_TRUE(items[1].subMenu[1].checked);

    // Without MNS_NOTIFYBYPOS the item's id comes as WM_COMMAND.
    MENUINFO plain{};
    plain.cbSize = sizeof plain;
    plain.fMask = MIM_STYLE;
    // The style is still 0 in `plain`, so this clears MNS_NOTIFYBYPOS and nothing else.
    SetMenuInfo(top, &plain);
    // A path holds one position per level: item 1 of `top` is Presets, and item 0 in it is
    // "Manual" with id 3.
    driver.Agent().QueueMenuPath({1, 0});
    EXPECT_TRUE(TrackPopupMenu(top, 0, 0, 0, 0, owner, nullptr));
    posted = TakePosted(owner);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_COMMAND);
    EXPECT_EQ(posted[0].wParam, 3u);

    // Takes `presets` with it, as the sub-menu is still attached.
    DestroyMenu(top);
    DestroyWindow(owner);
}

TEST_F(Menus, DismissalsAndUnchoosableItemsPostNothingAndOtherFlagsAreRefused) {
    const HWND owner = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HMENU menu = CreatePopupMenu();
    const HMENU sub = CreatePopupMenu();
    AddItem(menu, "Grayed", 1, 0, nullptr, MFS_GRAYED);
    AddSeparator(menu);
    AddItem(menu, "Sub", 3, 0, sub);
    AddItem(sub, "Leaf", 4);

    // In order: no position, the grayed item, the separator, a sub-menu's own entry, a position
    // past the end, a negative one, one past the end of the sub-menu, and a step down into an item
    // without a sub-menu. All of them close the menu without a command, yet the call still
    // succeeds.
    const std::vector<std::vector<int>> unchoosable{{}, {0}, {1}, {2}, {7}, {-1}, {2, 5}, {0, 0}};
    for (const auto& path : unchoosable) {
        driver.Agent().QueueMenuPath(path);
        EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTBUTTON, 0, 0, 0, owner, nullptr));
        EXPECT_TRUE(TakePosted(owner).empty()) << path.size();
    }
    driver.Agent().QueueMenuDismiss();
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
    EXPECT_TRUE(TakePosted(owner).empty());

    for (UINT flags : {0x100u /* TPM_RETURNCMD */, 0x80u, 0x3u}) {
        // Flags that are not supported fail the call with an error, so a caller does not get a
        // menu that behaves differently than it asked.
        EXPECT_FALSE(TrackPopupMenu(menu, flags, 0, 0, 0, owner, nullptr)) << flags;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    }
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    // Empties the agent's record of the menus shown above.
    driver.Agent().TakeRequests();
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST_F(Menus, AChildOwnerAndItsWindowStayEnabledWhileTheMenuIsOpen) {
    const HWND top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50});
    const HMENU menu = CreatePopupMenu();
    AddItem(menu, "Item", 9);
    bool seen = false;
    // The checks have to run inside a step, while the menu is open. `seen` proves that the step
    // ran, since otherwise the two checks would be skipped silently.
    driver.OnIdle([&] {
        seen = true;
        EXPECT_TRUE(IsWindowEnabled(child));
        EXPECT_TRUE(IsWindowEnabled(top));
    });
    driver.Agent().QueueMenuPath({0});
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, child, nullptr));
    EXPECT_TRUE(seen);
    // The command goes to the child that owns the menu, not to its top-level window.
    EXPECT_EQ(TakePosted(child).size(), 1u);
    DestroyMenu(menu);
    DestroyWindow(top);
}

// While the agent has a request open the GUI thread serves other threads' sends: a worker that
// sends to the menu's owner then is answered, and the menu still closes with its choice.
TEST_F(Menus, AnotherThreadsSendToTheOwnerIsServedWhileTheMenuIsOpen) {
    // These flags are shared between the GUI thread and the worker, so they are atomic.
    std::atomic<bool> menuOpen{false};
    std::atomic<bool> served{false};
    std::atomic<bool> sending{false};
    const WinTest::Handler handler = [&](HWND, UINT message, WPARAM,
                                         LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER)
            return std::nullopt;
        // Notes whether the menu was open at the moment the send was handled. A send served later
        // stores false and fails the test.
        served = menuOpen.load();
        return 7;
    };
    const HWND owner = MakeWindow(&handler, WS_POPUP | WS_VISIBLE);
    const HMENU menu = CreatePopupMenu();
    AddItem(menu, "Item", 9);
    std::atomic<LRESULT> answer{0};
    std::thread worker;
    // The worker starts from the first step, when the menu is already open. The step then waits
    // until the thread is running and about to send.
    driver.OnIdle([&] {
        menuOpen = true;
        worker = std::thread([&] {
            sending = true;
            answer = SendMessageW(owner, WM_USER, 0, 0);
        });
        while (!sending)
            std::this_thread::yield();
    });
    // The request stays open, a step at a time, until the send has come and been served.
    for (int step = 0; step < 1000; ++step)
        driver.OnIdle([&] {
            // Waits about 2 ms per step until the send is served, so the 1000 steps allow roughly
            // two seconds. After that the remaining steps do nothing.
            if (!served)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    driver.Agent().QueueMenuPath({0});
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
    // Cleared before the pumping below, so that a late send is not counted as served during the
    // menu.
    menuOpen = false;
    EXPECT_EQ(TakePosted(owner).size(), 1u);
    // The worker blocks in SendMessageW until this thread handles the message, so joining without
    // pumping could hang. The handler's answer is 7, hence 0 means not answered yet.
    while (worker.joinable() && answer.load() == 0) // a send left unserved is served now
        driver.Pump();
    // The thread is not joinable if the step that starts it never ran.
    if (worker.joinable())
        worker.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(answer, 7);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST_F(Menus, AMenuWhoseOwnerIsDestroyedWhileOpenClosesWithNothingChosen) {
    const HWND owner = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HMENU menu = CreatePopupMenu();
    AddItem(menu, "Item", 9);
    // The step still sees the menu it takes the owner from.
    std::optional<SAgentRequest> seen;
    driver.OnIdle([&] {
        // The request is copied first, because destroying the owner closes the menu.
        seen = driver.OpenMenu();
        DestroyWindow(owner);
    });
    // Losing the owner counts as a normal close: the call succeeds with nothing chosen.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
    EXPECT_TRUE(driver.Agent().TakeRequests().empty()); // the agent was never asked
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->owner, owner);
    EXPECT_EQ(seen->menu.PathOf("Item"), std::vector<int>{0});
    EXPECT_FALSE(driver.OpenMenu().has_value());
    DestroyMenu(menu);
}

// A menu opened by a step of another is the open one until it closes, then the outer one again.
TEST_F(Menus, StepsSeeTheInnermostMenuOpen) {
    const HWND owner = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HMENU outer = CreatePopupMenu();
    AddItem(outer, "Outer", 1);
    const HMENU inner = CreatePopupMenu();
    AddItem(inner, "Inner", 2);
    std::vector<std::string> seen;
    // Notes the first label of the menu that is open now, or "none".
    const auto see = [&] {
        const std::optional<SAgentRequest> open = driver.OpenMenu();
        seen.push_back(open ? open->menu.Items().at(0).label : "none");
    };
    // Runs while the outer menu is open. The step registered inside it fires for the inner menu,
    // whose TrackPopupMenu call returns once that menu has closed. The `see` after it therefore
    // finds the outer one again.
    driver.OnRequest(0, [&] {
        driver.OnRequest(0, see);
        EXPECT_TRUE(TrackPopupMenu(inner, 0, 5, 6, 0, owner, nullptr));
        see();
    });
    EXPECT_TRUE(TrackPopupMenu(outer, 0, 0, 0, 0, owner, nullptr));
    see();
    // One entry from inside the inner menu, one after it closed, and one after both are gone.
    EXPECT_EQ(seen, (std::vector<std::string>{"Inner", "Outer", "none"}));
    EXPECT_EQ(driver.Agent().TakeRequests().size(), 2u);
    DestroyMenu(inner);
    DestroyMenu(outer);
    DestroyWindow(owner);
}

} // namespace
