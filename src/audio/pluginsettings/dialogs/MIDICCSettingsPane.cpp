/*
 * Builds a scrollable table for editing the MIDI assignments of a list of parameters, and takes it
 * apart again with each window. OnCreate runs a short-lived builder that fills the pane's lists
 * with value wrappers, links, native controls and a layout tree. An edit goes from a control into
 * its wrapper, which limits the number and writes it into the record. The All Parameters row, the
 * Learn buttons and the global switch reach the wrappers of other controls through links. Since
 * these objects refer to one another by plain pointers, ReleaseContent dismantles them in a fixed
 * order.
 */
#include "audio/pluginsettings/dialogs/MIDICCSettingsPane.h"

#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/links/CaptureParamLink.h"
#include "datamodel/capture/links/MultipleCaptureParamLink.h"
#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/TextFormat.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/layout/LightWidgetLayoutCell.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/windows/Cursor.h"
#include "layout/GroupLayoutCell.h"
#include "layout/TableLayoutCell.h"

#include <algorithm>
#include <string>

namespace Tovik::Audio::Plugin {

using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureParamLink;
using DataModel::Objects::CMultipleCaptureParamLink;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::EParamValueCurve;
using Layout::CGroupLayoutCell;
using Layout::CLayoutOptions;
using Layout::CTableLayoutCell;

namespace {

// A member of another object as a writable param. Whoever writes (a link, a learned message, a
// control) gets the value limited to the description's range: the records themselves do not
// clamp, and a channel or curve outside its range would be stored and sent as it is.
template <class TSource, class TStored>
class TMIDICCPaneValue final : public DataModel::TParamValueWrapper<TSource, TStored> {
    using Base = DataModel::TParamValueWrapper<TSource, TStored>;

public:
    TMIDICCPaneValue(TSource* source, typename Base::Getter getter, typename Base::Setter setter,
                     Core::IEventProvider* changed, const CParamInfo& info)
        : Base(source, getter, setter, changed) {
        // Has to be in place before the first write, because SetValue takes its limits from this
        // description.
        this->GetEditableInfo().Set(info);
    }

    // All writes through the wrapper pass here. On an output table a channel of 20 is stored as 16
    // and a channel of 0 as 1, whether it was typed, learned or sent from the All Parameters row.
    void SetValue(double value) override {
        Base::SetValue(DataModel::Objects::ClipParamValue(value, this->GetInfo()));
    }
};

CParamInfo MIDICCPaneSwitchInfo() {
    return CParamInfo(0, 0.0, 1.0, 0.0);
}

// Channel 0 exists only for input, and the default moves with the lower limit: 0 to 16 from 0 for
// an input, 1 to 16 from 1 for an output.
CParamInfo MIDICCPaneChannelInfo(bool output) {
    const double min = output ? 1.0 : 0.0;
    return CParamInfo(1, min, 16.0, min);
}

CParamInfo MIDICCPaneNumberInfo() {
    return CParamInfo(1, 0.0, 127.0, 65.0);
}

// The response curve: its 13 items in value order, the labels reversed on an output table.
CParamInfo MIDICCPaneResponseInfo(bool output) {
    // The default, 6, is the middle of the 0 to 12 range.
    CParamInfo info(1, 0.0, 12.0, 6.0);
    std::string labels;
    // A label's place in the list is its value, so the 13 labels take 12 separators. One more in
    // front would shift each label by a place.
    for (int item = 0; item <= 12; ++item) {
        if (item > 0)
            labels += ';';
        labels += GetParamValueCurveItemLabel(item, output);
    }
    info.SetValueToText(new DataModel::Objects::CEnumToText(labels.c_str(), 0), true);
    return info;
}

// The learn group's value: whichever row's button went down, every other one goes up.
double MIDICCPaneAlwaysOff(Containers::IConstIterator<Core::TIConstValue<double>>&) {
    // The iterator is left unread, because the answer is 0 whatever states the rows hold.
    return 0.0;
}

} // namespace

// Builds the content of one window's life into the pane's lists.
class CMIDICCSettingsPane::CBuilder {
public:
    // Both fonts start from the default font's description and change only weight and slant, so
    // headings keep the default face and size. A weight of 700 is bold.
    explicit CBuilder(CMIDICCSettingsPane& pane)
        : m_pane(pane)
        , m_boldFont(Graphics::GetDefaultFont().GetDescription())
        , m_boldItalicFont(Graphics::GetDefaultFont().GetDescription()) {
        m_boldFont.GetDescription().SetWeight(700);
        m_boldItalicFont.GetDescription().SetWeight(700);
        m_boldItalicFont.GetDescription().SetItalic(true);
    }

