/*
 * Checks a drop-down list through its real combo box window: where items and selection are kept,
 * which notifications a choice or a dismissal produces, and how a list created hidden is redrawn.
 * One list class records the handler calls as text, while the ready-made list is watched through a
 * counter on its selection event. The driver plays the user, and direct calls play the program,
 * which must stay silent.
 */
#include "gui/controls/DropDownList.h"

#include "ControlTestSupport.h"
#include "core/Command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ControlTest;
using Tovik::GUI::Widgets::CDropDownList;
using Tovik::GUI::Widgets::CDropDownListWidgetBase;

// Acts as its own events handler, so the calls land in its own log in the order they were made.
class CLoggingList : public CDropDownListWidgetBase, public IDropDownListEventsHandler {
public:
    IDropDownListEventsHandler& GetDropDownEventsHandler() override { return *this; }
    void OnSelectionAccepted() override { log.push_back("accepted"); }
    void OnSelectionChanged(int index) override {
        log.push_back("changed " + std::to_string(index));
    }
    void OnSelectionCancelled() override { log.push_back("cancelled"); }

    Log log;
};

class CExecutionCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

class DropDownList : public CControlFixture {
protected:
    void SetUp() override { MakeParent(); }
    // Call it after the list's window exists: an item added earlier is lost, as the first test
    // shows.
    static void Fill(CDropDownListWidgetBase& list) {
        list.InitStorage(3, 16);
        for (const char* item : {"one", "two", "three"})
            list.AddItem(item);
    }
};

TEST_F(DropDownList, ItemsAndSelectionLiveInTheWindowAndCodeChangesNotifyNothing) {
    CLoggingList list;
    EXPECT_EQ(list.AddItem("lost"), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsTransparent());
    Create(list);
    EXPECT_EQ(list.GetCount(), 0);
    Fill(list);
    EXPECT_EQ(list.GetCount(), 3);
    // Adding items selects none of them; -1 stands for no selection, both when read and when set.
    EXPECT_EQ(list.GetSelection(), -1);

    list.SetSelection(2);
    EXPECT_EQ(list.GetSelection(), 2);
    list.SetSelection(-1);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(list.log.empty());

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(DropDownList, TheUsersChoicesReachTheHandlerInTheControlsOrder) {
    CLoggingList list;
    Create(list);
    Fill(list);
    ASSERT_TRUE(driver.ChooseComboItem(list.GetHandle(), 1));
    // Index 1 is "two". Acceptance is reported before the new index.
    EXPECT_EQ(list.log, (Log{"accepted", "changed 1"}));
    list.log.clear();
    ASSERT_TRUE(driver.ChooseComboItem(list.GetHandle(), "three"));
    // Opens the list without choosing anything, so that the dismissal has an open list to close
    // and adds just "cancelled".
    Win::SendMessageW(list.GetHandle(), Win::CB_SHOWDROPDOWN, 1, 0);
    ASSERT_TRUE(driver.DismissCombo(list.GetHandle()));
    EXPECT_EQ(list.log, (Log{"accepted", "changed 2", "cancelled"}));
}

TEST_F(DropDownList, TheReadyListNotifiesEachChoiceOfTheUser) {
    CDropDownList list;
    CExecutionCounter changed;
    list.GetSelectionChangedEvent().AppendListener(&changed);
    Create(list);
    Fill(list);
    list.SetSelection(0);
    EXPECT_EQ(changed.count, 0);
    ASSERT_TRUE(driver.ChooseComboItem(list.GetHandle(), 2));
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(list.GetSelection(), 2);
    Win::SendMessageW(list.GetHandle(), Win::CB_SHOWDROPDOWN, 1, 0);
    ASSERT_TRUE(driver.DismissCombo(list.GetHandle()));
    // Opening and dismissing is no choice: the count stays at the 1 left by the item chosen above.
    EXPECT_EQ(changed.count, 1);
    list.GetSelectionChangedEvent().RemoveListener(&changed);
}

TEST_F(DropDownList, AListCreatedHiddenRedrawsOnlyOnceShownAndThenWhole) {
    CLoggingList list;
    // The list has no handle yet, so the trace names no window and the loop below picks out the
    // list's entries.
    driver.Trace(nullptr, {Win::WM_SETREDRAW, Win::WM_NCPAINT});
    // The fixture's Create would show the control first, so the window is created by hand here.
    list.SetVisible(false);
    ASSERT_TRUE(list.CreateSystemObject(parent));
    Fill(list);
    list.SetVisible(true);
    driver.Pump();
    std::vector<std::string> seen;
    for (const Win::STraceEntry& entry : driver.TakeTrace()) {
        if (entry.hwnd != list.GetHandle() || entry.kind != Win::STraceEntry::EKind::Sent)
            continue;
        // Two messages are traced, so whatever is not WM_SETREDRAW is WM_NCPAINT, the painting of
        // the frame.
        seen.push_back(entry.message == Win::WM_SETREDRAW ? "redraw " + std::to_string(entry.wParam)
                                                          : "frame");
    }
    driver.StopTrace();
    // Stops the test before the indexing below could run past the end; further entries after the
    // third are allowed.
    ASSERT_GE(seen.size(), 3u);
    // Redrawing is switched off once for the hidden list, with no entry per added item, and comes
    // back on before the frame is painted.
    EXPECT_EQ(seen[0], "redraw 0");
    EXPECT_EQ(seen[1], "redraw 1");
    EXPECT_EQ(seen[2], "frame");
}

} // namespace
