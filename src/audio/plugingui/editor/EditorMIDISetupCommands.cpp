// The editor's MIDI learn, automation and trigger setup commands, and the actions through which
// skins and the presets menu reach them.
#include "audio/plugingui/editor/EditorMIDISetupCommands.h"

#include "appengine/skin/model/SkinModelExposure.h"
#include "audio/plugin/AudioEngineControl.h"
#include "audio/pluginsettings/dialogs/ActionTriggerSetupDialog.h"
#include "audio/pluginsettings/dialogs/ControlSetupDialog.h"
#include "core/NeverDestroyed.h"
#include "core/ScopedLock.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "gui/WidgetInterfaces.h"
#include "gui/menus/Menu.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowPlacement.h"

#include <algorithm>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

// Shows a setup window, creating its native window hidden and owned by the editor's window the
// first time (and again after the user closed it): top-most, at the mouse or centred over the
// editor, not modal.
void ShowMIDISetupWindow(GUI::CWindow& dialog, GUI::IWidget& owner, bool centred) {
    // IsCreated tells whether the native window exists, which is separate from the dialog object:
    // the CloseSettingsWindow methods destroy the former and keep the latter, so this branch runs
    // again on the next showing.
    if (!dialog.IsCreated()) {
        dialog.SetVisible(false);
        // When creation fails the function leaves without showing anything; the dialog object is
        // still there, so the next request tries again.
        if (!dialog.Create(owner.GetHandle()))
            return;
    }
    // Both placements happen while a newly made window is still hidden, so it does not appear in
    // one spot and then jump. A window already on screen is moved again by each request.
    if (centred)
        GUI::CenterWindow(dialog);
    dialog.MakeTopMost();
    if (!centred)
        dialog.SetPosition(GUI::GetMouseScreenPosition());
    dialog.SetVisible(true);
}

// The learn items' common rule: the learning in progress goes; a choice of the item that was
// checked only stops it, any other starts a learner of that mode. True when one started.
template <class TSetting>
bool ChooseMIDISetupLearning(std::unique_ptr<TMIDILearner<TSetting>>& learner,
                             IConstMIDICCMessage& source, TSetting& setting, bool oneShot,
                             bool wasChecked) {
    // The old learner goes whatever was chosen, so a command never has two learners writing to the
    // same setting. After this line the learner can no longer tell which mode was active, which is
    // why the caller passes wasChecked.
    learner.reset();
    if (wasChecked)
        return false;
    // The learner keeps working after the menu has closed, so source and setting, which it is
    // given here, have to outlive it. ReleaseMIDISetupCommands keeps to that by dropping the
    // commands before the message proxy.
    learner = std::make_unique<TMIDILearner<TSetting>>(source, setting, oneShot);
    learner->SetEnabled(true);
    return true;
}

// The learn items' checks: which mode is learning now.
template <class TLearner>
bool IsMIDISetupLearning(const std::unique_ptr<TLearner>& learner, bool oneShot) {
    // A learner that exists but is no longer enabled counts as not learning, so its item shows no
    // check and choosing that item starts a new one.
    return learner && learner->IsEnabled() && learner->IsOneShot() == oneShot;
}

// The three items both menus begin with, checked as the learner stands.
struct SMIDILearnItems {
    int once = -1;
    int continuous = -1;
    int unlearn = -1;
    bool onceChecked = false;
    bool continuousChecked = false;
};

// The checks are kept beside the item numbers because the learner can change while the menu is
// open. If "MIDI Learn Once" was checked at the opening and the learner finishes before the click,
// the choice still means "stop", as the user saw it, and starts no new learner.
template <class TLearner>
SMIDILearnItems AddMIDILearnItems(GUI::CPopupMenu& menu, const std::unique_ptr<TLearner>& learner) {
    SMIDILearnItems items;
    items.once = menu.AddTextItem("MIDI Learn Once", nullptr);
    items.continuous = menu.AddTextItem("MIDI Learn", nullptr);
    items.unlearn = menu.AddTextItem("MIDI Unlearn", nullptr);
    menu.AddSeparator();
    items.onceChecked = IsMIDISetupLearning(learner, true);
    items.continuousChecked = IsMIDISetupLearning(learner, false);
    menu.SetItemChecked(items.once, items.onceChecked);
    menu.SetItemChecked(items.continuous, items.continuousChecked);
    return items;
}