    void Build();

private:
    enum class EFont { normal, bold, boldItalic };

    // TStored is what the getter returns and the setter takes.
    template <class TStored, class TSource, class TGetter, class TSetter>
    ICaptureParam* AddValue(TSource* source, TGetter getter, TSetter setter,
                            Core::IEventProvider* changed, const CParamInfo& info) {
        // The pane's list owns the wrapper from the next line on. The returned pointer is borrowed
        // and ends when ReleaseContent clears that list.
        auto* value = new TMIDICCPaneValue<TSource, TStored>(source, getter, setter, changed, info);
        m_pane.m_values.emplace_back(value);
        return value;
    }
    CCaptureParam* AddParam(const CParamInfo& info);
    CMultipleCaptureParamLink* AddMultipleLink(bool pushOnJoining);
    // Disabled while "Use global setting" is on.
    void AddToEnableGroup(Core::IEnable& control);

    template <class TControl>
    TControl* AddNative(TControl* control, Core::C2DSize size);
    Layout::ILayoutCell* NativeCell(GUI::IWidget& widget);
    Layout::ILayoutCell* Text(const char* text, EFont font);
    Layout::ILayoutCell* Header(const char* first, const char* second, bool secondIsHint);
    // The editing controls of the table: each joins the enable group and takes the next cell.
    void AddCheckBox(ICaptureParam* value);
    void AddNumberBox(ICaptureParam* value);
    void AddResponseList(ICaptureParam* value);
    Layout::ILayoutCell* SwitchRow(Core::TIValue<bool>* value, const char* text, bool editing);

    // A cell carries no column number: its place follows from the order of the calls. Each row
    // must therefore add its cells in header order, blanks included.
    void AddCell(Layout::ILayoutCell* cell) {
        m_pane.m_table->AddCell(cell, CLayoutOptions(), true);
    }
    void AddEmptyCells(int count);
    void AddHeaderRow();
    void AddAllParametersRow();
    void AddParameterRow(const IConstCaptureParam& parameter, IMIDICCSetting& assignment);
    ICaptureParam* AddLearnButton(ICaptureParam* channel, ICaptureParam* number);
    void AddRangeEnd(IMIDICCSetting& assignment, const IConstCaptureParam& parameter, bool max);

