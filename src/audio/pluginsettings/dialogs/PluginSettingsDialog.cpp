#include "audio/pluginsettings/dialogs/PluginSettingsDialog.h"

#include "graphics/drawing/Align.h"
#include "gui/GUIUtilities.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/windows/Cursor.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutOptions.h"
#include "serialization/DataStream.h"

#include <iterator>

namespace Tovik::Audio::Plugin {

namespace {

// The standard cursor of an application that is starting: the arrow with the busy sign.
constexpr int kSettingsDialogBusyCursor = 11;
constexpr int kSettingsDialogMargin = 4;
constexpr int kSettingsDialogSpacing = 4;
constexpr int kSettingsDialogButtonMargin = 2;
constexpr int kSettingsDialogButtonSpacing = 5;
constexpr Core::C2DSize kSettingsDialogPageSize{735, 510};
constexpr Core::C2DPoint kSettingsDialogPagePosition{5, 24};
constexpr Core::C2DSize kSettingsDialogTabsSize{750, 540};

// The busy cursor while the window builds its content; the previous one comes back whatever the
// outcome.
class CSettingsDialogBusyCursor {
public:
    CSettingsDialogBusyCursor()
        : m_previous(GUI::SetMouseCursor(GUI::LoadStandardCursor(kSettingsDialogBusyCursor))) {}
    ~CSettingsDialogBusyCursor() { GUI::SetMouseCursor(m_previous); }
    CSettingsDialogBusyCursor(const CSettingsDialogBusyCursor&) = delete;
    CSettingsDialogBusyCursor& operator=(const CSettingsDialogBusyCursor&) = delete;

private:
    Platform::Win::HCURSOR m_previous;
};

bool HasSettingsRecords(const IMIDICCSettings* assignments) {
    return assignments != nullptr && assignments->GetCount() > 0;
}

} // namespace

CPluginSettingsDialog::CPluginSettingsDialog(
    IConstMIDICCMessage* messageSource, DataModel::CCaptureText& skinFile,
    const CMIDICCSettingsPane::IParams* inputParams, IMIDICCSettings* inputAssignments,
    const CMIDICCSettingsPane::IParams* outputParams, IMIDICCSettings* outputAssignments,
    CRefreshRateValue* outputRefreshRate, CSwitchValue* useGlobalSkin,
    CSwitchValue* inputUsesGlobal, CSwitchValue* outputUsesGlobal,
    CSwitchValue* sendMIDIOnParamChange)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsHandler())
    , m_generalPane(skinFile, useGlobalSkin, outputRefreshRate)
    , m_inputPane(messageSource, inputParams, inputAssignments, inputUsesGlobal)
    , m_outputPane(messageSource, outputParams, outputAssignments, outputUsesGlobal)
    , m_inputAssignments(inputAssignments)
    , m_outputAssignments(outputAssignments) {
    m_inputPane.sendMIDIEvents = sendMIDIOnParamChange;
    m_outputPane.outputTable = true;
    SetCloseOnEscape(true);
}

CPluginSettingsDialog::~CPluginSettingsDialog() {
    // The window goes first, while the pages it shows still exist to hear of their destruction.
    DestroySystemObject();
    if (m_okCommand != nullptr)
        m_okButton.GetClickedEvent().RemoveListener(m_okCommand.get());
    if (m_cancelCommand != nullptr)
        m_cancelButton.GetClickedEvent().RemoveListener(m_cancelCommand.get());
    m_okCommand.reset();
    m_cancelCommand.reset();
}

bool CPluginSettingsDialog::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateDialogWindow(owner, 0);
}

bool CPluginSettingsDialog::HasGeneralTab() const {
    return m_generalPane.HasRefreshRateParam() || m_generalPane.IsSkinChoiceEnabled();
}