// The transport switches' descriptions, shared by every editor of the process.
const DataModel::Objects::IConstParamInfo& TransportSwitchInfo(bool recording) {
    // Both descriptions are built on the first call, whichever one is asked for. Commands and
    // their dialogs keep references to them, so they must stay valid beyond any single editor.
    static Core::TNeverDestroyed<DataModel::Objects::CParamInfo> play(
        0, 0, 1, 0, "Play", nullptr, nullptr, new DataModel::Objects::CEnumToText("Off;On"));
    static Core::TNeverDestroyed<DataModel::Objects::CParamInfo> record(
        0, 0, 1, 0, "Recording", nullptr, nullptr, new DataModel::Objects::CEnumToText("Off;On"));
    return recording ? record.Get() : play.Get();
}

// Gives null when there is no event to listen to or nothing to refresh, as for the transport
// switches, which have no global flag. Callers just hold the empty pointer; resetting it later
// does nothing.
std::unique_ptr<CMIDISetupRefreshRelay>
MakeMIDISetupRelay(Core::IEventProvider* source, GUI::IWidget& window, Core::ICommand* refresh) {
    if (source == nullptr || refresh == nullptr)
        return nullptr;
    return std::make_unique<CMIDISetupRefreshRelay>(*source, window.GetThreadInvoker(), *refresh);
}

} // namespace

// One run of a setup menu, a gesture of the skin from the menu's opening to the end of what the
// choice does. While the menu is open the host's other windows work, and one may delete the
// editor (the instance with it) or reconnect it, which deletes the command: the run holds the
// editor's command scope, the command's liveness and the skin's capture (the editor's, so good
// while the editor is), and once the menu has closed hands out a choice only when both are still
// there. Window thread.
class CAudioPluginSkinGUI::CMIDISetupMenuRun {
public:
    CMIDISetupMenuRun(CAudioPluginSkinGUI& editor, std::shared_ptr<const bool> commandAlive,
                      Core::ICapture& capture)
        : m_scope(editor)
        , m_commandAlive(std::move(commandAlive))
        , m_capture(capture) {
        // The capture opens before the menu is filled and shown, so what the choice changes falls
        // into the same gesture as the menu itself.
        m_capture.BeginCapture();
    }
    // This body runs before the members are destroyed, so the capture ends while the command scope
    // is still held. With the editor gone the capture is gone too, and the reference must not be
    // used.
    ~CMIDISetupMenuRun() {
        if (!m_scope.IsEditorGone())
            m_capture.EndCapture();
    }
    CMIDISetupMenuRun(const CMIDISetupMenuRun&) = delete;
    CMIDISetupMenuRun& operator=(const CMIDISetupMenuRun&) = delete;

    // The item chosen at the mouse; -1 when none was, or when the editor or the command went
    // while the menu was open (nothing of either may be touched then).
    int Track(GUI::CPopupMenu& menu, GUI::IWidget& window) {
        // The call returns once the menu has closed, and by then the command whose Execute is
        // running may have been deleted. The result therefore stays in a local, and the test below
        // reads only what the run itself holds.
        const int chosen = menu.TrackAt(window.GetHandle(), GUI::GetMouseScreenPosition());
        return m_scope.IsEditorGone() || !*m_commandAlive ? -1 : chosen;
    }

private:
    // Declared first and so destroyed last: the editor's scope covers the rest of the run's life.
    const CCommandScope m_scope;
    // A shared copy of the command's flag, not a pointer to the command: the flag can still be
    // read after the command's destructor has set it to false.
    const std::shared_ptr<const bool> m_commandAlive;
    Core::ICapture& m_capture;
};

// The refresh command is kept by reference and must outlive the relay. It is added as a listener
// here and taken off in the destructor, so the two calls have to name the same object.
CMIDISetupRefreshRelay::CMIDISetupRefreshRelay(Core::IEventProvider& source,
                                               System::IThreadInvoker& windowInvoker,
                                               Core::ICommand& refresh)
    : m_relay(&source, &windowInvoker, &m_sourceSide)
    , m_refresh(refresh) {
    m_relay.AppendListener(&m_refresh);
}

CMIDISetupRefreshRelay::~CMIDISetupRefreshRelay() {
    m_relay.RemoveListener(&m_refresh);
}

// ---------------------------------------------------------------------------------------------

CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::CMIDIAutomSetupMenuCommand(
    CAudioPluginSkinGUI& editor, GUI::IWidget& window, IMIDICCSetting& setting,
    IConstMIDICCMessage& lastMessage, const DataModel::Objects::IConstParamInfo& parameter,
    Core::ICapture& capture, Core::TIValue<bool>* useGlobal, bool output, Core::ICommand* refresh,
    Core::ICommand* allControls)
    : m_editor(editor)
    , m_window(window)
    , m_setting(setting)
    , m_lastMessage(lastMessage)
    , m_parameter(parameter)
    , m_capture(capture)
    , m_useGlobal(useGlobal)
    , m_output(output)
    , m_allControls(allControls)
    , m_editedCommand(this, &CMIDIAutomSetupMenuCommand::OnEdited)
    , m_settingRelay(MakeMIDISetupRelay(setting.GetChangedEvent(), window, refresh))
    , m_useGlobalRelay(MakeMIDISetupRelay(useGlobal ? &useGlobal->GetValueChangedEvent() : nullptr,
                                          window, refresh)) {}

// The flag is cleared first, so a menu run still on the stack sees that the command went. The
// relays go before the dialog and the learner, so a change those two make to the setting while
// closing asks for no refresh. The edit listener is a member of this command and has to come off
// before the dialog is destroyed.
CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::~CMIDIAutomSetupMenuCommand() {
    *m_alive = false;
    m_settingRelay.reset();
    m_useGlobalRelay.reset();
    if (m_settingsWindow)
        m_settingsWindow->GetEditStartedEvent().RemoveListener(&m_editedCommand);
    m_settingsWindow.reset();
    m_learner.reset();
}

void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::Execute() {
    // A rebuild that comes due while the menu is open waits for the run to end.
    CMIDISetupMenuRun run(m_editor, m_alive, m_capture);
    // Declared after the run and so destroyed before it: the menu is gone by the time the gesture
    // and the command scope end.
    GUI::CPopupMenu menu;
    const SMIDILearnItems learn = AddMIDILearnItems(menu, m_learner);
    const int automation =
        menu.AddTextItem(m_output ? "Enable Automation Output" : "Enable Automation", nullptr);
    const int settings =
        menu.AddTextItem(m_output ? "Control Output Settings..." : "Control Settings...", nullptr);
    // Without a command for the whole side the item is left out and its number stays -1. That
    // cannot match a choice, because -1 has already returned before the comparisons.
    const int allControls = m_allControls
                                ? menu.AddTextItem(m_output ? "All Controls Output Settings..."
                                                            : "All Controls Settings...",
                                                   nullptr)
                                : -1;
    menu.SetItemChecked(automation, m_setting.IsAutomationEnabled());
    // The host automates an input parameter whatever the setting says.
    menu.SetItemEnabled(automation, m_output);

    // -1 when nothing was chosen, which no item has.
    const int chosen = run.Track(menu, m_window);
    // The command may be deleted at this point, so this path must touch no member. Leaving is
    // fine, as the run's destructor checks the editor for itself.
    if (chosen == -1)
        return;
    if (chosen == learn.once || chosen == learn.continuous) {
        const bool oneShot = chosen == learn.once;
        Learn(oneShot, oneShot ? learn.onceChecked : learn.continuousChecked);
    } else if (chosen == learn.unlearn) {
        // The learner goes before MIDI is switched off, so a message arriving in between cannot
        // assign the setting again.
        m_learner.reset();
        m_setting.SetMIDIEnabled(false);
    } else if (chosen == automation) {
        // The global flag is cleared before the setting changes, as in Learn, so the change falls
        // on the preset's own assignments. The run's capture is already open, so no other is begun
        // here, unlike in OnEdited.
        if (m_useGlobal)
            m_useGlobal->SetValue(false);
        m_setting.SetAutomationEnabled(!m_setting.IsAutomationEnabled());
    } else if (chosen == settings) {
        ShowSettingsWindow();
    } else if (chosen == allControls && m_allControls) {
        m_allControls->Execute();
    }
}

// Stopping a learner returns early and leaves both the global flag and the setting's MIDI state as
// they were. Starting one clears the flag first and then enables MIDI, so that what is learned
// takes effect.
void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::Learn(bool oneShot, bool wasChecked) {
    if (!ChooseMIDISetupLearning(m_learner, m_lastMessage, m_setting, oneShot, wasChecked))
        return;
    if (m_useGlobal)
        m_useGlobal->SetValue(false);
    m_setting.SetMIDIEnabled(true);
}

