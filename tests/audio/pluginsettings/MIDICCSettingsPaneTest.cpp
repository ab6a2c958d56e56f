/*
 * Drives the MIDI assignment table through simulated clicks, typing and drags, and compares what
 * its controls show with the records beneath them. The fixture owns the message, parameters,
 * records and switches, and the pane works on pointers to them, so an edit in a control is checked
 * in a record and a change to a record is checked in a control. A test fills the lists first, then
 * opens the pane, then finds controls by their place on screen. The lists may be cleared only
 * while no pane is open.
 */
#include "audio/pluginsettings/dialogs/MIDICCSettingsPane.h"

#include "audio/plugin/MIDIController.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/Value.h"
#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/info/InfoTestSupport.h"
#include "datamodel/info/ParamValueToText.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/GUIUtilities.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/windows/Cursor.h"
#include "layout/TableLayoutCell.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace MIDICCSettingsPaneTest {

namespace Win = Tovik::Platform::Win;
namespace GW = Tovik::DataModel::GUIWidgets;
using Tovik::Audio::Plugin::CMIDICCMessage;
using Tovik::Audio::Plugin::CMIDICCSetting;
using Tovik::Audio::Plugin::CMIDICCSettingsPane;
using Tovik::Audio::Plugin::IMIDICCSetting;
using Tovik::Audio::Plugin::MIDICCRecord;
using Tovik::DataModel::IConstCaptureParam;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::EParamValueCurve;

// A vector that remembers the highest index read.
template <class I, class T, class TBase>
class TPaneTestVector : public TBase {
public:
    using TBase::GetItem;
    int GetCount() const override { return static_cast<int>(items.size()); }
    // The index is noted before the range check, so a read past the end also shows in highestRead:
    // with three items, asking for item 3 returns null and leaves 3 there.
    const I* GetItem(int index) const override {
        highestRead = std::max(highestRead, index);
        return index >= 0 && index < GetCount() ? items[index].get() : nullptr;
    }

    // The vector owns its items, so clearing it deletes objects that an open pane would still
    // point to.
    std::vector<std::unique_ptr<T>> items;
    // Mutable because the const GetItem updates it; -1 means that nothing has been read yet.
    mutable int highestRead = -1;
};

// Parameters are only read through this interface, so the const GetItem of the template is enough.
class CPaneTestParams
    : public TPaneTestVector<IConstCaptureParam, CCaptureParam, CMIDICCSettingsPane::IParams> {};

// Records are edited by the pane, so this list also hands out mutable items. The using declaration
// keeps the const overload visible, which the override below would otherwise hide.
class CPaneTestRecords : public TPaneTestVector<IMIDICCSetting, CMIDICCSetting,
                                                Tovik::Containers::IVector<IMIDICCSetting>> {
public:
    using TPaneTestVector::GetItem;
    // Notes the index just as the const overload does; otherwise reads through a mutable list
    // would escape the highestRead checks.
    IMIDICCSetting* GetItem(int index) override {
        highestRead = std::max(highestRead, index);
        return index >= 0 && index < GetCount() ? items[index].get() : nullptr;
    }
};

// The pane with its table in view.
class CInspectedPane : public CMIDICCSettingsPane {
public:
    using CMIDICCSettingsPane::CMIDICCSettingsPane;
    using CMIDICCSettingsPane::GetTableLayout;
};

// Every field of an assignment, comparable.
inline auto PaneRecordFields(const IMIDICCSetting& setting) {
    const auto r = setting.GetRecord();
    // The tuple holds copies, and its equality compares field by field, so one EXPECT_EQ covers
    // the whole record.
    return std::make_tuple(r.midiEnabled, r.automationEnabled, r.type, r.channel, r.number,
                           static_cast<int>(r.curve), r.min, r.max);
}

// The native controls of one line of the content, left to right.
using PaneLine = std::vector<Tovik::GUI::IWidget*>;

