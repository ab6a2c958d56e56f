/*
 * Binds a check box, a drop-down list and a push button to parameters and actions, and compares
 * the system control with the model in both directions. A user's click or choice must arrive as
 * one gesture with at most one write, while a change of the model must move the control without
 * writing back. The list makes its items from the positions of its parameter control and the
 * template of its text viewer, so tests change either one and read the items again. Message traces
 * tell a real refill from a mere change of selection.
 */
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/controls/ControlsTestSupport.h"
#include "datamodel/guiwidgets/GUISysActionButton.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ActionInfo.h"
#include "gui/controls/ControlTestSupport.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace Controls = Tovik::DataModel::Controls;
namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Objects = Tovik::DataModel::Objects;
namespace Win = Tovik::Platform::Win;
using Controls::CEventLog;
using ControlTest::CControlFixture;
using GUIWidgets::CGUISysActionButton;
using GUIWidgets::CGUISysParamCheckBox;
using GUIWidgets::CGUISysParamDropDownList;

// A parameter of a type over a range, logged by the fixture.
struct CTypedParam : Objects::CCaptureParam {
    // The tests use type 1 for integers and type 2 for continuous values; the range is set before
    // the value.
    CTypedParam(int type, double min, double max, double value) {
        m_info.Set(Objects::CParamInfo(type, min, max, min));
        SetValue(value);
    }
};

// Counts the executions of an action's target.
struct CActionCounter : Tovik::Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
};

class GUISysParamControls : public CControlFixture {
protected:
    void SetUp() override { MakeParent(); }
    // The log goes before the parameter it watches.
    static void Watch(CEventLog& log, CTypedParam& param) {
        log.Watch(param.GetBeginCaptureEvent(), "begin");
        log.Watch(param.GetValueChangedEvent(), "value");
        log.Watch(param.GetEndCaptureEvent(), "end");
    }
    // Reads the tick from the system control, so a box that knows the value but did not pass it on
    // is caught.
    bool Ticked(CGUISysParamCheckBox& box) {
        return Win::SendMessageW(box.GetHandle(), Win::BM_GETCHECK, 0, 0) == Win::BST_CHECKED;
    }
    void ClickBox(CGUISysParamCheckBox& box) { driver.Click(box.GetHandle(), {5, 5}); }
    static std::vector<std::string> Items(CGUISysParamDropDownList& list) {
        std::vector<std::string> items;
        for (int i = 0; i < list.GetCount(); ++i) {
            // CB_GETLBTEXT copies the text with its terminator and is not told the buffer's size,
            // so item texts must stay below 64 units.
            char16_t text[64] = {};
            Win::SendMessageW(list.GetHandle(), Win::CB_GETLBTEXT, static_cast<Win::WPARAM>(i),
                              reinterpret_cast<Win::LPARAM>(text));
            // Narrows each UTF-16 unit to one char, which is right for the ASCII texts these tests
            // use.
            items.emplace_back(text, text + std::char_traits<char16_t>::length(text));
        }
        return items;
    }
    // Each new item and each emptying of the list, since the last call.
    int TakeFills() {
        int count = 0;
        for (const Win::STraceEntry& entry : driver.TakeTrace())
            count += entry.kind == Win::STraceEntry::EKind::Sent ? 1 : 0;
        return count;
    }
};

TEST_F(GUISysParamControls, TheCheckBoxIsTickedAboveOneHalf) {
    // The limit itself is not ticked: 0.5 stays clear and 0.5001 is the first case above it.
    const std::pair<double, bool> cases[] = {{0, false}, {0.5, false}, {0.5001, true}, {1, true}};
    CTypedParam param(2, 0, 1, 0);
    CGUISysParamCheckBox box(&param);
    Create(box);
    for (const auto& [value, ticked] : cases) {
        param.SetValue(value);
        EXPECT_EQ(Ticked(box), ticked) << value;
    }
    // A box created later shows the parameter at once.
    CGUISysParamCheckBox late(&param);
    Create(late, {40, 10});
    EXPECT_TRUE(Ticked(late));
}