void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::ShowSettingsWindow() {
    // The dialog is made on first use and kept until the command goes, so the edit listener is
    // added once however often the window is closed and shown again.
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<CGUIControlSetupDialog>(
            m_setting, m_lastMessage, m_parameter, m_capture, m_output);
        m_settingsWindow->GetEditStartedEvent().AppendListener(&m_editedCommand);
    }
    ShowMIDISetupWindow(*m_settingsWindow, m_window, false);
}

// Takes down the native window alone. The dialog object and its listener stay, and
// ShowMIDISetupWindow creates a new window for them when asked.
void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::CloseSettingsWindow() {
    if (m_settingsWindow)
        m_settingsWindow->DestroySystemObject();
}

// Called by the dialog's edit-started event, possibly long after the menu run that opened the
// dialog has ended, so it opens a capture of its own around the change.
void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::OnEdited() {
    // Editing one parameter's assignment makes the preset's assignments its own.
    if (m_useGlobal == nullptr)
        return;
    m_capture.BeginCapture();
    m_useGlobal->SetValue(false);
    m_capture.EndCapture();
}

// ---------------------------------------------------------------------------------------------

CAudioPluginSkinGUI::CMIDITriggerSetupCommandBase::CMIDITriggerSetupCommandBase(
    CAudioPluginSkinGUI& editor, GUI::IWidget& window, IMIDIActionTriggerSetting& setting,
    IConstMIDICCMessage& lastMessage, const char* name, Core::ICapture& capture,
    Core::ICommand* refresh)
    : m_editor(editor)
    , m_window(window)
    , m_setting(setting)
    , m_lastMessage(lastMessage)
    , m_capture(capture)
    , m_name(name)
    , m_settingRelay(MakeMIDISetupRelay(setting.GetChangedEvent(), window, refresh)) {}

// As in the automation command, the flag falls first for a menu run still open, and the relay goes
// before the dialog.
CAudioPluginSkinGUI::CMIDITriggerSetupCommandBase::~CMIDITriggerSetupCommandBase() {
    *m_alive = false;
    m_settingRelay.reset();
    m_settingsWindow.reset();
}

void CAudioPluginSkinGUI::CMIDITriggerSetupCommandBase::ShowSettingsWindow(bool centred) {
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<CGUIActionTriggerSetupDialog>(m_setting, m_lastMessage,
                                                                          m_name, m_capture);
    ShowMIDISetupWindow(*m_settingsWindow, m_window, centred);
}

void CAudioPluginSkinGUI::CMIDITriggerSetupCommandBase::CloseSettingsWindow() {
    if (m_settingsWindow)
        m_settingsWindow->DestroySystemObject();
}

void CAudioPluginSkinGUI::CMIDITriggerSetupMenuCommand::Execute() {
    // Follows the same course as the automation menu, without an automation item or a global flag:
    // the run guards the menu, and members are used only after Track has returned a real choice.
    CMIDISetupMenuRun run(m_editor, m_alive, m_capture);
    GUI::CPopupMenu menu;
    const SMIDILearnItems learn = AddMIDILearnItems(menu, m_learner);
    const int settings = menu.AddTextItem("Control Settings...", nullptr);

    const int chosen = run.Track(menu, m_window);
    if (chosen == -1)
        return;
    if (chosen == learn.once || chosen == learn.continuous) {
        const bool oneShot = chosen == learn.once;
        // MIDI is enabled only when a learner has started; choosing the checked item stops
        // learning and leaves the setting alone.
        if (ChooseMIDISetupLearning(m_learner, m_lastMessage, m_setting, oneShot,
                                    oneShot ? learn.onceChecked : learn.continuousChecked))
            m_setting.SetMIDIEnabled(true);
    } else if (chosen == learn.unlearn) {
        m_learner.reset();
        m_setting.SetMIDIEnabled(false);
    } else if (chosen == settings) {
        ShowSettingsWindow(false);
    }
}

// ---------------------------------------------------------------------------------------------

void CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand::Execute() {
    // No menu is tracked here, so the editor's scope is enough and no capture is opened. The
    // window is centred over the editor, not put at the mouse as from the skin's menu.
    CCommandScope scope(m_editor);
    ShowSettingsWindow(true);
}

// ---------------------------------------------------------------------------------------------