    CMIDICCSettingsPane& m_pane;
    Graphics::CFont m_boldFont;
    Graphics::CFont m_boldItalicFont;
    // Set at the start of Build, before Text and AddRangeEnd insert their widgets into it.
    GUI::ILightWidget* m_root = nullptr;
    // Shared by all the Learn buttons, so that only one row listens at a time.
    CMultipleCaptureParamLink* m_learnGroup = nullptr;
    CMultipleCaptureParamLink* m_enableGroup = nullptr;
    // The channel and number of the last message, made in Build before the first row because each
    // Learn button links from them.
    IConstCaptureParam* m_messageChannel = nullptr;
    IConstCaptureParam* m_messageNumber = nullptr;
    // Stays null on an input table, which has no automation column; AddParameterRow uses it only
    // under the same output test.
    CMultipleCaptureParamLink* m_allAutomation = nullptr;
    // This link and the two below are made by the All Parameters row and joined by each parameter
    // row, so that row has to be built first.
    CMultipleCaptureParamLink* m_allMIDI = nullptr;
    CMultipleCaptureParamLink* m_allChannel = nullptr;
    CMultipleCaptureParamLink* m_allResponse = nullptr;
};

// Makes a value with no record behind it, used for the All Parameters controls and for the state
// of each Learn button.
CCaptureParam* CMIDICCSettingsPane::CBuilder::AddParam(const CParamInfo& info) {
    auto* param = new CCaptureParam();
    param->m_info.Set(info);
    // Starts at the default and not at anything the rows hold: a fresh output table shows channel
    // 1 and response 6 in its All Parameters row.
    param->SetValue(info.GetDefault());
    m_pane.m_values.emplace_back(param);
    return param;
}

// With pushOnJoining a target takes the source's state as soon as it is added; without it the link
// waits until a source is modified. The enable group and the Learn switches need the first, the
// All Parameters links and the learn group the second.
CMultipleCaptureParamLink* CMIDICCSettingsPane::CBuilder::AddMultipleLink(bool pushOnJoining) {
    auto* link = new CMultipleCaptureParamLink();
    m_pane.m_multipleLinks.emplace_back(link);
    link->m_triggerOnModificationOnly = !pushOnJoining;
    link->SetEnabled(true);
    return link;
}

// Wraps the control's enabled flag and makes it a target of the reversed group. As the group
// pushes on joining, a control built while the global setting is on is disabled from the start.
void CMIDICCSettingsPane::CBuilder::AddToEnableGroup(Core::IEnable& control) {
    m_enableGroup->AddTarget(
        AddValue<bool>(&control, &Core::IEnable::IsEnabled, &Core::IEnable::SetEnabled,
                       &control.GetEnabledChangedEvent(), MIDICCPaneSwitchInfo()));
}

template <class TControl>
TControl* CMIDICCSettingsPane::CBuilder::AddNative(TControl* control, Core::C2DSize size) {
    // Ownership passes to the pane at once. The parent's window must already exist when the
    // control's window is created; OnCreate sees to that before it builds.
    m_pane.m_nativeChildren.emplace_back(control);
    control->SetSize(size);
    control->CreateSystemObject(*m_pane.m_lightWidgets);
    return control;
}

Layout::ILayoutCell* CMIDICCSettingsPane::CBuilder::NativeCell(GUI::IWidget& widget) {
    return new GUI::CWidgetLayoutCell(widget, 0, 0, 0, Layout::kVerticalLayout);
}

Layout::ILayoutCell* CMIDICCSettingsPane::CBuilder::Text(const char* text, EFont font) {
    auto* widget = new GUI::LightWidgets::CTextLightWidget(true, true);
    const Graphics::IFont* shown = &Graphics::GetDefaultFont();
    if (font == EFont::bold)
        shown = &m_boldFont;
    else if (font == EFont::boldItalic)
        shown = &m_boldItalicFont;
    widget->GetDrawer().SetFont(*shown);
    widget->GetText().SetValue(text);
    // The root takes ownership of the text widget, so it appears in none of the pane's lists and
    // goes when ReleaseContent clears the light widget tree. The cell only refers to it.
    m_root->InsertChild(widget, true, nullptr);
    return new GUI::CLightWidgetLayoutCell(*widget, 0, 0, 0, Layout::kVerticalLayout);
}

// Stacks two lines in one cell. The second is bold where it completes the title, as in "Enable"
// over "MIDI", and plain where it is a hint, as in "CC" over "(0-127)".
Layout::ILayoutCell* CMIDICCSettingsPane::CBuilder::Header(const char* first, const char* second,
                                                           bool secondIsHint) {
    auto* group = new CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVerticalLayout);
    group->SetAutoSize(true);
    group->AddCell(Text(first, EFont::bold), CLayoutOptions(), true);
    group->AddCell(Text(second, secondIsHint ? EFont::normal : EFont::bold), CLayoutOptions(),
                   true);
    return group;
}

