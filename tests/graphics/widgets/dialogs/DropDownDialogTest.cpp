/*
 * Drives a modal dialog that offers a drop-down list with OK and Cancel buttons, using simulated
 * mouse and keyboard input. A test fills the dialog, then hands the fixture a step that acts as
 * the user. The step is queued before the modal loop starts, because that call does not return
 * until the dialog closes, so the step has to end by closing it. Controls are inspected inside the
 * step, while their window exists; the answer, the selection and the owner's state are checked
 * after the loop has ended.
 */
#include "graphics/widgets/dialogs/DropDownDialog.h"

#include "gui/GuiTestSupport.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace GuiTest;
using Tovik::GUI::Dialogs::CDropDownDialog;

// A dialog owned by a visible test window, run modally with the steps the test queues.
class DropDownDialog : public CFixture {
protected:
    DropDownDialog() {
        owner = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 100, 100, 800, 600);
    }
    // The destructor body runs before the members are destroyed, so the owner window goes while
    // the dialog object still exists.
    ~DropDownDialog() override { Win::DestroyWindow(owner); }

    // Creates the dialog, then runs it with the step queued for its modal loop; the step ends by
    // waking the loop, as any message would.
    bool Run(int& selection, std::function<void()> step) {
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function returning bool.
        EXPECT_TRUE(dialog.Create(owner));
        // The step is copied into the queued lambda. What it captures by reference stays valid,
        // since the modal run ends before the calling test leaves its scope.
        driver.OnIdle([this, step] {
            step();
            Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
        });
        return dialog.Run(selection);
    }
    void ClickOn(Tovik::GUI::Widgets::CButton& button) {
        // The point {10, 10} lies within a button 75 wide and 23 high, the size the layout test
        // counts on.
        driver.Click(button.GetHandle(), {10, 10});
    }

    Win::HWND owner = nullptr;
    CDropDownDialog dialog;
};

TEST_F(DropDownDialog, WithoutItemsOkAnswersTrueAndNoSelection) {
    // The start value 5 is neither a valid index nor -1, so the -1 read afterwards must have been
    // written by the run.
    int selection = 5;
    EXPECT_TRUE(Run(selection, [&] {
        EXPECT_EQ(dialog.GetList().GetCount(), 0);
        ClickOn(dialog.GetOkButton());
    }));
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(dialog.IsCreated());
    // The owner is disabled while the dialog runs, as the next test checks, and has to accept
    // input again afterwards.
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
}

TEST_F(DropDownDialog, TheFirstItemIsPreselectedAndOkAnswersIt) {
    dialog.AddItem("first");
    // A null text still takes a place in the list: the count is 3, and "third" keeps index 2.
    dialog.AddItem(nullptr);
    dialog.AddItem("third");
    int selection = -1;
    EXPECT_TRUE(Run(selection, [&] {
        EXPECT_FALSE(Win::IsWindowEnabled(owner));
        EXPECT_EQ(dialog.GetList().GetCount(), 3);
        EXPECT_EQ(Win::GetFocus(), dialog.GetList().GetHandle());
        ClickOn(dialog.GetOkButton());
    }));
    EXPECT_EQ(selection, 0);
}

TEST_F(DropDownDialog, EscapeClosesItUnaccepted) {
    dialog.AddItem("only");
    // Starting from 3 shows that Escape writes -1 even though the list holds an item.
    int selection = 3;
    EXPECT_FALSE(Run(selection, [&] {
        // From a button as from the list (below).
        Win::SetFocus(dialog.GetCancelButton().GetHandle());
        driver.PressKey(Win::VK_ESCAPE);
    }));
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(dialog.IsCreated());
}

TEST_F(DropDownDialog, EnterAndEscapeOnTheListReachTheDialog) {
    // Enter presses the default OK; Escape closes the window as the system close does (no
    // selection is read).
    const struct {
        int key;
        bool accepted;
        int selection;
    } cases[] = {{Win::VK_RETURN, true, 1}, {Win::VK_ESCAPE, false, -1}};
    for (const auto& [pressed, accepted, expected] : cases) {
        const int key = pressed; // (Clang 14 captures no structured binding in a lambda.)
        // The same dialog serves both rounds. Index 1 exists whether or not the items of the first
        // round are still held.
        dialog.AddItem("a");
        dialog.AddItem("b");
        int selection = -1;
        bool focused = false;
        EXPECT_EQ(Run(selection,
                      [&] {
                          focused = Win::GetFocus() == dialog.GetList().GetHandle();
                          // Item 1 is chosen because item 0 is preselected: an answer of 1 to
                          // Enter proves that the user's choice was read.
                          ASSERT_TRUE(driver.ChooseComboItem(dialog.GetList().GetHandle(), 1));
                          driver.PressKey(key);
                      }),
                  accepted)
            << key;
        EXPECT_TRUE(focused);
        EXPECT_EQ(selection, expected) << key;
        EXPECT_FALSE(dialog.IsCreated()) << key;
    }
}