void CAudioPluginSkinGUI::CreateMIDISetupCommands() {
    // SetGUIConnections already holds this lock when it gets here through WireSkinWidget, so the
    // lock has to be re-entrant. The test of the first action below makes a second call do nothing
    // until ReleaseMIDISetupCommands has emptied the array.
    System::CScopedLock lock(m_lock);
    IMIDIController* controller = m_connections.GetTable().midiController;
    // The last message's proxy comes with the connection (WireSkinWidget).
    if (controller == nullptr || !m_skinWidget || !m_lastMIDIMessage ||
        m_midiTriggerSettingsActions[0])
        return;
    AppEngine::CGUISkinWidget& widget = *m_skinWidget;
    struct STrigger {
        const char* name;
        IMIDIActionTriggerSetting& setting;
    };
    // The position in this table becomes the index in m_midiTriggerSettingsActions, which
    // GetMIDITriggerSettingsAction reads with the EMIDITrigger value. The order must therefore
    // stay that of the enum.
    const STrigger triggers[] = {
        {"Next Preset", controller->GetNextPresetSetting()},
        {"Previous Preset", controller->GetPrevPresetSetting()},
        {"Next Bank", controller->GetNextBankSetting()},
        {"Previous Bank", controller->GetPrevBankSetting()},
    };
    for (int i = 0; i < 4; ++i) {
        auto action =
            std::make_unique<DataModel::Objects::CAction>(new CMIDITriggerSetupDialogCommand(
                *this, widget, triggers[i].setting, *m_lastMIDIMessage, triggers[i].name,
                *widget.GetSkinUI(), &m_modelRefreshCommand));
        // The caption is built from the trigger's name, for example "Next Preset MIDI
        // Settings...", while the dialog gets the bare "Next Preset".
        action->GetActionInfo().SetName(
            (std::string(triggers[i].name) + " MIDI Settings...").c_str());
        m_midiTriggerSettingsActions[i] = std::move(action);
    }
}

void CAudioPluginSkinGUI::ReleaseMIDISetupCommands() {
    System::CScopedLock lock(m_lock);
    // The skin's setup commands listen to the proxy: they go first.
    ClearSetupActions();
    // These commands were given a reference to the message proxy, so they too go before it.
    // Emptying the first slot also lets CreateMIDISetupCommands build them anew at the next
    // connect.
    for (auto& action : m_midiTriggerSettingsActions)
        action.reset();
    m_lastMIDIMessage.reset();
}

void CAudioPluginSkinGUI::CloseMIDISetupWindows() {
    System::CScopedLock lock(m_lock);
    // Actions may be empty or have a target that holds no setup window; the cast gives null for
    // those and they are passed over.
    const auto close = [](const std::unique_ptr<DataModel::Objects::CAction>& action) {
        if (auto* holder =
                action ? dynamic_cast<IMIDISetupWindowHolder*>(action->GetTarget()) : nullptr)
            holder->CloseSettingsWindow();
    };
    for (const auto& action : m_setupActions)
        close(action);
    for (const auto& action : m_midiTriggerSettingsActions)
        close(action);
}

// Gives null until a connection with a MIDI controller has built the actions, and again after they
// are released, so callers must test the result.
DataModel::Objects::CAction*
CAudioPluginSkinGUI::GetMIDITriggerSettingsAction(EMIDITrigger trigger) const {
    return m_midiTriggerSettingsActions[static_cast<int>(trigger)].get();
}

DataModel::Objects::CAction&
CAudioPluginSkinGUI::AddSetupAction(const char* caption, Core::ICommand* command, bool owned) {
    // The action is held through its own pointer, so the reference returned, and the address
    // callers put in their map, stay good as the list grows. They end when the list is cleared.
    // The owned flag tells the action whether the command is its to delete.
    m_setupActions.push_back(std::make_unique<DataModel::Objects::CAction>(command, owned));
    m_setupActions.back()->GetActionInfo().SetName(caption);
    return *m_setupActions.back();
}