// A switch with editing false drives the enable group and must not join it as a target too:
// ticking it would disable the very box needed to untick it.
Layout::ILayoutCell* CMIDICCSettingsPane::CBuilder::SwitchRow(Core::TIValue<bool>* value,
                                                              const char* text, bool editing) {
    ICaptureParam* param =
        AddValue<bool>(value, &Core::TIValue<bool>::GetValue, &Core::TIValue<bool>::SetValue,
                       &value->GetValueChangedEvent(), MIDICCPaneSwitchInfo());
    if (!editing) // the enable group's source, "Use global setting" itself
        m_enableGroup->AddSource(param);
    auto* box = AddNative(new DataModel::GUIWidgets::CGUISysParamCheckBox(param), {13, 13});
    if (editing)
        AddToEnableGroup(*box);
    auto* row = new CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kHorizontalLayout);
    row->SetAutoSize(true);
    row->AddCell(NativeCell(*box), CLayoutOptions(), true);
    row->AddCell(Text(text, EFont::normal), CLayoutOptions(), true);
    return row;
}

// An empty group holds the place of a column; without it the cells that follow would slide left
// under the wrong headings.
void CMIDICCSettingsPane::CBuilder::AddEmptyCells(int count) {
    for (int i = 0; i < count; ++i)
        AddCell(new CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kHorizontalLayout));
}

// Sets the column plan the other rows have to follow: 11 columns for an input table, 12 for an
// output table with its automation column.
void CMIDICCSettingsPane::CBuilder::AddHeaderRow() {
    const bool output = m_pane.outputTable;
    m_pane.m_table->AddRow({});
    AddCell(Text("Parameter Name", EFont::bold));
    AddEmptyCells(1);
    if (output)
        AddCell(Header("Enable", "Autom.", false));
    AddCell(Header("Enable", "MIDI", false));
    AddCell(Header("Channel", output ? "(1-16)" : "(0-16)", true));
    AddCell(Header("CC", "(0-127)", true));
    // Blank headings above the Learn button and the two empty columns after it.
    AddEmptyCells(3);
    AddCell(Header("Control", "Response", false));
    AddCell(Header("Control", "Min", false));
    AddCell(Header("Control", "Max", false));
}

void CMIDICCSettingsPane::CBuilder::AddAllParametersRow() {
    const bool output = m_pane.outputTable;
    m_pane.m_table->AddRow({});
    m_pane.m_table->AddRow({});
    AddCell(Text("All Parameters ", EFont::boldItalic));
    AddEmptyCells(1);
    // Each control is the source of a link into the same control of every row; joining pushes
    // nothing, so opening the pane leaves the records as they are.
    auto addSwitch = [&](CMultipleCaptureParamLink*& link) {
        // The link is stored through the reference into the builder's member, where
        // AddParameterRow later finds it. The check box edits the free-standing value, and the
        // link carries each change to the rows.
        CCaptureParam* param = AddParam(MIDICCPaneSwitchInfo());
        link = AddMultipleLink(false);
        link->AddSource(param);
        AddCheckBox(param);
    };
    if (output)
        addSwitch(m_allAutomation);
    addSwitch(m_allMIDI);

    CCaptureParam* channel = AddParam(MIDICCPaneChannelInfo(output));
    m_allChannel = AddMultipleLink(false);
    m_allChannel->AddSource(channel);
    AddNumberBox(channel);
    // Skips the CC, Learn and two empty columns so that the response list lands under its heading.
    // The row has no CC number to share, and it ends after the response because range ends depend
    // on each parameter's own limits.
    AddEmptyCells(4);

    CCaptureParam* response = AddParam(MIDICCPaneResponseInfo(output));
    m_allResponse = AddMultipleLink(false);
    m_allResponse->AddSource(response);
    AddResponseList(response);
}

void CMIDICCSettingsPane::CBuilder::AddCheckBox(ICaptureParam* value) {
    auto* box = AddNative(new DataModel::GUIWidgets::CGUISysParamCheckBox(value), {13, 13});
    AddToEnableGroup(*box);
    AddCell(NativeCell(*box));
}

// Channels and controller numbers are whole but travel as doubles, so the text is formatted
// without decimals: 7 reads as "7".
void CMIDICCSettingsPane::CBuilder::AddNumberBox(ICaptureParam* value) {
    auto* box = AddNative(new DataModel::GUIWidgets::CGUISysParamTextEditBox(value), {30, 20});
    DataModel::Objects::CParamDataToText& text = box->GetParamTextControl().GetConverter();
    text.SetContent("{value}");
    text.m_valueConverter.SetFormat("%.0f");
    AddToEnableGroup(*box);
    AddCell(NativeCell(*box));
}