bool CPluginSettingsDialog::OnCreate(const GUI::IWindowCreateEvent& event) {
    const CSettingsDialogBusyCursor busy;
    GUI::CWidgetEventsTarget::OnCreate(event);
    GUI::IWidget* content = GetContentWidget();
    if (content == nullptr)
        return false;

    // The layout is computed once, here: the cells exist only for this creation.
    GUI::CWidgetLayoutCell column(*content, kSettingsDialogMargin, kSettingsDialogMargin,
                                  kSettingsDialogSpacing, Layout::kVerticalLayout);
    column.SetAutoSize(true);

    m_tabWidget.SetVisible(true);
    m_tabWidget.CreateSystemObject(*content);
    const auto addPage = [this](GUI::Widgets::CScrollablePane& page, const char* caption) {
        page.SetSize(kSettingsDialogPageSize);
        page.SetPosition(kSettingsDialogPagePosition);
        m_tabWidget.AddTab(&page, caption, false);
    };
    if (HasGeneralTab())
        addPage(m_generalPane, "General");
    if (HasSettingsRecords(m_inputAssignments))
        addPage(m_inputPane, "Control Input");
    if (HasSettingsRecords(m_outputAssignments))
        addPage(m_outputPane, "Control Output");
    m_tabWidget.SetSize(kSettingsDialogTabsSize);
    // The cell takes the widget's size when it is made.
    column.AddCell(new GUI::CWidgetLayoutCell(m_tabWidget, 0, 0, 0, Layout::kVerticalLayout), {},
                   true);

    for (GUI::Widgets::CButton* button : {&m_okButton, &m_cancelButton}) {
        button->SetVisible(true);
        button->CreateSystemObject(*content);
    }
    m_okButton.SetText("Ok");
    m_cancelButton.SetText("Cancel");

    auto* buttons =
        new Layout::CGroupLayoutCell(0, 0, kSettingsDialogButtonMargin, kSettingsDialogButtonMargin,
                                     kSettingsDialogButtonSpacing, Layout::kHorizontalLayout);
    buttons->SetAutoSize(true);
    buttons->AddCell(new GUI::CWidgetLayoutCell(m_okButton, 0, 0, 0, Layout::kVerticalLayout), {},
                     true);
    buttons->AddCell(new GUI::CWidgetLayoutCell(m_cancelButton, 0, 0, 0, Layout::kVerticalLayout),
                     {}, true);
    Layout::CLayoutOptions rightAligned;
    rightAligned.SetHAlign(Core::Align::kRight);
    rightAligned.SetVAlign(Core::Align::kVCenter);
    column.AddCell(buttons, rightAligned, true);

    column.SetLayoutEnabled(true, false);
    column.SetPosition({0.0, 0.0});

    // A window created again keeps its one listener per button.
    if (m_okCommand == nullptr) {
        m_okCommand = std::make_unique<Core::TCommand<CPluginSettingsDialog>>(
            this, &CPluginSettingsDialog::OnOk);
        m_okButton.GetClickedEvent().AppendListener(m_okCommand.get());
    }
    if (m_cancelCommand == nullptr) {
        m_cancelCommand = std::make_unique<Core::TCommand<CPluginSettingsDialog>>(
            this, &CPluginSettingsDialog::OnCancel);
        m_cancelButton.GetClickedEvent().AppendListener(m_cancelCommand.get());
    }
    return true;
}

void CPluginSettingsDialog::OnDestroy(const GUI::IEvent& event) {
    // The pages are members: the tab widget only forgets them.
    m_tabWidget.RemoveAllTabs();
    GUI::CWidgetEventsTarget::OnDestroy(event);
}

void CPluginSettingsDialog::SelectTab(int index) {
    if (index < 0)
        return;
    // The logical number counts the tabs this form has before it.
    const bool present[] = {HasGeneralTab(), HasSettingsRecords(m_inputAssignments),
                            HasSettingsRecords(m_outputAssignments)};
    if (index >= static_cast<int>(std::size(present)) || !present[index])
        return;
    int tab = 0;
    for (int i = 0; i < index; ++i)
        tab += present[i] ? 1 : 0;
    m_tabWidget.SetCurrentIndex(tab);
}

bool CPluginSettingsDialog::ShowModal() {
    // A dialog shown again starts unaccepted: only its own "Ok" answers true.
    m_result = false;
    RunModal(true);
    return m_result;
}

bool CPluginSettingsDialog::Serialize(Serialization::IWriteDataStream& stream) const {
    const int version = 0;
    // The selected index is read through the widget, which answers for its live control.
    const int tab = const_cast<GUI::Widgets::CTabWidget&>(m_tabWidget).GetCurrentIndex();
    const bool versionWritten = stream.WriteInt("v", version);
    return stream.WriteInt("tab", tab) && versionWritten;
}

bool CPluginSettingsDialog::DeSerialize(const Serialization::IReadDataStream& stream) {
    int version = 0;
    int tab = 0;
    if (!stream.ReadInt("v", version) || !stream.ReadInt("tab", tab))
        return false;
    // The stored index is the tab widget's own; one beyond the tabs is refused there.
    m_tabWidget.SetCurrentIndex(tab);
    return true;
}

void CPluginSettingsDialog::OnOk() {
    m_result = true;
    DestroySystemObject();
}

void CPluginSettingsDialog::OnCancel() {
    m_result = false;
    DestroySystemObject();
}

} // namespace Tovik::Audio::Plugin