void CAudioPluginSkinGUI::AddMIDISetupActions(const AppEngine::ISkinModelExposure& used,
                                              SkinActionsMap& actions) {
    const PluginGUITable& table = m_connections.GetTable();
    IMIDIController* controller = table.midiController;
    // The message proxy exists only once WireSkinWidget has run with a controller, so this also
    // keeps out a call made before the widget was wired.
    if (!m_pluginConnected || controller == nullptr || !m_lastMIDIMessage)
        return;
    AppEngine::CGUISkinWidget& widget = GetSkinWidget();
    Core::ICapture& capture = *widget.GetSkinUI();
    IConstMIDICCMessage& lastMessage = *m_lastMIDIMessage;
    // Names the skin does not expose get no command, so a large parameter list costs no relays or
    // actions for controls that are not there.
    const auto isUsed = [&used](const std::string& name) {
        return used.IsExposed(name.c_str());
    };

    // One side's parameters: only as many as both the settings and the parameters reach.
    const auto addSide = [&](bool output) {
        IMIDICCSettings& settings =
            output ? controller->GetOutputCCSettings() : controller->GetInputCCSettings();
        ICaptureParams* params = output ? table.outputParams : table.inputParams;
        // With 128 settings and 20 parameters, i runs from 0 to 19. Without a parameter list the
        // count is 0 and the side adds nothing.
        const int count = params ? std::min(settings.GetCount(), params->GetCount()) : 0;
        for (int i = 0; i < count; ++i) {
            // The index is zero-based and part of the name skins refer to: the first input gives
            // "Show_dsp.input0_ControlSetup", the third output "Show_dsp.output2_ControlSetup".
            const std::string name = std::string(output ? "Show_dsp.output" : "Show_dsp.input") +
                                     std::to_string(i) + "_ControlSetup";
            IMIDICCSetting* setting = settings.GetItem(i);
            DataModel::ICaptureParam* param = params->GetItem(i);
            if (!isUsed(name) || setting == nullptr || param == nullptr)
                continue;
            actions[name] = &AddSetupAction(
                name.c_str(),
                new CMIDIAutomSetupMenuCommand(
                    *this, widget, *setting, lastMessage, param->GetInfo(), capture,
                    output ? table.midiOutputDefault : table.midiInputDefault, output,
                    &m_modelRefreshCommand,
                    output ? &m_outputControlSettingsCommand : &m_inputControlSettingsCommand),
                true);
        }
    };
    addSide(false);
    addSide(true);

    if (isUsed("Show_AllControls_Setup"))
        actions["Show_AllControls_Setup"] =
            &AddSetupAction("Control Settings Window...", &m_inputControlSettingsCommand, false);

    // The caption serves twice, as the action's name and as the title name given to the trigger's
    // dialog. The setting comes as a pointer because the engine's getters may give null, which
    // adds nothing.
    const auto addTrigger = [&](const char* name, const char* caption,
                                IMIDIActionTriggerSetting* setting) {
        if (setting == nullptr || !isUsed(name))
            return;
        actions[name] = &AddSetupAction(
            caption,
            new CMIDITriggerSetupMenuCommand(*this, widget, *setting, lastMessage, caption, capture,
                                             &m_modelRefreshCommand),
            true);
    };
    addTrigger("Show_NextPreset_ControlSetup", "Next Preset", &controller->GetNextPresetSetting());
    addTrigger("Show_PreviousPreset_ControlSetup", "Previous Preset",
               &controller->GetPrevPresetSetting());

    // Tap tempo, rewind and the transport switches come from the engine's control, so without one
    // these names stay out of the map.
    if (IAudioEngineControl* engine = table.processingStatus) {
        addTrigger("Show_TapTempo_ControlSetup", "Tap Tempo", engine->GetTapTempoTrigger());
        addTrigger("Show_dsp.transport.Rewind_ControlSetup", "Rewind", engine->GetRewindTrigger());
        const auto addSwitch = [&](const char* name, bool recording, IMIDICCSetting* setting) {
            if (setting == nullptr || !isUsed(name))
                return;
            // The switches belong to no side's parameter list, so they take the shared
            // description. They pass null for the global flag and for the side's settings command:
            // their menu lacks the "All Controls Settings..." item, and edits clear no flag.
            const DataModel::Objects::IConstParamInfo& info = TransportSwitchInfo(recording);
            actions[name] = &AddSetupAction(
                info.GetName(),
                new CMIDIAutomSetupMenuCommand(*this, widget, *setting, lastMessage, info, capture,
                                               nullptr, false, &m_modelRefreshCommand, nullptr),
                true);
        };
        addSwitch("Show_dsp.transport.playing_ControlSetup", false, engine->GetPlayMIDISetting());
        addSwitch("Show_dsp.transport.recording_ControlSetup", true,
                  engine->GetRecordMIDISetting());
    }
}

} // namespace Tovik::Audio::Plugin
