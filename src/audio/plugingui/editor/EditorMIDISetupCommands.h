#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/pluginsettings/MIDILearner.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/threads/MutexThreadInvoker.h"
#include "datamodel/capture/EventProviderMTProxy.h"

#include <memory>

namespace Tovik::DataModel::Objects {
class IConstParamInfo;
} // namespace Tovik::DataModel::Objects

namespace Tovik::GUI {
class IWidget;
} // namespace Tovik::GUI

namespace Tovik::Core {
template <class T>
class TIValue;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

class CGUIControlSetupDialog;
class CGUIActionTriggerSetupDialog;

// A setup command whose setup window goes with the editor's view: the view's window is its
// owner's, and a host that closes the view keeps its own window. Shown again, the setup window
// is made anew. The editor's window thread.
class IMIDISetupWindowHolder {
public:
    virtual void CloseSettingsWindow() = 0;

protected:
    ~IMIDISetupWindowHolder() = default;
};

// Runs the editor's model-refresh command on the window's thread for each notification of an
// event that the plug-in core may notify on another thread (a state applied on the host's
// thread): at once when the change is made on the window's thread, otherwise posted there.
// Without the window (the editor closed) a change made elsewhere refreshes nothing; the skin is
// refreshed as a whole when it opens again.
//
// Ownership: the source, the invoker and the command are borrowed and outlive the relay.
// Threads: construct and destroy on the window's thread; the source may notify on any thread
// (its listeners may be changed while others notify, as a CMTEventProvider's); once destroyed,
// nothing runs the command any more.
class CMIDISetupRefreshRelay {
public:
    CMIDISetupRefreshRelay(Core::IEventProvider& source, System::IThreadInvoker& windowInvoker,
                           Core::ICommand& refresh);
    ~CMIDISetupRefreshRelay();