// A pane in a test window over records and parameters: "Cutoff" (20 to 20000 Hz), "Mix" (0 to 1,
// no unit), then "P2", "P3"... as asked.
class MIDICCSettingsPanes : public ControlTest::CControlFixture {
protected:
    // Large enough for a whole table of a few rows: clicks land where the controls show.
    void SetUp() override {
        MakeParent();
        // The native window and the widget that wraps it are both given the size. The flags make
        // the call ignore the zero position and the null window to insert after.
        Win::SetWindowPos(top, nullptr, 0, 0, 1000, 600, Win::SWP_NOMOVE | Win::SWP_NOZORDER);
        parent.SetSize({1000, 600});
    }

    // Appends to the list, so a test that opens a second table with new rows has to clear it
    // first. Only item 0 has a unit and a wide range; the others run from 0 to 1.
    void AddParams(int count) {
        for (int i = 0; i < count; ++i) {
            auto* param = new CCaptureParam();
            const std::string name = i == 0 ? "Cutoff" : i == 1 ? "Mix" : "P" + std::to_string(i);
            param->m_info.SetName(name.c_str());
            param->m_info.SetType(2);
            param->m_info.SetMin(i == 0 ? 20.0 : 0.0);
            param->m_info.SetMax(i == 0 ? 20000.0 : 1.0);
            param->m_info.SetUnit(i == 0 ? "Hz" : "");
            // The format decides the text the range controls show: 20 becomes "20" with the first
            // format, and 1 becomes "1.00" with the second.
            param->m_info.SetValueToText(
                new Tovik::DataModel::Objects::CParamValueToText(i == 0 ? "%.0f" : "%.2f"), true);
            params.items.emplace_back(param);
        }
    }
    // Numbers start at 1 and differ by row, so a value written to the wrong row is noticed.
    // Minimum and maximum repeat the range that AddParams gives the parameter of the same index.
    void AddRecords(int count, bool output) {
        for (int i = 0; i < count; ++i) {
            auto* record = new CMIDICCSetting(!output);
            // An output table has channels 1 to 16 and an input table 0 to 16, so each record
            // starts at the lowest channel its table allows.
            record->SetChannel(output ? 1 : 0);
            record->SetNumber(i + 1);
            record->SetMin(i == 0 ? 20.0 : 0.0);
            record->SetMax(i == 0 ? 20000.0 : 1.0);
            records.items.emplace_back(record);
        }
    }
    // Records and parameters as many, the switches given.
    void Open(bool output, int rows = 2) {
        AddParams(rows);
        AddRecords(rows, output);
        OpenPane(output);
    }
    void OpenPane(bool output, bool withUseGlobal = true) {
        // A null switch gives the form without the "Use global setting" box.
        pane = std::make_unique<CInspectedPane>(&message, &params, &records,
                                                withUseGlobal ? &useGlobal : nullptr);
        // The table kind and the send switch are set before Create, because the controls are built
        // for them when the window is created.
        pane->outputTable = output;
        pane->sendMIDIEvents = &sendEvents;
        pane->SetSize({1000, 600});
        Create(*pane, {0, 0});
    }