void CMIDICCSettingsPane::CBuilder::AddResponseList(ICaptureParam* value) {
    auto* list = new DataModel::GUIWidgets::CGUISysParamDropDownList(value);
    list->SetFont(Graphics::GetDefaultFont());
    // Shows the label of the curve and not its number; the labels come from the description built
    // in MIDICCPaneResponseInfo.
    list->GetTextViewer().GetConverter().SetContent("{text_value}");
    AddNative(list, {72, 22});
    // The 13 is the number of items MIDICCPaneResponseInfo describes, 0 to 12, and has to change
    // together with it.
    list->InitStorage(13, 13 * 8);
    AddToEnableGroup(*list);
    AddCell(NativeCell(*list));
}

// Two links lead from the last message into the row's own channel and number wrappers, and the
// button's value switches both on and off. With the button down, a message on channel 3 for
// controller 74 puts 3 and 74 into this row's record, limited like any other edit.
ICaptureParam* CMIDICCSettingsPane::CBuilder::AddLearnButton(ICaptureParam* channel,
                                                             ICaptureParam* number) {
    // Created disabled: a row learns only while its button is down.
    auto* channelLink = new CCaptureParamLink(m_messageChannel, channel);
    auto* numberLink = new CCaptureParamLink(m_messageNumber, number);
    m_pane.m_learnLinks.emplace_back(channelLink);
    m_pane.m_learnLinks.emplace_back(numberLink);

    CCaptureParam* learning = AddParam(MIDICCPaneSwitchInfo());
    // Pushes on joining, so the button's initial 0 reaches the enabled flags of both links as they
    // are added and confirms that they start switched off.
    CMultipleCaptureParamLink* switchLinks = AddMultipleLink(true);
    switchLinks->AddSource(learning);
    for (Core::IEnable* link :
         {static_cast<Core::IEnable*>(channelLink), static_cast<Core::IEnable*>(numberLink)})
        switchLinks->AddTarget(
            AddValue<bool>(link, &Core::IEnable::IsEnabled, &Core::IEnable::SetEnabled,
                           &link->GetEnabledChangedEvent(), MIDICCPaneSwitchInfo()));
    // The value is both source and target of the shared group. When one row's button goes down the
    // other rows' values become 0, and their own switch links then stop those rows from learning.
    m_learnGroup->AddSource(learning);
    m_learnGroup->AddTarget(learning);

    auto* button = new DataModel::GUIWidgets::CGUISysParamCheckBox(learning);
    // The button is a check box drawn as a push button: it stays down while its value is 1, which
    // is what keeps the row learning.
    button->SetPushLike(true);
    button->SetText("Learn");
    button->SetFont(Graphics::GetDefaultFont());
    AddNative(button, {60, 25});
    AddToEnableGroup(*button);
    AddCell(NativeCell(*button));
    return learning;
}