TEST_F(GUISysParamControls, AClickWritesOneOrZeroInOneGestureThroughTheConfiguration) {
    CTypedParam param(3, 0, 1, 0);
    CGUISysParamCheckBox box(&param);
    Create(box);
    CEventLog log;
    Watch(log, param);
    ClickBox(box);
    EXPECT_EQ(param.GetValue(), 1);
    EXPECT_TRUE(Ticked(box));
    EXPECT_EQ(log.Take(), "begin value end");
    ClickBox(box);
    EXPECT_EQ(param.GetValue(), 0);

    // Reversed, the ticked box is the minimum.
    box.GetParamControl().SetReverse(true);
    EXPECT_TRUE(Ticked(box));
    ClickBox(box);
    EXPECT_FALSE(Ticked(box));
    // The click cleared the tick, and cleared means the maximum while reversed, so 1 is written.
    EXPECT_EQ(param.GetValue(), 1);
    log.Take();

    // A click that the control refuses leaves the box as the parameter is.
    box.GetParamControl().SetEnabled(false);
    ClickBox(box);
    EXPECT_FALSE(Ticked(box));
    EXPECT_EQ(param.GetValue(), 1);
    // The gesture still opens and closes around the refused click, but no value lies between its
    // ends.
    EXPECT_EQ(log.Take(), "begin end");

    CGUISysParamCheckBox unbound;
    Create(unbound, {40, 10});
    ClickBox(unbound);
    // With no parameter to agree with, the click does not leave a tick behind.
    EXPECT_FALSE(Ticked(unbound));
}

TEST_F(GUISysParamControls, TheListShowsEachPositionAsTextAndAChoiceWritesItInOneGesture) {
    CTypedParam param(1, 10, 14, 11);
    CGUISysParamDropDownList list(&param);
    // Set before the control exists, so the first fill already uses it.
    list.GetTextViewer().GetConverter().SetContent("<{value}>");
    Create(list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"<10>", "<11>", "<12>", "<13>", "<14>"}));
    EXPECT_EQ(list.GetSelection(), 1);

    CEventLog log;
    Watch(log, param);
    // Five items span positions 0 to 1, so item 3 lies at 3/4 = 0.75 and the value is 10 + 0.75 *
    // 4 = 13.
    ASSERT_TRUE(driver.ChooseComboItem(list.GetHandle(), 3)); // position 0.75
    EXPECT_EQ(param.GetValue(), 13);
    EXPECT_EQ(log.Take(), "begin value end");

    // A dismissal writes nothing and leaves no gesture open.
    Win::SendMessageW(list.GetHandle(), Win::CB_SHOWDROPDOWN, 1, 0);
    ASSERT_TRUE(driver.DismissCombo(list.GetHandle()));
    EXPECT_EQ(log.Take(), "");
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_FALSE(list.GetParamControl().IsCapturing());

    // Automation moves the selection without refilling or writing back.
    driver.Trace(list.GetHandle(), {Win::CB_ADDSTRING, Win::CB_RESETCONTENT});
    param.SetValue(10);
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_EQ(TakeFills(), 0);
    // The single entry is the change made by the test itself; a list that wrote back would add a
    // gesture around another one.
    EXPECT_EQ(log.Take(), "value");

    // A new template refills the list, writing nothing.
    list.GetTextViewer().GetConverter().SetContent("{value} dB");
    // One emptying and five new items make six messages, so the list was refilled exactly once.
    EXPECT_EQ(TakeFills(), 6);
    driver.StopTrace();
    EXPECT_EQ(Items(list)[4], "14 dB");
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_EQ(log.Take(), "");

    // Reversed: the first item is the maximum.
    list.GetParamControl().SetReverse(true);
    EXPECT_EQ(Items(list)[0], "14 dB");
    // The value is still 10, the minimum, which is now the last item.
    EXPECT_EQ(list.GetSelection(), 4);

    // The items follow the parameter's description.
    list.GetTextViewer().GetConverter().SetContent("{value} {unit}");
    param.m_info.SetUnit("Hz");
    // Setting the unit alone remakes the items; the order is still reversed, so the maximum comes
    // first.
    EXPECT_EQ(Items(list)[0], "14 Hz");
}

TEST_F(GUISysParamControls, AValueBetweenPositionsSelectsTheNearestItem) {
    // Five positions lie 0.25 apart, so the item is the value times 4, rounded: 0.3 gives 1.2 and
    // item 1. Halfway values go up: 0.125 gives 0.5 and item 1, 0.375 gives 1.5 and item 2.
    const std::pair<double, int> cases[] = {{0.1, 0}, {0.125, 1}, {0.3, 1}, {0.375, 2}, {1, 4}};
    CTypedParam param(2, 0, 1, 0);
    CGUISysParamDropDownList list(&param);
    list.GetParamControl().SetPositionsCount(5);
    Create(list);
    ASSERT_EQ(list.GetCount(), 5);
    for (const auto& [value, item] : cases) {
        param.SetValue(value);
        EXPECT_EQ(list.GetSelection(), item) << value;
    }
}