    // The content's native controls, grouped by line from the top.
    std::vector<PaneLine> Lines() const {
        struct SPlaced {
            Tovik::GUI::IWidget* widget;
            int x;
            int centre;
        };
        std::vector<SPlaced> placed;
        // Only children with a window of their own are met here; texts and range controls are
        // light widgets and have none. The windows come in stacking order, which says nothing
        // about their place, hence the sort below.
        for (Win::HWND child = Win::GetWindow(pane->GetContent()->GetHandle(), Win::GW_CHILD);
             child != nullptr; child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
            Tovik::GUI::IWidget* widget = Tovik::GUI::GetWidgetOrAdapter(child);
            const auto position = widget->GetPosition();
            // The vertical centre is kept instead of the top, so that a low check box and a taller
            // edit box in one row still fall together.
            placed.push_back({widget, position.x, position.y + widget->GetSize().height / 2});
        }
        std::sort(placed.begin(), placed.end(), [](const SPlaced& a, const SPlaced& b) {
            return a.centre != b.centre ? a.centre < b.centre : a.x < b.x;
        });
        std::vector<PaneLine> lines;
        // Lies far above any real centre, so the first control opens a line and lines.back() is
        // valid.
        int lastCentre = -1000;
        for (const SPlaced& item : placed) {
            // Each centre is compared with that of the control before it, and a gap of up to 2
            // pixels stays in the line: centres 40, 41 and 70 give two lines.
            if (item.centre - lastCentre > 2)
                lines.emplace_back();
            lastCentre = item.centre;
            lines.back().push_back(item.widget);
        }
        return lines;
    }
    // The light widgets of the content, in the order they were added.
    std::vector<Tovik::GUI::ILightWidget*> LightWidgets() const {
        std::vector<Tovik::GUI::ILightWidget*> widgets;
        auto* adapter = dynamic_cast<Tovik::GUI::CLightWidgetAdapter*>(pane->GetContent());
        // The iterator is created for the caller, who has to delete it.
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> children(
            adapter->GetRootLightWidget()->CreateChildrenIterator());
        for (children->First(); !children->IsEnd(); children->Next())
            widgets.push_back(children->GetCurrent());
        return widgets;
    }
    // The cast picks out plain texts only. The values of the range controls do not appear here;
    // RangeControls finds those.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (auto* widget : LightWidgets())
            if (auto* text = dynamic_cast<Tovik::GUI::LightWidgets::CTextLightWidget*>(widget))
                texts.emplace_back(text->GetText().GetValue());
        return texts;
    }
    // The controls come in pairs, minimum then maximum, row by row: index 1 is the maximum of the
    // first row and index 2 the minimum of the second.
    std::vector<GW::CGUIParamTextControl*> RangeControls() const {
        std::vector<GW::CGUIParamTextControl*> controls;
        for (auto* widget : LightWidgets())
            if (auto* control = dynamic_cast<GW::CGUIParamTextControl*>(widget))
                controls.push_back(control);
        return controls;
    }

    static std::string WindowText(Tovik::GUI::IWidget* widget) {
        char text[64] = {};
        Win::GetWindowTextA(widget->GetHandle(), text, sizeof text);
        return text;
    }
    // Serves the Learn buttons as well as the check boxes, since a button that stays down answers
    // BM_GETCHECK in the same way.
    static bool Ticked(Tovik::GUI::IWidget* box) {
        return Win::SendMessageW(box->GetHandle(), Win::BM_GETCHECK, 0, 0) == Win::BST_CHECKED;
    }
    static std::string Item(Tovik::GUI::IWidget* list, int index) {
        // CB_GETLBTEXT is told no buffer size, so a label must fit in 63 characters and the
        // terminator.
        char16_t text[64] = {};
        Win::SendMessageW(list->GetHandle(), Win::CB_GETLBTEXT, static_cast<Win::WPARAM>(index),
                          reinterpret_cast<Win::LPARAM>(text));
        // Narrows each UTF-16 unit to one char, which is enough for the plain ASCII labels
        // compared here.
        return {text, text + std::char_traits<char16_t>::length(text)};
    }
    void Click(Tovik::GUI::IWidget* button) { driver.Click(button->GetHandle(), {5, 5}); }
    // Replaces the box's text and confirms it with Enter.
    void TypeInto(Tovik::GUI::IWidget* box, const char* text) {
        // The typed text goes to the focused control, so the window is activated, the box focused
        // and the pending messages handled before any key is sent.
        driver.Activate(top);
        Win::SetFocus(box->GetHandle());
        driver.Pump();
        // Selecting from 0 to -1 marks the whole text, so the typing replaces it instead of adding
        // to it.
        Win::SendMessageW(box->GetHandle(), Win::EM_SETSEL, 0, -1);
        driver.TypeText(text);
        Win::SendMessageW(box->GetHandle(), Win::WM_CHAR, u'\r', 0);
    }
    // The value field is left at 0 in each entry, so comparisons depend on channel and number
    // alone.
    std::vector<MIDICCRecord> ChannelsAndNumbers() const {
        std::vector<MIDICCRecord> result;
        for (const auto& record : records.items)
            result.push_back({record->GetChannel(), record->GetNumber(), 0});
        return result;
    }
    void TearDown() override {
        // The pane goes first, while its parent window still exists; the base class then takes the
        // test's windows down.
        pane.reset();
        ControlTest::CControlFixture::TearDown();
    }

    CMIDICCMessage message;
    CPaneTestParams params;
    CPaneTestRecords records;
    Tovik::Core::TValue<bool> useGlobal;
    Tovik::Core::TValue<bool> sendEvents;
    // Declared after the objects it points to, so it would also be destroyed before them.
    std::unique_ptr<CInspectedPane> pane;
};