void CMIDICCSettingsPane::CBuilder::AddRangeEnd(IMIDICCSetting& assignment,
                                                const IConstCaptureParam& parameter, bool max) {
    const auto& described = parameter.GetInfo();
    // Works on a copy, because the name and the default differ from the parameter's. For a "Gain"
    // from -60 to 12 the two controls are "Min Gain" with default -60 and "Max Gain" with default
    // 12, and both accept the whole range.
    CParamInfo info(described);
    const std::string name = std::string(max ? "Max " : "Min ") + described.GetName();
    info.SetName(name.c_str());
    info.SetDefault(max ? described.GetMax() : described.GetMin());
    ICaptureParam* value =
        AddValue<double>(&assignment, max ? &IMIDICCSetting::GetMax : &IMIDICCSetting::GetMin,
                         max ? &IMIDICCSetting::SetMax : &IMIDICCSetting::SetMin,
                         assignment.GetChangedEvent(), info);

    auto* control = new DataModel::GUIWidgets::CGUIParamTextControl(value, nullptr, true, false);
    const char* unit = info.GetUnit();
    // A null unit and an empty one are treated alike, so that no stray space follows the value.
    control->GetViewer().GetConverter().SetContent(
        unit != nullptr && unit[0] != '\0' ? "{text_value} {unit}" : "{text_value}");
    Graphics::CTextDrawer& drawer = control->GetTextGraphics().GetDrawer();
    drawer.SetFont(Graphics::GetDefaultFont());
    Graphics::CTextFormat format;
    format.flags = Graphics::CTextFormat::kSingleLine;
    format.verticalAlign = Graphics::CTextFormat::kCenter;
    format.horizontalAlign = Graphics::CTextFormat::kRight;
    drawer.SetTextFormat(format);
    // The width is fixed and the height follows the text, which is why the next line sets 70 but
    // keeps the control's own height.
    drawer.SetAutoSize(false, true);
    control->SetSize({70, control->GetSize().height});
    control->SetPixelRange(100);
    // A cursor that could not be created is passed over, and the control keeps the one it has.
    if (std::unique_ptr<GUI::CCursor> cursor{GUI::CCursor::CreateStandard(7)})
        control->SetCursor(cursor.get());
    // Unlike the native controls, this one belongs to the light widget tree and is destroyed by
    // ClearContent, before the value it shows is cleared.
    m_root->InsertChild(control, true, nullptr);
    AddToEnableGroup(*control);
    AddCell(new GUI::CLightWidgetLayoutCell(*control, 0, 0, 0, Layout::kVerticalLayout));
}

// Builds one row whose wrappers each cover one field of the same record and share its changed
// event. The cells must come in the order AddHeaderRow laid down.
void CMIDICCSettingsPane::CBuilder::AddParameterRow(const IConstCaptureParam& parameter,
                                                    IMIDICCSetting& assignment) {
    using S = IMIDICCSetting;
    const bool output = m_pane.outputTable;
    Core::IEventProvider* changed = assignment.GetChangedEvent();
    m_pane.m_table->AddRow({});
    AddCell(Text(parameter.GetInfo().GetName(), EFont::normal));
    AddEmptyCells(1);

    auto addSwitch = [&](bool (S::*getter)() const, void (S::*setter)(bool),
                         CMultipleCaptureParamLink* all) {
        ICaptureParam* value =
            AddValue<bool>(&assignment, getter, setter, changed, MIDICCPaneSwitchInfo());
        // Joining pushes nothing, so the record keeps its value until someone uses the All
        // Parameters control.
        all->AddTarget(value);
        AddCheckBox(value);
    };
    if (output)
        addSwitch(&S::IsAutomationEnabled, &S::SetAutomationEnabled, m_allAutomation);
    addSwitch(&S::IsMIDIEnabled, &S::SetMIDIEnabled, m_allMIDI);

    // Returns the wrapper as well as adding its box, because the channel also joins the All
    // Parameters link and both numbers are the targets of the Learn links.
    auto addNumberBox = [&](int (S::*getter)() const, void (S::*setter)(int),
                            const CParamInfo& info) {
        ICaptureParam* value = AddValue<int>(&assignment, getter, setter, changed, info);
        AddNumberBox(value);
        return value;
    };
    ICaptureParam* channel =
        addNumberBox(&S::GetChannel, &S::SetChannel, MIDICCPaneChannelInfo(output));
    m_allChannel->AddTarget(channel);
    ICaptureParam* number = addNumberBox(&S::GetNumber, &S::SetNumber, MIDICCPaneNumberInfo());
    AddLearnButton(channel, number);
    // Learn took the first of the three columns with blank headings; these two cells fill the
    // others.
    AddEmptyCells(2);

    ICaptureParam* response = AddValue<EParamValueCurve>(&assignment, &S::GetCurve, &S::SetCurve,
                                                         changed, MIDICCPaneResponseInfo(output));
    m_allResponse->AddTarget(response);
    AddResponseList(response);

    // Minimum before maximum, as in the header row.
    AddRangeEnd(assignment, parameter, false);
    AddRangeEnd(assignment, parameter, true);
}

