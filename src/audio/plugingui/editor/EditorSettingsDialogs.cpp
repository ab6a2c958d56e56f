// The editor's settings dialogs and the copies of control settings between the plug-in and the
// global default settings.
#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/GUISettingsDocument.h"
#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"
#include "audio/pluginsettings/dialogs/PluginSettingsDialog.h"
#include "core/Collection.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/capture/CaptureText.h"
#include "datamodel/capture/Value.h"
#include "gui/windows/WindowPlacement.h"
#include "serialization/MemDataObject.h"

#include <functional>
#include <memory>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

using CSettingsDialogCopies =
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, IMIDICCSettings>;
using CSettingsDialogSwitch =
    Core::TValue<bool, Core::CEventProvider, Core::DefaultEqualFunctor<bool>>;
using CSettingsDialogRate =
    Core::TValue<double, Core::CEventProvider, Core::DefaultEqualFunctor<double>>;

// The plug-in's parameters as the dialog's MIDI pages list them.
class CSettingsDialogParams : public CMIDICCSettingsPane::IParams {
public:
    // The list may be null, which the pane sees as an empty one. It is not owned and must outlive
    // the dialog.
    explicit CSettingsDialogParams(const ICaptureParams* params)
        : m_params(params) {}
    int GetCount() const override { return m_params ? m_params->GetCount() : 0; }
    const DataModel::TIConstCaptureObject<double, DataModel::Objects::IConstParamInfo>*
    GetItem(int index) const override {
        return m_params ? m_params->GetItem(index) : nullptr;
    }

private:
    const ICaptureParams* m_params;
};

// The product name and a space go in front when there is a name, otherwise the form's title stands
// alone.
std::string SettingsDialogTitle(const PluginGUITable& table, const char* form) {
    std::string title;
    if (table.productInfo != nullptr && table.productInfo->GetName() != nullptr)
        title = std::string(table.productInfo->GetName()) + " ";
    return title + form;
}

// A switch the plug-in does not connect counts as off.
bool SettingsSwitchValue(const Core::TIValue<bool>* value) {
    return value != nullptr && value->GetValue();
}

} // namespace