    CMIDISetupRefreshRelay(const CMIDISetupRefreshRelay&) = delete;
    CMIDISetupRefreshRelay& operator=(const CMIDISetupRefreshRelay&) = delete;

private:
    // The source's side: its listener list takes changes from any thread, so they are made here.
    System::CMutexThreadInvoker m_sourceSide;
    DataModel::CEventProviderMTProxy m_relay;
    Core::ICommand& m_refresh;
};

// The menu of one input or output parameter ("Show_dsp.input3_ControlSetup"): learn the
// parameter's MIDI controller once or continuously, forget it, switch the output's automation,
// open the parameter's setup window, or the preset settings on the parameter's page. Every change
// made from the menu is one gesture of the skin; learning, switching the automation and editing in
// the setup window detach the plug-in from the global MIDI settings (the use-global value).
//
// Ownership: owns its learner and its setup window; the rest is borrowed and outlives it (the
// editor's setup actions own the command and go with the skin or the connection, which may
// happen while its menu is open: the menu's run then drops the choice and touches nothing of the
// command). Threads: the editor's window thread; the changed events it follows may fire on any
// thread.
class CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand : public Core::ICommand,
                                                        public IMIDISetupWindowHolder {
public:
    CMIDIAutomSetupMenuCommand(CAudioPluginSkinGUI& editor, GUI::IWidget& window,
                               IMIDICCSetting& setting, IConstMIDICCMessage& lastMessage,
                               const DataModel::Objects::IConstParamInfo& parameter,
                               Core::ICapture& capture, Core::TIValue<bool>* useGlobal, bool output,
                               Core::ICommand* refresh, Core::ICommand* allControls);
    ~CMIDIAutomSetupMenuCommand() override;

    CMIDIAutomSetupMenuCommand(const CMIDIAutomSetupMenuCommand&) = delete;
    CMIDIAutomSetupMenuCommand& operator=(const CMIDIAutomSetupMenuCommand&) = delete;

    void Execute() override;
    void CloseSettingsWindow() override;

    // The learning in progress (null when none) and the setup window once made, for checks.
    CMIDILearner* GetLearner() const { return m_learner.get(); }
    CGUIControlSetupDialog* GetSettingsWindow() const { return m_settingsWindow.get(); }

private:
    void Learn(bool oneShot, bool wasChecked);
    void ShowSettingsWindow();
    void OnEdited();

    CAudioPluginSkinGUI& m_editor;
    GUI::IWidget& m_window;
    IMIDICCSetting& m_setting;
    IConstMIDICCMessage& m_lastMessage;
    const DataModel::Objects::IConstParamInfo& m_parameter;
    Core::ICapture& m_capture;
    Core::TIValue<bool>* m_useGlobal;
    const bool m_output;
    std::unique_ptr<CMIDILearner> m_learner;
    std::unique_ptr<CGUIControlSetupDialog> m_settingsWindow;
    Core::ICommand* m_allControls;
    Core::TCommand<CMIDIAutomSetupMenuCommand> m_editedCommand;
    std::unique_ptr<CMIDISetupRefreshRelay> m_settingRelay;
    std::unique_ptr<CMIDISetupRefreshRelay> m_useGlobalRelay;
    // Cleared when the command goes, for the menu's run that outlives it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// What the two commands of a MIDI-triggered command share: the trigger, its setup window (made on
// first use, kept afterwards) and the refresh that follows the trigger's changes.
class CAudioPluginSkinGUI::CMIDITriggerSetupCommandBase : public Core::ICommand,
                                                          public IMIDISetupWindowHolder {
public:
    CMIDITriggerSetupCommandBase(CAudioPluginSkinGUI& editor, GUI::IWidget& window,
                                 IMIDIActionTriggerSetting& setting,
                                 IConstMIDICCMessage& lastMessage, const char* name,
                                 Core::ICapture& capture, Core::ICommand* refresh);
    ~CMIDITriggerSetupCommandBase() override;
    CMIDITriggerSetupCommandBase(const CMIDITriggerSetupCommandBase&) = delete;
    CMIDITriggerSetupCommandBase& operator=(const CMIDITriggerSetupCommandBase&) = delete;

    CGUIActionTriggerSetupDialog* GetSettingsWindow() const { return m_settingsWindow.get(); }
    void CloseSettingsWindow() override;

protected:
    // At the mouse, or centred over the editor.
    void ShowSettingsWindow(bool centred);

    CAudioPluginSkinGUI& m_editor;
    GUI::IWidget& m_window;
    IMIDIActionTriggerSetting& m_setting;
    IConstMIDICCMessage& m_lastMessage;
    Core::ICapture& m_capture;
    // Cleared when the command goes, for the menu's run that outlives it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    Core::CCharString m_name;
    std::unique_ptr<CGUIActionTriggerSetupDialog> m_settingsWindow;
    std::unique_ptr<CMIDISetupRefreshRelay> m_settingRelay;
};

// The menu of one MIDI-triggered command ("Next Preset", "Tap Tempo"): learn its trigger once or
// continuously, forget it, or open its setup window. Ownership and threads as the parameter menu.
class CAudioPluginSkinGUI::CMIDITriggerSetupMenuCommand : public CMIDITriggerSetupCommandBase {
public:
    using CMIDITriggerSetupCommandBase::CMIDITriggerSetupCommandBase;
    ~CMIDITriggerSetupMenuCommand() override = default;

    void Execute() override;

    CMIDITriggerLearner* GetLearner() const { return m_learner.get(); }

private:
    std::unique_ptr<CMIDITriggerLearner> m_learner;
};

// Opens the setup window of a MIDI-triggered command directly, centred over the editor (the
// presets menu's "Next Preset MIDI Settings..."). Ownership and threads as the parameter menu.
class CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand : public CMIDITriggerSetupCommandBase {
public:
    using CMIDITriggerSetupCommandBase::CMIDITriggerSetupCommandBase;
    ~CMIDITriggerSetupDialogCommand() override = default;

    void Execute() override;
};

} // namespace Tovik::Audio::Plugin