// What the rows share is made before the first of them: the root, the last message's channel and
// number, the two groups and the All Parameters links. The helpers use these members without
// testing them, so the order matters.
void CMIDICCSettingsPane::CBuilder::Build() {
    CMIDICCSettingsPane& pane = m_pane;
    const bool output = pane.outputTable;
    m_root = pane.m_lightWidgets->GetRootLightWidget();

    // The last control change, read whenever the proxy reports a new one.
    using M = IConstMIDICCMessage;
    Core::IEventProvider* messageChanged = &pane.m_lastMessage->GetChangedEvent();
    // A read-only wrapper: the message is only ever a source. The pane's list owns it, and the
    // builder's member is a borrowed pointer for the rows.
    auto* messageChannel = new DataModel::TConstParamValueWrapper<M, int>(
        pane.m_lastMessage, &M::GetChannel, messageChanged);
    messageChannel->GetEditableInfo().Set(MIDICCPaneChannelInfo(output));
    pane.m_values.emplace_back(messageChannel);
    m_messageChannel = messageChannel;
    auto* messageNumber = new DataModel::TConstParamValueWrapper<M, int>(
        pane.m_lastMessage, &M::GetNumber, messageChanged);
    messageNumber->GetEditableInfo().Set(MIDICCPaneNumberInfo());
    pane.m_values.emplace_back(messageNumber);
    m_messageNumber = messageNumber;

    // Must not push on joining: adding a row's Learn button would otherwise already set off the
    // group while the table is still being built.
    m_learnGroup = AddMultipleLink(false);
    m_learnGroup->SetMuxFunction(&MIDICCPaneAlwaysOff);
    m_enableGroup = AddMultipleLink(true);
    // Reversed, the switch's 1 (global setting on) arrives at the controls as 0 and disables them.
    m_enableGroup->SetReverse(true);

    auto* content = new CGroupLayoutCell(0, 0, 15, 5, 15, Layout::kVerticalLayout);
    content->SetAutoSize(true);
    auto* host = new GUI::CWidgetLayoutCell(*pane.m_lightWidgets, 0, 0, 0, Layout::kVerticalLayout);
    host->SetAutoSize(true);
    host->AddCell(content, CLayoutOptions(), true);
    // The host cell owns the whole layout tree from here on. The table pointer set below only
    // points into that tree and is reset together with it.
    pane.m_layout.reset(host);

    CLayoutOptions left;
    left.SetHAlign(0);
    // Comes before the other controls, so that the enable group has its source when they join.
    // Without the value the group has no source, and nothing here disables the controls.
    if (pane.m_useGlobal != nullptr)
        content->AddCell(SwitchRow(pane.m_useGlobal, "Use global setting", false), left, true);
    // The table's direction and this value are read only while the content is built, so they have
    // to be set before the window is created.
    if (!output && pane.sendMIDIEvents != nullptr)
        content->AddCell(
            SwitchRow(pane.sendMIDIEvents, "Send MIDI events when parameters values change", true),
            left, true);
    pane.m_table = new CTableLayoutCell(0, 0, 0, 0, 10, 5);
    pane.m_table->SetAutoSize(true);
    content->AddCell(pane.m_table, left, true);

    AddHeaderRow();
    AddAllParametersRow();
    CTableLayoutCell::CRowOptions spacer;
    spacer.height = 5;
    pane.m_table->AddRow(spacer);

    // Parameters and assignments are paired by index and the shorter list sets the count: 10
    // assignments against 8 parameters give 8 rows.
    const int rows = std::min(pane.m_assignments->GetCount(), pane.m_parameters->GetCount());
    for (int i = 0; i < rows; ++i) {
        const IConstCaptureParam* parameter = pane.m_parameters->GetItem(i);
        IMIDICCSetting* assignment = pane.m_assignments->GetItem(i);
        // A null on either side skips that row only; the index moves on, so the later pairs still
        // match.
        if (parameter != nullptr && assignment != nullptr)
            AddParameterRow(*parameter, *assignment);
    }

    // The layout is enabled only now, with all the cells in place, and the position set next
    // anchors the host at the top left.
    host->SetLayoutEnabled(true, false);
    host->SetPosition({0.0, 0.0});
    pane.SetContent(pane.m_lightWidgets.get(), false);
    pane.ShowHorizontalScrollBar(true);
    pane.ShowVerticalScrollBar(true);
    // The controls are made visible first and their host last. A child window shows only while its
    // parent does, so the table can appear as a whole.
    for (const auto& child : pane.m_nativeChildren)
        child->SetVisible(true);
    pane.m_lightWidgets->SetVisible(true);
}