// Positions of the controls in a parameter's line and in the "All Parameters" line.
struct SPaneColumns {
    bool output;
    int midi, channel, number, learn, response;
    int allMIDI, allChannel, allResponse;
};
// A parameter's line has five native controls here: MIDI box, channel, number, Learn and response.
// The "All Parameters" line has three, as it offers neither number nor Learn.
constexpr SPaneColumns kInputColumns{false, 0, 1, 2, 3, 4, 0, 1, 2};
// An output line starts with the automation box, which moves each later control one place to the
// right.
constexpr SPaneColumns kOutputColumns{true, 1, 2, 3, 4, 5, 1, 2, 3};

// Opening a pane must only read: the records are copied beforehand and compared once the controls
// have been filled. The lists differ in length to show that the table stops at the shorter one.
TEST_F(MIDICCSettingsPanes, TheTablesShowTheirColumnsAndRangesAndOpeningChangesNoRecord) {
    for (const SPaneColumns& columns : {kInputColumns, kOutputColumns}) {
        SCOPED_TRACE(columns.output ? "output" : "input");
        records.items.clear();
        params.items.clear();
        AddParams(5);
        AddRecords(3, columns.output);
        // Gives one row a curve of its own; the other two keep the default, which the list shows
        // as item 6, "Linear".
        records.items[1]->SetCurve(EParamValueCurve(3));
        records.items[2]->SetMIDIEnabled(true);
        std::vector<CMIDICCSetting> before;
        for (const auto& record : records.items)
            before.emplace_back(*record);
        int notified = 0;
        // Attached before the pane opens, so a write during opening is counted even if it stores
        // the value already there.
        Tovik::Testing::CNotificationCounter changes(*records.items[0]->GetChangedEvent());
        OpenPane(columns.output);

        // Header, empty row, "All Parameters", spacer, then one row per record that has a
        // parameter; nothing beyond the shorter list is read.
        EXPECT_EQ(pane->GetTableLayout()->GetColumnCount(), columns.output ? 12 : 11);
        EXPECT_EQ(pane->GetTableLayout()->GetRowCount(), 4 + 3);
        // There are five parameters but three records, so index 3 would be a valid parameter and
        // still must not be asked for.
        EXPECT_EQ(params.highestRead, 2);
        EXPECT_EQ(records.highestRead, 2);
        std::vector<std::string> headers = {"Use global setting"};
        if (!columns.output)
            headers.push_back("Send MIDI events when parameters values change");
        headers.push_back("Parameter Name");
        if (columns.output)
            headers.insert(headers.end(), {"Enable", "Autom."});
        headers.insert(headers.end(),
                       {"Enable", "MIDI", "Channel", columns.output ? "(1-16)" : "(0-16)", "CC",
                        "(0-127)", "Control", "Response", "Control", "Min", "Control", "Max",
                        "All Parameters ", "Cutoff", "Mix", "P2"});
        EXPECT_EQ(Texts(), headers);

        const std::vector<PaneLine> lines = Lines();
        // Header and spacer rows hold no native control and so yield no line. Before the
        // parameters come the global switch, the send switch on an input table only, and "All
        // Parameters".
        const std::size_t first = columns.output ? 2 : 3; // the first parameter's line
        ASSERT_EQ(lines.size(), first + 3);
        EXPECT_EQ(lines[first - 1].size(), columns.output ? 4u : 3u);
        EXPECT_EQ(lines[first].size(), columns.output ? 6u : 5u);
        for (std::size_t row = 0; row < 3; ++row) {
            const PaneLine& line = lines[first + row];
            EXPECT_EQ(Ticked(line[columns.midi]), row == 2);
            EXPECT_EQ(WindowText(line[columns.channel]), columns.output ? "1" : "0");
            EXPECT_EQ(WindowText(line[columns.number]), std::to_string(row + 1));
            EXPECT_EQ(WindowText(line[columns.learn]), "Learn");
            EXPECT_EQ(
                dynamic_cast<GW::CGUISysParamDropDownList*>(line[columns.response])->GetSelection(),
                row == 1 ? 3 : 6);
        }
        // The response list: item k stores curve k; an output list shows the labels reversed.
        Tovik::GUI::IWidget* list = lines[first][columns.response];
        // Only the labels are reversed: item 0 reads "Slow 5" on an output table, yet choosing it
        // below stores curve 0 for both kinds.
        EXPECT_EQ(Item(list, 0), columns.output ? "Slow 5" : "Fast 5");
        EXPECT_EQ(Item(list, 12), columns.output ? "Fast 5" : "Slow 5");
        EXPECT_EQ(Item(list, 6), "Linear");
        for (std::size_t i = 0; i < records.items.size(); ++i)
            EXPECT_EQ(PaneRecordFields(*records.items[i]), PaneRecordFields(before[i])) << i;
        EXPECT_EQ(changes.count, notified);

        ASSERT_TRUE(driver.ChooseComboItem(list->GetHandle(), 0));
        EXPECT_EQ(records.items[0]->GetCurve(), EParamValueCurve(0));
        EXPECT_EQ(records.items[1]->GetCurve(), EParamValueCurve(3));
        // Must come before the next pass clears the records and parameters this pane points to.
        pane.reset();
    }
}

} // namespace MIDICCSettingsPaneTest