// A settings dialog's run posted to the window's thread; dropped when the editor has gone or the
// window is being destroyed.
class CAudioPluginSkinGUI::CSettingsJob : public Core::ICommand {
public:
    // The run is called after the poster has returned, so whatever it captures must still be valid
    // then. The token is held weakly, so a waiting job does not keep it alive.
    CSettingsJob(const std::shared_ptr<CAudioPluginSkinGUI*>& token,
                 std::function<void(CAudioPluginSkinGUI&)> run)
        : m_token(token)
        , m_run(std::move(run)) {}
    void Execute() override {
        const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_token.lock();
        // The token is tested first, because the window check already goes through the editor.
        if (!editor || !(*editor)->HasWindowOnThisThread())
            return;
        // The load a confirmed skin asks for follows as soon as the run has ended.
        CCommandScope scope(**editor);
        m_run(**editor);
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_token;
    std::function<void(CAudioPluginSkinGUI&)> m_run;
};

// Only the table is copied: its pointers still lead to the same settings and controller objects.
PluginGUITable CAudioPluginSkinGUI::GetConnectionsTable() const {
    // A copy: the connections may be replaced from another thread while a dialog runs.
    System::CScopedLock lock(m_lock);
    return m_connections.GetTable();
}

void CAudioPluginSkinGUI::SetModified(bool modified) {
    // The exchange stores the new value and returns the old one in a single step, so listeners
    // hear of changes only and not of a repeated value.
    if (m_modified.exchange(modified) == modified)
        return;
    m_modifiedChanged.Notify();
}

// Takes no lock of its own. The callers here hold m_lock while they ask, since the connections may
// be replaced from another thread. Both objects are needed, as the dialogs read and write each of
// them.
bool CAudioPluginSkinGUI::CanOpenSettings() const {
    const PluginGUITable& table = m_connections.GetTable();
    return table.defaultSettings != nullptr && table.midiController != nullptr;
}

bool CAudioPluginSkinGUI::PostSettingsRun(std::function<void(CAudioPluginSkinGUI&)> run) {
    System::CScopedLock lock(m_lock);
    // The conditions run from left to right: the widget is tested before it is used, and a job is
    // made only when all of them hold. The lock covers the posting, not the dialog's later run.
    // False means that no dialog will come.
    return CanOpenSettings() && m_skinWidget && m_skinWidget->IsCreated() &&
           System::InvokeAsyncOwned(m_skinWidget->GetThreadInvoker(),
                                    std::make_unique<CSettingsJob>(m_token, std::move(run)));
}

void CAudioPluginSkinGUI::ShowPresetSettings(int page) {
    // The page is captured by value, because this call has returned by the time the job runs.
    PostSettingsRun([page](CAudioPluginSkinGUI& editor) { editor.RunPresetSettings(page); });
}

void CAudioPluginSkinGUI::ShowGlobalSettings() {
    PostSettingsRun([](CAudioPluginSkinGUI& editor) { editor.RunGlobalSettings(); });
}

namespace {

// Runs a settings dialog as both forms do: created hidden, owned by the editor's window, titled,
// centred, on the tab the form was left on (or the page asked for), modally; the tab it is left
// on is kept whatever the answer, unless the editor that keeps it went during the run. True when
// the user confirmed.
bool RunSettingsDialog(CPluginSettingsDialog& dialog, Platform::Win::HWND owner,
                       const std::string& title, Serialization::CMemDataObject& view, int page,
                       const std::function<bool()>& editorGone) {
    // Stays hidden until it has its title, place and tab, so the user does not see it move or
    // switch pages.
    dialog.SetVisible(false);
    bool confirmed = false;
    if (dialog.Create(owner)) {
        dialog.SetTitle(title.c_str());
        GUI::CenterWindow(dialog);
        // The kept view goes in first and the page asked for second, so the page wins. With -1 the
        // tab from the last run stays.
        dialog.DeSerialize(view);
        if (page >= 0)
            dialog.SelectTab(page);
        dialog.SetVisible(true);
        confirmed = dialog.ShowModal();
    }
    // Must come before the view is touched: the view belongs to the editor, so once the editor has
    // gone the reference leads nowhere.
    if (editorGone())
        return false;
    view.Clear();
    dialog.Serialize(view);
    return confirmed;
}

// The end of a settings run whose editor goes under it: the dialog's window goes (its loop ends
// with nothing confirmed) and the last message lets go of the skin model's timers and the
// instance's message, which may go right after the editor.
std::function<void()> EndSettingsRun(CPluginSettingsDialog& dialog,
                                     CConstMIDICCMessageTimerProxy& lastMessage) {
    // Both objects are captured by reference, so they must outlive the scope that holds this
    // callback. The two runs see to that by declaring them before the scope.
    return [&dialog, &lastMessage] {
        dialog.DestroySystemObject();
        lastMessage.Disconnect();
    };
}

} // namespace

void CAudioPluginSkinGUI::RunPresetSettings(int page) {
    // Works on copies: the dialog edits local settings and switches, and the controller is written
    // only after the user confirms. A cancelled dialog therefore leaves the controller as it was.
    const PluginGUITable table = GetConnectionsTable();
    IAudioPluginDefaultSettings* global = table.defaultSettings;
    IMIDIController* controller = table.midiController;
    if (global == nullptr || controller == nullptr)
        return;
    CSettingsDialogCopies inputs(controller->GetInputCCSettings().GetCount());
    CopyMIDICCSettings(controller->GetInputCCSettings(), inputs);
    CSettingsDialogCopies outputs(controller->GetOutputCCSettings().GetCount());
    CopyMIDICCSettings(controller->GetOutputCCSettings(), outputs);
    CSettingsDialogSwitch inputUsesGlobal;
    inputUsesGlobal.SetValue(SettingsSwitchValue(table.midiInputDefault));
    CSettingsDialogSwitch outputUsesGlobal;
    outputUsesGlobal.SetValue(SettingsSwitchValue(table.midiOutputDefault));
    CSettingsDialogSwitch sendMIDI;
    sendMIDI.SetValue(controller->IsMIDIOutForInputParamsEnabled());
    CSettingsDialogSwitch useGlobalSkin;
    useGlobalSkin.SetValue(m_useGlobalSkin);
    DataModel::CCaptureText skinChoice(m_skinFile);
    // The dialog gets this proxy instead of the controller's message itself, so that
    // EndSettingsRun can cut the link while the dialog still exists.
    CConstMIDICCMessageTimerProxy lastMessage(
        &controller->GetLastMessage(), m_skinWidget->GetSkinData().GetModel().GetTimerProvider());
    const CSettingsDialogParams inputParams(table.inputParams);
    const CSettingsDialogParams outputParams(table.outputParams);

    CPluginSettingsDialog dialog(&lastMessage, skinChoice, &inputParams, &inputs, &outputParams,
                                 &outputs, nullptr, &useGlobalSkin, &inputUsesGlobal,
                                 &outputUsesGlobal, &sendMIDI);
    dialog.EnableSkinChoice(table.guiSettings.editorOption1);
    if (!m_presetSettingsView)
        m_presetSettingsView = std::make_unique<Serialization::CMemDataObject>();
    // Declared after the dialog and the proxy, so it is destroyed before them and its callback
    // never refers to dead objects.
    CCommandScope run(*this);
    run.SetEndOfRun(EndSettingsRun(dialog, lastMessage));
    // False covers a cancelled dialog as well as an editor that went during the run. In the second
    // case no member may be used any more, so the return must come first.
    if (!RunSettingsDialog(dialog, m_skinWidget->GetHandle(),
                           SettingsDialogTitle(table, "Current Preset Settings"),
                           *m_presetSettingsView, page, [&run] { return run.IsEditorGone(); }))
        return;

    // With the global switch on, the controller takes the global input settings, and edits made to
    // the copies are dropped. Whether MIDI is sent for input parameters follows the same choice,
    // as it belongs to the input side.
    if (inputUsesGlobal.GetValue()) {
        global->GetInputCCSettings(controller->GetInputCCSettings());
        controller->SetMIDIOutForInputParamsEnabled(global->IsMIDIOutForInputParamsEnabled());
    } else {
        CopyMIDICCSettings(inputs, controller->GetInputCCSettings());
        controller->SetMIDIOutForInputParamsEnabled(sendMIDI.GetValue());
    }
    // Decided apart from the inputs, so one side can follow the global settings while the other
    // keeps its own.
    if (outputUsesGlobal.GetValue())
        global->GetOutputCCSettings(controller->GetOutputCCSettings());
    else
        CopyMIDICCSettings(outputs, controller->GetOutputCCSettings());
    // A plug-in may connect neither switch, one or both, so each is tested on its own.
    if (table.midiInputDefault != nullptr)
        table.midiInputDefault->SetValue(inputUsesGlobal.GetValue());
    if (table.midiOutputDefault != nullptr)
        table.midiOutputDefault->SetValue(outputUsesGlobal.GetValue());

    {
        // The lock covers the skin fields only and ends with this block, so the notifications
        // below go out without it.
        System::CScopedLock lock(m_lock);
        // Set before the file is chosen, because the choice below already reads the new value.
        // With the switch on, the global file is taken even if another path was typed.
        m_useGlobalSkin = useGlobalSkin.GetValue();
        // Typed or browsed, the path enters normalised: the shown skin picked again is no change.
        const Core::CCharString chosen =
            GUISettingsDocument::NormalizedSkinPath(skinChoice.GetValue());
        // Skins switched off leave the skin as it is, whatever the hidden choice holds.
        const Core::CCharString wanted = !table.guiSettings.editorOption1 ? m_skinFile
                                         : m_useGlobalSkin                ? GetGlobalSkinFile()
                                                                          : chosen;
        // The file and the reload go together: without a window on this thread neither changes.
        if (wanted != m_skinFile && HasWindowOnThisThread()) {
            m_skinFile = wanted;
            ScheduleSkinReload();
        }
    }
    // Reached after each confirmed run, even one that changed no value. The flag is set before the
    // undo state is recorded and the listeners are told.
    SetModified(true);
    RecordUndoState();
    m_stateChanged.Notify();
}

void CAudioPluginSkinGUI::RunGlobalSettings() {
    const PluginGUITable table = GetConnectionsTable();
    IAudioPluginDefaultSettings* global = table.defaultSettings;
    IMIDIController* controller = table.midiController;
    if (global == nullptr || controller == nullptr)
        return;
    // Sized by the plug-in's parameter lists, with 0 for a missing list, and then filled from the
    // global settings. The controller's own settings play no part in these copies.
    CSettingsDialogCopies inputs(table.inputParams ? table.inputParams->GetCount() : 0);
    global->GetInputCCSettings(inputs);
    CSettingsDialogCopies outputs(table.outputParams ? table.outputParams->GetCount() : 0);
    global->GetOutputCCSettings(outputs);
    CSettingsDialogSwitch sendMIDI;
    sendMIDI.SetValue(global->IsMIDIOutForInputParamsEnabled());
    CSettingsDialogRate refreshRate;
    refreshRate.SetValue(global->GetOutputRefreshRate());
    DataModel::CCaptureText skinChoice(GetGlobalSkinFile());
    CConstMIDICCMessageTimerProxy lastMessage(
        &controller->GetLastMessage(), m_skinWidget->GetSkinData().GetModel().GetTimerProvider());
    const CSettingsDialogParams inputParams(table.inputParams);
    const CSettingsDialogParams outputParams(table.outputParams);

    // The three null switches are the "use global" choices, which have no meaning in the global
    // form. The refresh rate takes its place here, while the preset form passes null for it.
    CPluginSettingsDialog dialog(&lastMessage, skinChoice, &inputParams, &inputs, &outputParams,
                                 &outputs, &refreshRate, nullptr, nullptr, nullptr, &sendMIDI);
    dialog.EnableSkinChoice(table.guiSettings.editorOption1);
    if (!m_globalSettingsView)
        m_globalSettingsView = std::make_unique<Serialization::CMemDataObject>();
    CCommandScope run(*this);
    run.SetEndOfRun(EndSettingsRun(dialog, lastMessage));
    // No page is asked for (-1), so the dialog opens on the tab it was left on. After false the
    // editor may have gone, so nothing more is touched.
    if (!RunSettingsDialog(dialog, m_skinWidget->GetHandle(),
                           SettingsDialogTitle(table, "Global Settings"), *m_globalSettingsView, -1,
                           [&run] { return run.IsEditorGone(); }))
        return;

    // Typed or browsed, the path enters normalised: the shown skin picked again is no change.
    const Core::CCharString wanted = GUISettingsDocument::NormalizedSkinPath(skinChoice.GetValue());
    // All values are set first and saved once. Nothing in this run writes to the controller's
    // control settings.
    global->SetInputCCSettings(inputs);
    global->SetOutputCCSettings(outputs);
    global->SetSkinFile(wanted);
    global->SetOutputRefreshRate(refreshRate.GetValue());
    global->SetMIDIOutForInputParamsEnabled(sendMIDI.GetValue());
    global->Save();

    // With skins switched off the run ends here, and the preset is not marked as modified.
    if (!table.guiSettings.editorOption1)
        return;
    {
        System::CScopedLock lock(m_lock);
        // Only an editor that follows the global skin reacts, and only if the file differs from
        // the one shown. An editor with a skin of its own keeps it and stays unmodified.
        if (!m_useGlobalSkin || wanted == m_skinFile || !HasWindowOnThisThread())
            return;
        m_skinFile = wanted;
        ScheduleSkinReload();
    }
    // Reached only when this editor's own skin file has changed; changes to the global values
    // alone record no undo state.
    SetModified(true);
    RecordUndoState();
}

void CAudioPluginSkinGUI::UseGlobalControlSettings() {
    // Held to the end, so the table used below by reference cannot be exchanged between the check
    // and the copies.
    System::CScopedLock lock(m_lock);
    if (!CanOpenSettings())
        return;
    const PluginGUITable& table = m_connections.GetTable();
    table.defaultSettings->GetInputCCSettings(table.midiController->GetInputCCSettings());
    table.defaultSettings->GetOutputCCSettings(table.midiController->GetOutputCCSettings());
    // Turned on after the copies, so the switches say that the controller now follows the global
    // settings.
    if (table.midiInputDefault != nullptr)
        table.midiInputDefault->SetValue(true);
    if (table.midiOutputDefault != nullptr)
        table.midiOutputDefault->SetValue(true);
    RecordUndoState();
}

// The opposite direction to UseGlobalControlSettings: the instance's settings become the global
// ones. No undo state is recorded, as the instance itself does not change.
void CAudioPluginSkinGUI::SaveAsGlobalControlSettings() {
    System::CScopedLock lock(m_lock);
    if (!CanOpenSettings())
        return;
    const PluginGUITable& table = m_connections.GetTable();
    // A side that already follows the global settings is skipped. With inputs on global and
    // outputs on their own, only the outputs are copied. A switch that is not connected counts as
    // off, so its side is copied.
    if (!SettingsSwitchValue(table.midiInputDefault)) {
        table.defaultSettings->SetInputCCSettings(table.midiController->GetInputCCSettings());
        table.defaultSettings->SetMIDIOutForInputParamsEnabled(
            table.midiController->IsMIDIOutForInputParamsEnabled());
    }
    if (!SettingsSwitchValue(table.midiOutputDefault))
        table.defaultSettings->SetOutputCCSettings(table.midiController->GetOutputCCSettings());
    // One save covers both sides, and it also runs when both were skipped.
    table.defaultSettings->Save();
}

} // namespace Tovik::Audio::Plugin
