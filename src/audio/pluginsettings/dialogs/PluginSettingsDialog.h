#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MIDIController.h"
#include "audio/pluginsettings/dialogs/GeneralSettingsPane.h"
#include "audio/pluginsettings/dialogs/MIDICCSettingsPane.h"
#include "core/Command.h"
#include "gui/controls/Button.h"
#include "gui/controls/TabWidget.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/windows/Window.h"
#include "serialization/Serialize.h"

#include <memory>

namespace Tovik::DataModel {
class CCaptureText;
} // namespace Tovik::DataModel

namespace Tovik::Audio::Plugin {

// The modal window in which the user edits the plug-in's settings: up to three tabs, "General"
// (skin file and output data refresh rate), "Control Input" and "Control Output" (the MIDI and
// automation assignments of the input and output parameters), over "Ok" and "Cancel".
//
// The dialog never touches the plug-in: it edits values and record lists its opener copied for
// it, and only reports whether the user left it with "Ok"; the opener commits the copies then.
// "Cancel", Escape and the close box answer false. A tab exists only when it has something to
// edit ("General" with a refresh rate or the skin choice on, the MIDI tabs with records), so the
// tab widget's indices shift with the form; SelectTab takes the logical numbers (0 General,
// 1 Control Input, 2 Control Output), while the remembered state holds the tab widget's own index,
// which the opener keeps per form.
//
// Ownership: every value handed to the constructor is borrowed and outlives the dialog; the panes,
// the tab widget, the buttons and their commands are the dialog's. The window's thread only.
class CPluginSettingsDialog : public Serialization::ISerializable,
                              public GUI::CWindow,
                              public GUI::CWidgetEventsTarget {
public:
    using CRefreshRateValue = CGeneralSettingsPane::CRefreshRateValue;
    using CSwitchValue = CGeneralSettingsPane::CUseGlobalSkinValue;

    // The five last values may be null, which leaves out the control that edits them.
    CPluginSettingsDialog(IConstMIDICCMessage* messageSource, DataModel::CCaptureText& skinFile,
                          const CMIDICCSettingsPane::IParams* inputParams,
                          IMIDICCSettings* inputAssignments,
                          const CMIDICCSettingsPane::IParams* outputParams,
                          IMIDICCSettings* outputAssignments, CRefreshRateValue* outputRefreshRate,
                          CSwitchValue* useGlobalSkin, CSwitchValue* inputUsesGlobal,
                          CSwitchValue* outputUsesGlobal, CSwitchValue* sendMIDIOnParamChange);
    ~CPluginSettingsDialog() override;
    CPluginSettingsDialog(const CPluginSettingsDialog&) = delete;
    CPluginSettingsDialog& operator=(const CPluginSettingsDialog&) = delete;

    // Whether "General" offers the skin file; set before the window is created.
    void EnableSkinChoice(bool enable) { m_generalPane.EnableSkinChoice(enable); }

    // Selects a tab by its logical number (0 General, 1 Control Input, 2 Control Output) among
    // the tabs that exist; a negative number or a tab this form lacks leaves the selection.
    void SelectTab(int index);
    // Runs the window modally, its owner disabled meanwhile: true only when "Ok" ended it. At
    // once false when the window does not exist.
    bool ShowModal();

    // The remembered state: "v" 0 and "tab", the tab widget's own index.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    void OnOk();
    void OnCancel();

    // What the window shows, for the opener's checks.
    GUI::Widgets::CTabWidget& GetTabWidget() { return m_tabWidget; }
    CGeneralSettingsPane& GetGeneralPane() { return m_generalPane; }
    CMIDICCSettingsPane& GetInputPane() { return m_inputPane; }
    CMIDICCSettingsPane& GetOutputPane() { return m_outputPane; }
    GUI::Widgets::CButton& GetOkButton() { return m_okButton; }
    GUI::Widgets::CButton& GetCancelButton() { return m_cancelButton; }

    // CWindow: an overlapped, sizable window that clips its children, in the button-face colour.
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // Builds the tabs, the buttons and the layout; false, failing the creation, without a
    // content widget.
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

private:
    bool HasGeneralTab() const;

    std::unique_ptr<Core::TCommand<CPluginSettingsDialog>> m_okCommand;
    std::unique_ptr<Core::TCommand<CPluginSettingsDialog>> m_cancelCommand;
    GUI::Widgets::CTabWidget m_tabWidget;
    CGeneralSettingsPane m_generalPane;
    CMIDICCSettingsPane m_inputPane;
    CMIDICCSettingsPane m_outputPane;
    GUI::Widgets::CButton m_okButton;
    GUI::Widgets::CButton m_cancelButton;
    bool m_result = false;
    IMIDICCSettings* m_inputAssignments;
    IMIDICCSettings* m_outputAssignments;
};

} // namespace Tovik::Audio::Plugin