// Unlike Escape, the Cancel button reads the list before closing: choosing index 2 of "a", "b",
// "c" answers false, yet the selection becomes 2.
TEST_F(DropDownDialog, CancelAnswersFalseWithTheListsSelection) {
    for (const char* item : {"a", "b", "c"})
        dialog.AddItem(item);
    int selection = -1;
    EXPECT_FALSE(Run(selection, [&] {
        ASSERT_TRUE(driver.ChooseComboItem(dialog.GetList().GetHandle(), 2));
        ClickOn(dialog.GetCancelButton());
    }));
    EXPECT_EQ(selection, 2);

    // Run again, the items are there again and OK now accepts.
    EXPECT_TRUE(Run(selection, [&] {
        EXPECT_EQ(dialog.GetList().GetCount(), 3);
        ClickOn(dialog.GetOkButton());
    }));
    // The second run starts at the first item again: neither the earlier choice nor the 2 still in
    // the variable carries over.
    EXPECT_EQ(selection, 0);
}

TEST_F(DropDownDialog, LaysOutMessageListAndButtonsInAColumnWithTheButtonsRight) {
    dialog.SetMessage("Choose the plug-in to load from this shell file");
    dialog.AddItem("one");
    int selection = -1;
    Run(selection, [&] {
        const Tovik::Core::C2DSize text = dialog.GetMessageWidget().GetSize();
        // The buttons take 75 + 10 + 75 = 160, so a wider message is what sets the dialog's width
        // in the checks below.
        ASSERT_GT(text.width, 160);
        ASSERT_GT(text.height, 0);
        Win::RECT client{};
        Win::GetClientRect(dialog.GetHandle(), &client);
        EXPECT_EQ(client.right, text.width + 40);
        // The fixed parts add up to 81, so a text 13 high gives a client height of 94. The 0 is a
        // row without height whose gap of 5 still counts.
        EXPECT_EQ(client.bottom, 10 + text.height + 5 + 23 + 5 + 0 + 5 + 23 + 10);

        const Win::RECT message = RectInParent(dialog.GetMessageAdapter().GetHandle());
        EXPECT_EQ(message.left, 20);
        EXPECT_EQ(message.top, 10);
        EXPECT_EQ(message.right - message.left, text.width);
        const Win::RECT list = RectInParent(dialog.GetList().GetHandle());
        EXPECT_EQ(list.left, 20);
        EXPECT_EQ(list.top, 10 + text.height + 5);
        EXPECT_EQ(list.right, 20 + text.width);
        EXPECT_EQ(list.bottom - list.top, 23);
        const int buttonsTop = 10 + text.height + 5 + 23 + 5 + 5;
        const Win::RECT ok = RectInParent(dialog.GetOkButton().GetHandle());
        const Win::RECT cancel = RectInParent(dialog.GetCancelButton().GetHandle());
        // With a text 240 wide, OK spans 100 to 175 and Cancel 185 to 260, which is also the right
        // edge of the list.
        EXPECT_EQ(ok.left, 20 + text.width - 160);
        EXPECT_EQ(ok.top, buttonsTop);
        EXPECT_EQ(ok.right - ok.left, 75);
        EXPECT_EQ(cancel.left, ok.right + 10);
        EXPECT_EQ(cancel.top, buttonsTop);
        EXPECT_EQ(cancel.right, 20 + text.width);

        char caption[16] = {};
        Win::GetWindowTextA(dialog.GetOkButton().GetHandle(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Ok");
        Win::GetWindowTextA(dialog.GetCancelButton().GetHandle(), caption, sizeof caption);
        EXPECT_STREQ(caption, "Cancel");

        // Centred over its owner.
        Win::RECT outer{};
        Win::RECT ownerRect{};
        Win::GetWindowRect(dialog.GetHandle(), &outer);
        Win::GetWindowRect(owner, &ownerRect);
        // Centring in whole pixels can be half a pixel off when the sizes differ by an odd number,
        // hence the tolerance.
        EXPECT_NEAR((outer.left + outer.right) / 2.0, (ownerRect.left + ownerRect.right) / 2.0, 1);
        EXPECT_NEAR((outer.top + outer.bottom) / 2.0, (ownerRect.top + ownerRect.bottom) / 2.0, 1);
        // Ends the modal loop; the layout checks alone would leave it running.
        ClickOn(dialog.GetOkButton());
    });
}

} // namespace