// Keeps the pointers and makes the host; the table waits for the window. The last message and both
// lists must not be null by then, as Build uses them without a test, while the global switch may
// be null.
CMIDICCSettingsPane::CMIDICCSettingsPane(IConstMIDICCMessage* lastMessage,
                                         const IParams* parameters, IMIDICCSettings* assignments,
                                         Core::TIValue<bool>* useGlobal)
    : m_lastMessage(lastMessage)
    , m_parameters(parameters)
    , m_assignments(assignments)
    , m_useGlobal(useGlobal)
    , m_forwarder(CScrollablePane::GetEventsHandler())
    , m_lightWidgets(std::make_unique<GUI::CLightWidgetAdapter>(
          new GUI::LightWidgets::CGraphicsLightWidget(
              new Graphics::CColorDrawer(GUI::LightWidgets::GetSystemDrawColor(3), false), true),
          true)) {
    SetHorizontalStep(5);
    SetVerticalStep(20);
}

CMIDICCSettingsPane::~CMIDICCSettingsPane() {
    // The content goes first, while the host it is attached to is still alive. The scrolling base
    // then drops its pointer to the host before the members are destroyed.
    ReleaseContent();
    SetContent(nullptr, false);
}

bool CMIDICCSettingsPane::OnCreate(const GUI::IWindowCreateEvent& event) {
    if (!m_forwarder.OnCreate(event))
        return false;
    // Clears whatever an earlier window left behind, so the lists never hold two builds at once.
    ReleaseContent();
    // The host's window is made only if there is none yet. If that fails the content is not built
    // and the lists stay empty.
    if (m_lightWidgets->GetHandle() == nullptr && !m_lightWidgets->CreateSystemObject(*this))
        return false;
    BuildContent();
    return true;
}

void CMIDICCSettingsPane::OnDestroy(const GUI::IEvent& event) {
    // The children's windows go with this one, after it: a widget that destroys its own window
    // now would be refused and stay attached to it, so each lets go of its window first.
    for (const auto& child : m_nativeChildren)
        child->Detach();
    ReleaseContent();
    m_forwarder.OnDestroy(event);
}

void CMIDICCSettingsPane::BuildContent() {
    // The builder is a temporary: its fonts and borrowed pointers end with this statement, and
    // what has to last is already in the pane's lists.
    CBuilder(*this).Build();
}

// Runs from OnCreate, OnDestroy and the destructor, so it may find nothing to release; the loops
// and clears then have no effect.
void CMIDICCSettingsPane::ReleaseContent() {
    // Nothing may write into a record from here on, whatever changes meanwhile.
    for (const auto& link : m_learnLinks)
        link->SetTarget(nullptr);
    // All the links are disconnected before the first is destroyed, because they share values: a
    // Learn state belongs both to the learn group and to its row's switch link.
    for (const auto& link : m_multipleLinks)
        link->Disconnect();
    // The multiple links go before the learn links, whose enabled flags some of them drive.
    m_multipleLinks.clear();
    m_learnLinks.clear();
    // The layout watches the widgets' sizes; it goes before them.
    m_table = nullptr;
    m_layout.reset();
    // The light widgets before the native ones: emptying the tree redraws the host, which walks
    // its child windows.
    m_lightWidgets->ClearContent();
    m_nativeChildren.clear();
    // The values go last, since the links and controls released above were built on plain pointers
    // to them.
    m_values.clear();
}

} // namespace Tovik::Audio::Plugin