namespace MIDICCSettingsPaneTest {

// Clicking Learn puts a button down and releases the one that was down. The records are checked
// straight after each Set, with no timer tick between, so the row follows the message directly.
TEST_F(MIDICCSettingsPanes, OneRowLearnsAtATimeFromTheLastControlChangeWithinItsRanges) {
    for (const SPaneColumns& columns : {kInputColumns, kOutputColumns}) {
        SCOPED_TRACE(columns.output ? "output" : "input");
        records.items.clear();
        params.items.clear();
        // The previous pass left another message behind, and a Learn button copies the last one as
        // it goes down.
        message.Set(MIDICCRecord{0, 0, 0}, false);
        Open(columns.output, 3);
        const std::vector<PaneLine> lines = Lines();
        const std::size_t first = columns.output ? 2 : 3;
        Tovik::GUI::IWidget* firstLearn = lines[first][columns.learn];
        Tovik::GUI::IWidget* secondLearn = lines[first + 1][columns.learn];

        // Going down copies the last message at once: no channel 0 on an output table.
        Click(firstLearn);
        const int anyChannel = columns.output ? 1 : 0;
        EXPECT_EQ(ChannelsAndNumbers(),
                  (std::vector<MIDICCRecord>{
                      {anyChannel, 0, 0}, {anyChannel, 2, 0}, {anyChannel, 3, 0}}));
        // Moving to the second row leaves the first with what it had learned, and from here on
        // messages reach the second only.
        Click(secondLearn);
        EXPECT_FALSE(Ticked(firstLearn));
        EXPECT_TRUE(Ticked(secondLearn));
        message.Set(MIDICCRecord{3, 74, 100}, false);
        EXPECT_EQ(ChannelsAndNumbers(),
                  (std::vector<MIDICCRecord>{{anyChannel, 0, 0}, {3, 74, 0}, {anyChannel, 3, 0}}));
        EXPECT_EQ(WindowText(lines[first + 1][columns.channel]), "3");
        EXPECT_EQ(WindowText(lines[first + 1][columns.number]), "74");
        // Whatever the message holds, the row takes it within its ranges.
        message.Set(MIDICCRecord{20, 300, 1}, false);
        // Channel 20 is held to 16 and number 300 to 127.
        EXPECT_EQ(records.items[1]->GetChannel(), 16);
        EXPECT_EQ(records.items[1]->GetNumber(), 127);

        // A second click on the same button ends learning, so the message that follows changes no
        // row.
        Click(secondLearn);
        EXPECT_FALSE(Ticked(secondLearn));
        message.Set(MIDICCRecord{5, 20, 1}, false);
        EXPECT_EQ(ChannelsAndNumbers(), (std::vector<MIDICCRecord>{
                                            {anyChannel, 0, 0}, {16, 127, 0}, {anyChannel, 3, 0}}));
        pane.reset();
    }
}

// Covers both directions of the switch: a click in the box writes the value, and a value set from
// code reaches the controls as well.
TEST_F(MIDICCSettingsPanes, UseGlobalSettingDisablesEveryEditingControl) {
    useGlobal.SetValue(true);
    Open(false);
    const std::vector<PaneLine> lines = Lines();
    // The five lines are the global switch, the send switch, "All Parameters" and two parameters.
    ASSERT_EQ(lines.size(), 5u);
    ASSERT_EQ(lines[0].size(), 1u);
    auto expectEditable = [&](bool editable) {
        // The switch has to stay enabled, or there would be no way back from the global setting.
        EXPECT_TRUE(Win::IsWindowEnabled(lines[0][0]->GetHandle())); // the switch itself
        for (std::size_t line = 1; line < lines.size(); ++line)
            for (Tovik::GUI::IWidget* control : lines[line])
                EXPECT_EQ(Win::IsWindowEnabled(control->GetHandle()) != 0, editable)
                    << line << " " << WindowText(control);
        // Range controls have no window to ask, so their own enabled state is read.
        for (GW::CGUIParamTextControl* control : RangeControls())
            EXPECT_EQ(control->IsEnabled(), editable);
    };
    expectEditable(false);
    Click(lines[0][0]);
    EXPECT_FALSE(useGlobal.GetValue());
    expectEditable(true);
    useGlobal.SetValue(true);
    expectEditable(false);

    // Without the switch: no check box, and every control edits.
    pane.reset();
    // Opens over the records and parameters already in the lists, so only OpenPane is called and
    // nothing is added.
    OpenPane(true, false);
    EXPECT_EQ(Texts().front(), "Parameter Name");
    for (const PaneLine& line : Lines())
        for (Tovik::GUI::IWidget* control : line)
            EXPECT_TRUE(Win::IsWindowEnabled(control->GetHandle()));
}

// Starts with edits in the common row that reach the three records, then edits single rows to show
// that those stay apart.
TEST_F(MIDICCSettingsPanes, TheAllParametersRowSetsEveryRowWithinTheRanges) {
    Open(false, 3);
    const std::vector<PaneLine> lines = Lines();
    const PaneLine& all = lines[2];
    Click(all[kInputColumns.allMIDI]);
    for (const auto& record : records.items)
        EXPECT_TRUE(record->IsMIDIEnabled());
    TypeInto(all[kInputColumns.allChannel], "5");
    for (const auto& record : records.items)
        EXPECT_EQ(record->GetChannel(), 5);
    // Out of range for a channel, so each record gets 16 instead of 40.
    TypeInto(all[kInputColumns.allChannel], "40");
    for (const auto& record : records.items)
        EXPECT_EQ(record->GetChannel(), 16);
    ASSERT_TRUE(driver.ChooseComboItem(all[kInputColumns.allResponse]->GetHandle(), 12));
    for (const auto& record : records.items)
        EXPECT_EQ(record->GetCurve(), EParamValueCurve(12));

    // One row's own box: its record alone, within the range.
    TypeInto(lines[3][kInputColumns.number], "200");
    // A channel of -3 is raised to 0, the lowest an input table allows. The third record keeps
    // channel 16 from the common row and its own number 3.
    TypeInto(lines[4][kInputColumns.channel], "-3");
    EXPECT_EQ(ChannelsAndNumbers(),
              (std::vector<MIDICCRecord>{{16, 127, 0}, {0, 2, 0}, {16, 3, 0}}));
}

TEST_F(MIDICCSettingsPanes, MinimumAndMaximumShowTheParameterUnitOnlyWhenItHasOne) {
    Open(false);
    std::vector<std::string> shown;
    for (GW::CGUIParamTextControl* control : RangeControls())
        shown.emplace_back(control->GetViewer().GetValue());
    EXPECT_EQ(shown, (std::vector<std::string>{"20 Hz", "20000 Hz", "0.00", "1.00"}));
    // Changes the record and not the control: the open pane has to pick up the new maximum by
    // itself.
    records.items[0]->SetMax(8000.0);
    EXPECT_STREQ(RangeControls()[1]->GetViewer().GetValue(), "8000 Hz");
    EXPECT_EQ(RangeControls()[1]->GetSize().width, 70);

    // A drag of 100 pixels spans the whole range, and no drag goes beyond it.
    GW::CGUIParamTextControl* min = RangeControls()[0];
    ASSERT_NE(min->GetCursor(), nullptr);
    EXPECT_EQ(min->GetCursor()->GetNativeCursor(), Tovik::GUI::LoadStandardCursor(7));
    const auto at = min->GetPosition();
    // Starts the drag in the middle of the control, 35 being half of its width of 70.
    const Win::POINT from{at.x + 35, at.y + min->GetSize().height / 2};
    // Upwards raises the value. At 100 pixels for the range of 19980, a drag of 250 would add
    // 49950 to 20, so the result stops at the parameter's maximum of 20000. The record's own
    // maximum of 8000 does not hold the minimum back.
    driver.Drag(pane->GetContent()->GetHandle(), from, {from.x, from.y - 250});
    EXPECT_EQ(records.items[0]->GetMin(), 20000.0);
    EXPECT_STREQ(min->GetViewer().GetValue(), "20000 Hz");
}

// The pane object outlives its window: while the window is gone neither records nor message may
// reach the old controls, and the next CreateSystemObject builds new ones from the current values.
TEST_F(MIDICCSettingsPanes, AClosedPageLeavesTheRecordsAloneAndReopensFromTheirValues) {
    Open(true, 3);
    const std::size_t first = 2;
    Click(Lines()[first][kOutputColumns.learn]); // learning while the window goes
    Win::DestroyWindow(pane->GetHandle());
    // The table layout goes with the window, so a test must not use it until the page is created
    // again.
    EXPECT_EQ(pane->GetTableLayout(), nullptr);

    // The opener commits after the dialog closed: every record changes, and the message too.
    for (const auto& record : records.items) {
        record->SetChannel(9);
        record->SetNumber(99);
        record->SetMIDIEnabled(true);
        record->SetCurve(EParamValueCurve(2));
        record->SetMin(0.5);
    }
    // The first row was learning when the window went. Its record keeps 9 and 99, which shows that
    // the link to the message ended too.
    message.Set(MIDICCRecord{4, 44, 1}, false);
    EXPECT_EQ(ChannelsAndNumbers(),
              (std::vector<MIDICCRecord>{{9, 99, 0}, {9, 99, 0}, {9, 99, 0}}));

    ASSERT_TRUE(pane->CreateSystemObject(parent));
    const std::vector<PaneLine> lines = Lines();
    ASSERT_EQ(lines.size(), first + 3);
    for (std::size_t row = 0; row < 3; ++row) {
        const PaneLine& line = lines[first + row];
        EXPECT_TRUE(Ticked(line[kOutputColumns.midi]));
        EXPECT_EQ(WindowText(line[kOutputColumns.channel]), "9");
        EXPECT_EQ(WindowText(line[kOutputColumns.number]), "99");
        // Learning is a state of the open page and is not restored, so the button comes back up.
        EXPECT_FALSE(Ticked(line[kOutputColumns.learn]));
        EXPECT_EQ(dynamic_cast<GW::CGUISysParamDropDownList*>(line[kOutputColumns.response])
                      ->GetSelection(),
                  2);
    }
    // The minimum of 0.5 was stored below the parameter's 20 and is shown as it is; "%.0f" rounds
    // this tie to the even 0.
    EXPECT_STREQ(RangeControls()[0]->GetViewer().GetValue(), "0 Hz");
    // With no button down, a new message leaves the first record at channel 9.
    message.Set(MIDICCRecord{6, 66, 1}, false);
    EXPECT_EQ(records.items[0]->GetChannel(), 9);
    // The pane goes with its window alive.
    pane.reset();
    // Changing a record after the pane is deleted shows that no control is still listening to it.
    records.items[0]->SetChannel(2);
}

} // namespace MIDICCSettingsPaneTest