// Lists that cannot be made of the positions stay empty and never write.
TEST_F(GUISysParamControls, OnlyAListOfAFewPositionsIsFilled) {
    struct Case {
        const char* name;
        int type;
        double max;
        int positions; // 0: the parameter's own
        bool autoFill;
        int items;
    };
    // A thousand positions are still listed, one item for each integer from 0 to 999, while the
    // four billion of the wide range leave the list empty. The last row has five positions and
    // stays empty because filling is switched off.
    const Case cases[] = {
        {"continuous", 2, 1, 0, true, 0},          {"one position", 2, 1, 1, true, 1},
        {"a thousand", 1, 999, 0, true, 1000},     {"wide integer", 1, 4e9, 0, true, 0},
        {"automatic fill off", 1, 4, 0, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at 0.6 of the range, away from 0, so that the write of position 0 below can be
        // seen.
        CTypedParam param(c.type, 0, c.max, 0.6 * c.max);
        CGUISysParamDropDownList list(&param, c.autoFill);
        if (c.positions != 0)
            list.GetParamControl().SetPositionsCount(c.positions);
        Create(list);
        EXPECT_EQ(list.GetCount(), c.items) << c.name;
        if (c.items == 1) {
            // The single item is position 0, which a choice writes.
            EXPECT_EQ(list.GetSelection(), 0) << c.name;
            // Item 0 is selected already, and choosing it must write all the same, as the value
            // was 0.6.
            ASSERT_TRUE(driver.ChooseComboItem(list.GetHandle(), 0)) << c.name;
            EXPECT_EQ(param.GetValue(), 0) << c.name;
        }
        EXPECT_FALSE(param.IsCapturing()) << c.name;
        list.DestroySystemObject();
    }
}

TEST_F(GUISysParamControls, TheListFollowsALateBinding) {
    CGUISysParamDropDownList list;
    Create(list);
    EXPECT_EQ(list.GetCount(), 0);
    CTypedParam param(0, 0, 1, 1);
    list.Connect(&param);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(list.GetSelection(), 1);
    // The parameter was declared after the list and is destroyed first, so the list lets go of it
    // here.
    list.Connect(nullptr);
}

TEST_F(GUISysParamControls, TheActionButtonFollowsAndRunsItsAction) {
    auto* target = new CActionCounter;
    Objects::CAction action(target);
    action.GetActionInfo().SetName("Reset all");
    CGUISysActionButton button(&action);
    Create(button);
    CEventLog log;
    log.Watch(button.GetActionControl().GetBeginCaptureEvent(), "begin");
    log.Watch(button.GetActionControl().GetEndCaptureEvent(), "end");
    // Reads the window text of the first button at each call, also after the second one has been
    // created.
    const auto caption = [&] {
        char text[64] = {};
        Win::GetWindowTextA(button.GetHandle(), text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(caption(), "Reset all");
    driver.Click(button.GetHandle(), {5, 5});
    EXPECT_EQ(target->count, 1);
    EXPECT_EQ(log.Take(), "begin end");

    action.GetActionInfo().SetName("Clear");
    // The new name reaches the button without connecting the action again.
    EXPECT_EQ(caption(), "Clear");

    action.SetEnabled(false);
    EXPECT_FALSE(Win::IsWindowEnabled(button.GetHandle()));
    // Calls the handler directly, because the system sends no click to a disabled window. The
    // action must not run and no gesture may start.
    button.OnClicked(); // as a click that reached it anyway
    EXPECT_EQ(target->count, 1);
    EXPECT_EQ(log.Take(), "");
    action.SetEnabled(true);
    EXPECT_TRUE(Win::IsWindowEnabled(button.GetHandle()));

    CGUISysActionButton unbound;
    Create(unbound, {100, 10});
    // Creating an unbound button has left the bound one's caption alone.
    EXPECT_EQ(caption(), "Clear");
    unbound.OnClicked();
    // A button without an action is disabled, and the direct call above finds nothing to run.
    EXPECT_FALSE(Win::IsWindowEnabled(unbound.GetHandle()));
}

} // namespace
