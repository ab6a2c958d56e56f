/*
 * A modal dialog that edits how a hosted plug-in's inputs and outputs map to the host's channels.
 * The constructor makes one drop-down list per declared channel, and these outlive the window; the
 * other widgets and the layout are built in OnCreate and dropped in OnDestroy. Choices go straight
 * into the CProcessorIOMap: counts and the mute flag through parameters bound to it, channels
 * through one indexed command per list. A changed count comes back through OnCountsChanged, which
 * shows the matching rows and refills the lists from the map. RunDialog answers only whether Ok
 * closed the window.
 */
#include "audio/pluginhost/windows/AudioPluginIOWindow.h"

#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/io/ProcessorIOMap.h"
#include "audio/plugin/AudioPlugin.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "graphics/drawing/Align.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/TextFormat.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/controls/DropDownList.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/windows/WindowPlacement.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutOptions.h"

#include <cstdio>
#include <string>

namespace Tovik::Audio::PluginHost {

namespace {

constexpr int kIOWindowParamInteger = 1;
constexpr int kIOWindowParamBoolean = 0;
constexpr int kIOWindowLabelWidth = 120;
constexpr int kIOWindowCountListWidth = 140;
constexpr int kIOWindowChannelRowWidth = 140;
constexpr int kIOWindowChannelsMaxHeight = 420;
// Room for the lists' own items: a drop-down list shows a few of them when opened.
constexpr int kIOWindowListHeight = 200;
constexpr int kIOWindowCheckBoxSide = 13;
constexpr int kIOWindowButtonWidth = 75;
constexpr int kIOWindowButtonHeight = 23;

// The declared channel counts of the processor (0 without a processor or process information).
int IOWindowDeclaredChannels(const Plugin::IAudioProcessor* processor, bool output) {
    const DSP::IProcessInfo* info = processor != nullptr ? processor->GetProcessInfo() : nullptr;
    if (info == nullptr)
        return 0;
    return output ? info->GetOutputs().GetCount() : info->GetInputs().GetCount();
}

// The counts the processor runs with now, as opposed to the declared ones that bound the lists. 0
// without a processor or a current configuration; only the "Automatic (%d)" item shows it.
int IOWindowCurrentChannels(const Plugin::IAudioProcessor* processor, bool output) {
    const DSP::IIOConfiguration* current =
        processor != nullptr ? processor->GetCurrentIOConfiguration() : nullptr;
    if (current == nullptr)
        return 0;
    return output ? current->GetOutputs().GetCount() : current->GetInputs().GetCount();
}

// The counts and channels come from the hosted plug-in: every text is formatted with a bound.
std::string IOWindowFormat(const char* format, int value) {
    // Each format passed in takes exactly one int. The longest text, "Automatic (-2147483648)",
    // has 23 characters, so 64 leaves room; a longer format would be cut short, not overrun the
    // buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// What one creation of the window builds with.
struct CAudioPluginIOWindow::SBuild {
    GUI::IWidget& content;
    // The window's m_createdWidgets. It owns the widgets made during a build, while the layout
    // cells only refer to them.
    std::vector<std::unique_ptr<GUI::CWidget>>& created;

    // A text in its own light-widget adapter, placed by a widget layout cell.
    GUI::CWidgetLayoutCell* Text(const char* text, bool label, int fixedWidth = 0) {
        auto* widget = new GUI::LightWidgets::CTextLightWidget(true, true);
        Graphics::CTextDrawer& drawer = widget->GetDrawer();
        drawer.SetFont(Graphics::GetDefaultFont());
        // Labels are set on one line, left and centred vertically, to line up with the control
        // beside them; titles keep the drawer's own format.
        if (label) {
            Graphics::CTextFormat format;
            format.flags = Graphics::CTextFormat::kSingleLine;
            format.verticalAlign = Graphics::CTextFormat::kCenter;
            format.horizontalAlign = Graphics::CTextFormat::kLeft;
            drawer.SetTextFormat(format);
        }
        widget->GetText().SetValue(text);
        // Comes after the text is set, because the height is taken over from the widget's present
        // size and only the width is replaced. 0 leaves the width to the text.
        if (fixedWidth > 0) {
            drawer.SetAutoSize(false, true);
            widget->SetSize({fixedWidth, widget->GetSize().height});
        }
        auto* adapter = new GUI::CLightWidgetAdapter(widget, true);
        created.emplace_back(adapter);
        adapter->SetVisible(true);
        adapter->CreateSystemObject(content);
        return new GUI::CWidgetLayoutCell(*adapter, 0, 0, 0, Layout::kVerticalLayout);
    }

    // For widgets that already have an owner: the count lists and the check box in
    // m_createdWidgets, the channel lists in SChannels, the two buttons in the window itself.
    // Unlike Text, it therefore records nothing in created.
    GUI::CWidgetLayoutCell* Native(GUI::CWidget& widget, Core::C2DSize size) {
        widget.SetSize(size);
        widget.SetVisible(true);
        widget.CreateSystemObject(content);
        return new GUI::CWidgetLayoutCell(widget, 0, 0, 0, Layout::kVerticalLayout);
    }

    static Layout::CGroupLayoutCell* Group(int margin, int vMargin, int spacing, int type) {
        auto* group = new Layout::CGroupLayoutCell(0, 0, margin, vMargin, spacing, type);
        group->SetAutoSize(true);
        return group;
    }
};

CAudioPluginIOWindow::CAudioPluginIOWindow(DSP::CProcessorIOMap* ioMap,
                                           Plugin::IAudioProcessor* processor,
                                           int hostInputChannels, int hostOutputChannels)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsHandler())
    , m_ioMap(ioMap)
    , m_processor(processor)
    , m_inputCount(ioMap, &DSP::CProcessorIOMap::GetInputsCount,
                   &DSP::CProcessorIOMap::SetInputsCount)
    , m_outputCount(ioMap, &DSP::CProcessorIOMap::GetOutputsCount,
                    &DSP::CProcessorIOMap::SetOutputsCount)
    , m_mute(ioMap, &DSP::CProcessorIOMap::IsMuteUnusedChannels,
             &DSP::CProcessorIOMap::SetMuteUnusedChannels)
    , m_countsChanged(this, &CAudioPluginIOWindow::OnCountsChanged)
    , m_okCommand(&GetThreadInvoker(), this, &CAudioPluginIOWindow::OnOk)
    , m_cancelCommand(&GetThreadInvoker(), this, &CAudioPluginIOWindow::OnCancel) {
    // The declared counts are read once, here. They fix the range of the count parameters and the
    // number of channel lists for the life of this object.
    m_inputs.count = IOWindowDeclaredChannels(processor, false);
    m_outputs.count = IOWindowDeclaredChannels(processor, true);
    m_inputs.hostChannels = hostInputChannels;
    m_outputs.hostChannels = hostOutputChannels;
    // The range runs from -1, which is automatic and the default, to the declared count. With 2
    // inputs the values -1, 0, 1, 2 match the count list's items 0 to 3, so BuildLayout has to add
    // its items in that order.
    m_inputCount.GetEditableInfo().Set(
        DataModel::Objects::CParamInfo(kIOWindowParamInteger, -1, m_inputs.count, -1));
    m_outputCount.GetEditableInfo().Set(
        DataModel::Objects::CParamInfo(kIOWindowParamInteger, -1, m_outputs.count, -1));
    m_mute.GetEditableInfo().Set(DataModel::Objects::CParamInfo(kIOWindowParamBoolean, 0, 1, 0));
    m_inputCount.GetValueChangedEvent().AppendListener(&m_countsChanged);
    m_outputCount.GetValueChangedEvent().AppendListener(&m_countsChanged);

    // Lists and commands grow in step: command i carries the index i and listens to list i. The
    // destructor relies on this pairing to unhook them.
    for (SChannels* channels : {&m_inputs, &m_outputs}) {
        const auto handler = channels == &m_inputs ? &CAudioPluginIOWindow::OnInputChannelSelected
                                                   : &CAudioPluginIOWindow::OnOutputChannelSelected;
        for (int i = 0; i < channels->count; ++i) {
            channels->lists.push_back(std::make_unique<GUI::Widgets::CDropDownList>());
            // Held by pointer, so the address given to the event stays valid when the vector
            // grows.
            channels->commands.push_back(std::make_unique<CChannelCommand>(this, handler, i));
            channels->lists.back()->GetSelectionChangedEvent().AppendListener(
                channels->commands.back().get());
        }
    }

    GetDefaultButtonManager().AddButton(&m_okButton);
    m_okButton.GetClickedEvent().AppendListener(&m_okCommand);
    m_cancelButton.GetClickedEvent().AppendListener(&m_cancelCommand);
    SetCloseOnEscape(true);
}

// Order matters here: window, then listeners, then commands, then layout, then the lists. Each
// step lets go of something that the next one destroys.
CAudioPluginIOWindow::~CAudioPluginIOWindow() {
    // The window goes first, while the controls and commands still hear of it.
    DestroySystemObject();
    GetDefaultButtonManager().Clear();
    m_okButton.GetClickedEvent().RemoveListener(&m_okCommand);
    m_cancelButton.GetClickedEvent().RemoveListener(&m_cancelCommand);
    m_inputCount.GetValueChangedEvent().RemoveListener(&m_countsChanged);
    m_outputCount.GetValueChangedEvent().RemoveListener(&m_countsChanged);
    for (SChannels* channels : {&m_inputs, &m_outputs}) {
        for (std::size_t i = 0; i < channels->lists.size(); ++i)
            channels->lists[i]->GetSelectionChangedEvent().RemoveListener(
                channels->commands[i].get());
        // Only now, since the lists' events held the addresses of these commands until the loop
        // above removed them.
        channels->commands.clear();
    }
    // Must precede clearing the lists, because the layout cells refer to them. If OnDestroy has
    // already cleared the layout, this second call finds nothing left to do.
    ClearLayout();
    m_inputs.lists.clear();
    m_outputs.lists.clear();
}

bool CAudioPluginIOWindow::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateGenericWindow(owner, kFlagClose | kFlagSystemMenu | kFlagTitleBar);
}

bool CAudioPluginIOWindow::RunDialog(GUI::IObject* owner) {
    // Reset for each run. Only OnOk sets it to true, so any other way of closing the window
    // answers false, as does a window that could not be created.
    m_accepted = false;
    // Hidden until it has been created and centred, so that it is not seen jumping into place.
    SetVisible(false);
    Platform::Win::HWND ownerHandle = nullptr;
    // A window owner gives its own handle and any other object that of its parent. The cast of a
    // null owner yields null, which leaves the handle null.
    if (auto* window = dynamic_cast<GUI::IWindow*>(owner))
        ownerHandle = window->GetHandle();
    else if (owner != nullptr)
        ownerHandle = owner->GetParentHandle();
    if (!Create(ownerHandle))
        return false;
    GUI::CenterWindow(*this);
    SetVisible(true);
    BringToFront();
    RunModal(true);
    return m_accepted;
}

bool CAudioPluginIOWindow::OnCreate(const GUI::IWindowCreateEvent& event) {
    // The base class goes first: BuildLayout needs the content widget and creates the controls
    // inside it.
    const bool result = GUI::CWidgetEventsTarget::OnCreate(event);
    BuildLayout();
    return result;
}

void CAudioPluginIOWindow::OnDestroy(const GUI::IEvent& event) {
    GUI::CWidgetEventsTarget::OnDestroy(event);
    ClearLayout();
}

void CAudioPluginIOWindow::BuildLayout() {
    GUI::IWidget* content = GetContentWidget();
    if (content == nullptr)
        return;
    // A build starts from nothing, so pointers from an earlier window cannot mix with the new
    // cells. The channel lists are kept and placed again.
    ClearLayout();
    SBuild build{*content, m_createdWidgets};

    auto* root = new GUI::CWidgetLayoutCell(*content, 15, 10, 4, Layout::kVerticalLayout);
    m_root.reset(root);
    root->SetAutoSize(true);
    // Off while the cells are added one by one; turned on again at the end, once the tree is
    // complete.
    root->SetEventsEnabled(false);

    // The count rows: the list's item k + 1 stands for the count k, item 0 for automatic.
    for (bool output : {false, true}) {
        SChannels& channels = output ? m_outputs : m_inputs;
        CCountParam& param = output ? m_outputCount : m_inputCount;
        auto* row = SBuild::Group(0, 0, 0, Layout::kHorizontalLayout);
        root->AddCell(row, {}, true);
        GUI::CWidgetLayoutCell* label =
            build.Text(output ? "Audio Outputs:" : "Audio Inputs:", true, kIOWindowLabelWidth);
        row->AddCell(label, {}, true);

        auto* list = new DataModel::GUIWidgets::CGUISysParamDropDownList(&param, false);
        m_createdWidgets.emplace_back(list);
        list->SetFont(Graphics::GetDefaultFont());
        row->AddCell(build.Native(*list, {kIOWindowCountListWidth, kIOWindowListHeight}), {}, true);
        channels.countList = list;
        // -1 means the map is on automatic. The item then also tells the count in use, such as
        // "Automatic (2)". The text is made once per build and does not follow later changes of
        // the count.
        const int automatic = output ? m_ioMap->GetOutputsCount() : m_ioMap->GetInputsCount();
        list->AddItem(automatic == -1 ? IOWindowFormat("Automatic (%d)",
                                                       IOWindowCurrentChannels(m_processor, output))
                                            .c_str()
                                      : "Automatic");
        // Runs up to and including the declared count, because 0 is a choice too: 2 inputs give "0
        // Inputs", "1 Input", "2 Inputs".
        for (int k = 0; k <= channels.count; ++k) {
            std::string text = IOWindowFormat(output ? "%d Outputs" : "%d Inputs", k);
            // Drops the plural "s": "1 Inputs" becomes "1 Input".
            if (k == 1)
                text.pop_back();
            list->AddItem(text.c_str());
        }
        list->InvalidateAll();
    }

    // An empty cell, 8 high, as a gap between the count rows and the channel columns.
    root->AddCell(new Layout::CGroupLayoutCell(0, 8, 0, 0, 0, Layout::kVerticalLayout), {}, true);

    auto* channelsRow = SBuild::Group(0, 0, 4, Layout::kHorizontalLayout);
    channelsRow->SetInternalAlign(Core::Align::kHCenter, Core::Align::kTop);
    Layout::CLayoutOptions centred;
    centred.SetHAlign(Core::Align::kHCenter);
    root->AddCell(channelsRow, centred, true);
    for (bool output : {false, true}) {
        SChannels& channels = output ? m_outputs : m_inputs;
        auto* column = SBuild::Group(0, 0, 0, Layout::kVerticalLayout);
        Layout::CLayoutOptions top;
        // Aligned at the top, so that the shorter column starts level with the longer one when the
        // counts differ.
        top.SetVAlign(Core::Align::kTop);
        top.SetHAlign(Core::Align::kHCenter);
        channelsRow->AddCell(column, top, true);
        channels.title = build.Text(output ? "Output Channels" : "Input Channels", false);
        column->AddCell(channels.title, {}, true);
        auto* rows = SBuild::Group(4, 4, 0, Layout::kVerticalLayout);
        rows->SetMaxSize({0, kIOWindowChannelsMaxHeight});
        rows->SetReflow(true);
        column->AddCell(rows, {}, true);
        channels.rows.clear();
        // A row is made for every declared channel, whatever count is chosen now. A later change
        // of the count then only shows or hides rows and needs no rebuild.
        for (int i = 0; i < channels.count; ++i) {
            // Made directly, as Group passes 0 for the width and this row needs a fixed one.
            auto* row = new Layout::CGroupLayoutCell(kIOWindowChannelRowWidth, 0, 0, 0, 1,
                                                     Layout::kHorizontalLayout);
            row->SetAutoHeight(true);
            rows->AddCell(row, {}, true);
            // Numbered from 1 for the user, while the map counts from 0: row 0 reads "01.", row 9
            // "10.".
            row->AddCell(build.Text(IOWindowFormat("%02d.", i + 1).c_str(), true), {}, true);
            Layout::CLayoutOptions rest;
            rest.SetFlex(1.0f);
            GUI::Widgets::CDropDownList& list = *channels.lists[i];
            list.SetFont(Graphics::GetDefaultFont());
            row->AddCell(build.Native(list, {kIOWindowChannelRowWidth, kIOWindowListHeight}), rest,
                         true);
            channels.rows.push_back(row);
        }
    }
    // Both calls wait until the two columns stand: the first walks the titles and rows collected
    // above, the second fills the lists just placed.
    UpdateChannelRows();
    FillChannelLists();

    auto* muteRow = SBuild::Group(0, 0, 5, Layout::kHorizontalLayout);
    root->AddCell(muteRow, {}, true);
    auto* mute = new DataModel::GUIWidgets::CGUISysParamCheckBox(&m_mute);
    m_createdWidgets.emplace_back(mute);
    muteRow->AddCell(build.Native(*mute, {kIOWindowCheckBoxSide, kIOWindowCheckBoxSide}), {}, true);
    muteRow->AddCell(build.Text("Mute unused channels", true), {}, true);

    root->AddCell(new Layout::CGroupLayoutCell(0, 4, 0, 0, 0, Layout::kVerticalLayout), {}, true);

    auto* buttons = SBuild::Group(0, 0, 5, Layout::kHorizontalLayout);
    Layout::CLayoutOptions rightAligned;
    rightAligned.SetHAlign(Core::Align::kRight);
    rightAligned.SetVAlign(Core::Align::kVCenter);
    root->AddCell(buttons, rightAligned, true);
    buttons->AddCell(build.Native(m_okButton, {kIOWindowButtonWidth, kIOWindowButtonHeight}), {},
                     true);
    buttons->AddCell(build.Native(m_cancelButton, {kIOWindowButtonWidth, kIOWindowButtonHeight}),
                     {}, true);
    m_okButton.SetText("Ok");
    m_cancelButton.SetText("Cancel");
    GetDefaultButtonManager().SetDefaultButton(&m_okButton);

    root->SetEventsEnabled(true);
    root->SetLayoutEnabled(true, false);
    root->SetPosition({0.0, 0.0});
}

void CAudioPluginIOWindow::ClearLayout() {
    // The cells go before the widgets they refer to.
    m_root.reset();
    m_createdWidgets.clear();
    for (SChannels* channels : {&m_inputs, &m_outputs}) {
        // These point into the tree and the widgets just freed. Null and empty are what the query
        // methods and UpdateChannelRows take as "no layout".
        channels->title = nullptr;
        channels->rows.clear();
        channels->countList = nullptr;
    }
}

// Shows the first rows up to the map's count: with 8 declared and a count of 2, rows 0 and 1. On
// automatic the count is -1, so no row passes the test and the title is hidden as well, just as
// for 0.
void CAudioPluginIOWindow::UpdateChannelRows() {
    for (bool output : {false, true}) {
        SChannels& channels = output ? m_outputs : m_inputs;
        const int shown = output ? m_ioMap->GetOutputsCount() : m_ioMap->GetInputsCount();
        if (channels.title != nullptr)
            channels.title->SetDisplay(shown > 0);
        for (int i = 0; i < static_cast<int>(channels.rows.size()); ++i)
            channels.rows[i]->SetDisplay(i < shown);
    }
}

void CAudioPluginIOWindow::FillChannelLists() {
    // Keeps the selection handlers from writing to the map while the lists are being filled from
    // it.
    m_updating = true;
    for (bool output : {false, true}) {
        SChannels& channels = output ? m_outputs : m_inputs;
        for (int i = 0; i < channels.count; ++i) {
            GUI::Widgets::CDropDownList& list = *channels.lists[i];
            list.Clear();
            list.AddItem("None");
            for (int channel = 1; channel <= channels.hostChannels; ++channel)
                list.AddItem(IOWindowFormat("Channel %d", channel).c_str());
            const int mapped = output ? m_ioMap->GetOutputChannel(i) : m_ioMap->GetInputChannel(i);
            // Item 0 is "None" and item n is "Channel n", while the map counts channels from 0 and
            // holds -1 for none: -1 gives item 0, channel 0 gives item 1.
            const int item = mapped + 1;
            // A channel the host does not have is shown as "None": channel 5 with 2 host channels
            // asks for item 6 of 3. The map keeps its 5 until the user picks something, since
            // m_updating is set.
            list.SetSelection(item >= 0 && item < list.GetCount() ? item : 0);
        }
    }
    m_updating = false;
}

// Reads the count back from the map, so the map must already hold the new value when the event
// arrives.
void CAudioPluginIOWindow::OnCountsChanged() {
    UpdateChannelRows();
    FillChannelLists();
}

void CAudioPluginIOWindow::OnInputChannelSelected(int index) {
    // The reverse of the step in FillChannelLists: "None", item 0, is stored as -1 and "Channel 3"
    // as 2.
    if (!m_updating)
        m_ioMap->SetInputChannel(index, m_inputs.lists[index]->GetSelection() - 1);
}

void CAudioPluginIOWindow::OnOutputChannelSelected(int index) {
    if (!m_updating)
        m_ioMap->SetOutputChannel(index, m_outputs.lists[index]->GetSelection() - 1);
}

void CAudioPluginIOWindow::OnOk() {
    // Set before the window is destroyed, because RunDialog reads it as soon as the modal loop
    // ends.
    m_accepted = true;
    DestroySystemObject();
}

void CAudioPluginIOWindow::OnCancel() {
    // Changes only the answer of RunDialog; what was chosen is already in the map and is not taken
    // back here.
    m_accepted = false;
    DestroySystemObject();
}

// Null while no layout exists, that is before the window is created and after it is destroyed.
GUI::CWidget* CAudioPluginIOWindow::GetCountList(bool output) const {
    return output ? m_outputs.countList : m_inputs.countList;
}

// Works without a window too, as the channel lists exist from the constructor on. An index outside
// the declared channels gives null.
GUI::Widgets::CDropDownList* CAudioPluginIOWindow::GetChannelList(bool output, int index) const {
    const SChannels& channels = output ? m_outputs : m_inputs;
    return index >= 0 && index < channels.count ? channels.lists[index].get() : nullptr;
}

bool CAudioPluginIOWindow::IsChannelRowShown(bool output, int row) const {
    const SChannels& channels = output ? m_outputs : m_inputs;
    // A negative row asks about the column's title instead of a row. Without a layout the answer
    // is false for either.
    if (row < 0)
        return channels.title != nullptr && channels.title->IsDisplayed();
    return row < static_cast<int>(channels.rows.size()) && channels.rows[row]->IsDisplayed();
}

} // namespace Tovik::Audio::PluginHost
