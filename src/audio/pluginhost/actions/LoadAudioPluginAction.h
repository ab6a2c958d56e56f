#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/capture/CapturePluginAsImpulseAction.h"
#include "audio/pluginhost/mapping/ParameterMapping.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/RefCountItem.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/Forward.h"
#include "graphics/drawing/IntegerGeometry.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Core {
class ICapture;
class IConstBuffer;
} // namespace Tovik::Core

namespace Tovik::DataModel {
class CProxyPoster;
} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {
class CCustomPropertyDelayLoadHandler;
class IConstAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::DataModel::GUIWidgets {
class CGUISysStringFineEditDialog;
} // namespace Tovik::DataModel::GUIWidgets

namespace Tovik::GUI {
class IMenu;
class IWidget;
} // namespace Tovik::GUI

namespace Tovik::System {
class IThreadInvoker;
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::Audio::Plugin {
class CGenericPluginEditor;
class IPluginEditor;
} // namespace Tovik::Audio::Plugin

namespace Tovik::AppEngine {
class CDirectoryMenuBuilder;
class CObjectDataProvider;
namespace GUIActions {
class CObjectDataReceiver;
} // namespace GUIActions
} // namespace Tovik::AppEngine

namespace Tovik::Audio::PluginHost {

class CAudioPluginIOWindow;
class CPluginEditorWindow;

using PresetsMenuItem = Core::IRefCountItem<AppEngine::CDirectoryMenuBuilder*>;

// The mapping index that a text gives: its leading base-10 digits after an optional sign; -1
// when no digit is read or the number is negative. The load-plugin action reads it from what is
// left of its property id, the learn and assign actions from their attributes.
int ReadMappingIndex(const char* text);
// The text of "PluginName" clipboard data: up to its first zero byte, within the buffer ("" for
// null or empty data).
std::string ReadPluginNameClipboardText(const Core::IConstBuffer* data);

// Makes the load-plugin actions of a skin ("load_plugin_action", "PluginHost::ShowPluginMenu").
// The editor change bracket (BeginCapture opens a group of changes, EndCapture closes it) and
// the plug-in state notifier (Execute: the hosted plug-in's state changed) are the plug-in
// editor's, borrowed, and handed to every action. The loading thread.
class CLoadAudioPluginActionFactory : public AppEngine::CBaseCustomActionFactory {
public:
    CLoadAudioPluginActionFactory(Core::ICapture* editorChangeBracket,
                                  Core::ICommand* pluginStateNotifier)
        : m_editorChangeBracket(editorChangeBracket)
        , m_pluginStateNotifier(pluginStateNotifier) {}

    AppEngine::ICustomActionFactory* Clone() const override {
        return new CLoadAudioPluginActionFactory(m_editorChangeBracket, m_pluginStateNotifier);
    }
    // Never fails: a missing attribute takes its default.
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;

private:
    Core::ICapture* m_editorChangeBracket;
    Core::ICommand* m_pluginStateNotifier;
};

// The hub of plug-in hosting in a skin: bound by its attributes to the custom property that
// holds a hosted plug-in value, it takes up the plug-in that value holds (listening to its
// parameters and bypass) and lets it go when the value changes, shows its name and state in the
// skin's strings and parameters, mirrors the bypass both ways and turns the hosted plug-in's
// parameter gestures into undo steps of the editor.
//
// Ownership: linked objects are borrowed (Link finds them, Unlink forgets them); the owner
// unlinks the action before deleting it. Actions with the same presets folders share one
// presets menu, which lives while one of them does.
//
// Threads: everything on the skin's GUI thread (the link context's invoker), except the
// handlers of the hosted processor's bypass event and of the hosted parameters' events, which
// may run on any thread, the audio thread included. They only change atomics: on the GUI thread
// they run their follow-up at once; on a thread that must not wait (inside a
// System::CMTEventProvider::CNeverWaitScope) they leave flags that the action's 100 ms timer
// picks up on the GUI thread; on any other thread they post one call per pending follow-up
// through a poster that Unlink and the destructor revoke.
class CLoadAudioPluginAction : public AppEngine::CBaseCustomAction, private IParameterMappingOwner {
public:
    static constexpr int kTimerPeriodMs = 100;

    CLoadAudioPluginAction(Core::ICapture* editorChangeBracket,
                           Core::ICommand* pluginStateNotifier);
    ~CLoadAudioPluginAction() override;
    CLoadAudioPluginAction(const CLoadAudioPluginAction&) = delete;
    CLoadAudioPluginAction& operator=(const CLoadAudioPluginAction&) = delete;

    // Reads the element's attributes and builds the sub-objects they ask for; the factory's
    // message log reaches the sub-action factories.
    void Configure(const Containers::IConstNamedAttributes& attributes, Core::IMessageLog* log);

    void Execute() override;
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override;
    // True when the plug-in property, the sample-rate parameter and "alive" were found and every
    // sub-action linked; the links made stay in place either way.
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

    // The state that the skin sees.
    bool HasPluginPropertyValue() const;
    bool IsPluginLoaded() const { return m_plugin != nullptr; }
    bool IsEditorRequested() const;
    bool IsUndoTracking() const { return m_undoTracking.load(); }
    void SetUndoTracking(bool on) { m_undoTracking.store(on); }

    // Marks of what the action holds, each new when that goes: its links (every Unlink) and
    // its hosted plug-in (every let-go, Unlink's included). What runs something modal takes the
    // mark before and, when the loop returns, touches nothing that a new mark says went.
    unsigned GetLinkMark() const { return m_linkMark; }
    unsigned GetPluginMark() const { return m_pluginMark; }

    // A program or a preset file the user chose went into the plug-in: one undo step of the
    // state it left, bracketed as an option change is (GUI thread).
    void RecordChoiceUndoStep();

    // The configuration read from the attributes.
    const Core::CCharString& GetPropertyId() const { return m_propertyId; }
    const Core::CCharString& GetSampleRateId() const { return m_sampleRateId; }
    const Core::CCharString& GetMaxBlockSizeId() const { return m_maxBlockSizeId; }
    const Core::CCharString& GetNoPluginText() const { return m_noPluginText; }
    int GetMappingIndex() const { return m_mappingIndex; }
    bool IsCopyPasteEnabled() const { return m_copyPaste; }
    const std::vector<Core::CCharString>& GetMappingControlIds() const {
        return m_mappingControlIds;
    }

    // The linked objects that other parts of the action and its tests reach.
    const std::vector<DataModel::ICaptureParam*>& GetMappingControls() const {
        return m_mappingControls;
    }
    const std::vector<const DataModel::Objects::IConstAction*>& GetExtraMenuActions() const {
        return m_extraMenuActions;
    }
    const std::vector<const DataModel::IConstCaptureParam*>& GetExtraMenuCheckedParams() const {
        return m_extraMenuChecked;
    }
    AppEngine::ICustomAction* GetSaveDialogAction() const { return m_saveAction; }
    AppEngine::ICustomAction* GetLoadAction() const { return m_loadAction; }
    CCapturePluginAsImpulseAction& GetCaptureAction() { return m_captureAction; }
    // The shared presets-directory builder and its menu; null without "load_save_object_id".
    AppEngine::CDirectoryMenuBuilder* GetPresetsMenuBuilder() const;
    GUI::IMenu* GetPresetsMenu() const { return m_presetsMenu; }
    DataModel::Objects::CCaptureString& GetCurrentFileString() { return m_currentFile; }
    // The registered timer's command, null when none runs.
    Core::ICommand* GetTimerCommand() const { return m_timerCommand; }

    // Processing options of the hosted plug-in (GUI thread). Each change writes one new value
    // into the plug-in property inside one capture bracket; none needs a loaded plug-in, and
    // each does nothing when the property or the value's interface it changes is missing.
    // The I/O window runs modally over the host widget; a confirmed, changed map is written into
    // a value restored from the current one's state (its plug-in initialised again). Unlink
    // closes the window, and a map made for a plug-in that went is never written.
    void ShowAudioIOWindow();
    // A clone of the value with this ratio (or quality) and the current quality (or ratio).
    void SelectOversamplingRatio(double ratio);
    void SelectOversamplingQuality(int quality);
    // A clone with the infinite-tail option turned over.
    void ToggleSuspendOnSilence();
    // A value restored from the current one's state with editor auto-scaling turned over.
    void ToggleAutoScaleEditor();
    // The audio settings of the linked parameters: block size 0 and channel counts -1 without
    // their parameters, bus counts 0.
    DSP::CAudioSettingsRecord& GetAudioInitRecord(DSP::CAudioSettingsRecord& record) const;
    // The hosted plug-in through the process's clipboard (GUI thread): the value with its state,
    // the custom name ("PluginName" data, with its terminating zero) and the skin's extra object.
    // Pasting connects the value to the action's context, sets the custom name ("" without the
    // data) and then the value; a clipboard without a hosted plug-in changes nothing.
    void CopyPlugin();
    void PastePlugin();
    // PastePlugin, then the copied assignments given again to free mapping controls, in their
    // order, as one change of the table; the first that finds no control free stops the rest
    // and is reported in an error box.
    void PastePluginWithMap();
    // Copies, then removes the plug-in.
    void CutPlugin();
    // Empties the custom name, puts the colour parameters back to their defaults (one bracket
    // each) and sets the property to its empty value in one bracket.
    void RemovePlugin();

    // MIDI routing between the skin's ports and this plug-in (its mapping index) in the routing
    // table of the MIDI routing property (GUI thread). A port is a position in the configured
    // port list, -1 every port; a channel 1 to 16, 0 all channels. Each change works on a copy
    // of the table and writes it back as one undoable step only when the copy changed; nothing
    // happens without the property, a mapping index or a table in the property.
    struct MIDIInSpec {
        int port;
        int channel;
    };
    void ConnectMIDIInput(MIDIInSpec spec);
    void DisconnectMIDIInput(MIDIInSpec spec);
    void ConnectMIDIOutput(int port);
    void DisconnectMIDIOutput(int port);
    // Appends "MIDI Input" and "MIDI Output", showing and changing the current routing, to the
    // hosted plug-in menu; nothing without a loaded plug-in, the property or a mapping index.
    void AddMIDIRoutingMenus(GUI::IMenu& menu);

    // The builders registered under a presets key (0 when none): for the tests of sharing.
    static int GetPresetsMenuUsers(const char* key);

    // Lets the hosted plug-in go: its listeners, the timer and the held reference.
    void ReleasePlugin();

    // The parameter mapping, on the GUI thread while linked (false or nothing when unlinked).
    // MapParameter(-1) frees every assignment of this plug-in: loading another file, removing
    // the plug-in and choosing a preset file start from an empty assignment.
    bool MapParameter(int index);
    void OnAssignParameterCommand(int index);
    void MapAllParameters();
    void ToggleLearnMode();
    bool IsLearnMode() const { return m_mapping && m_mapping->IsLearnMode(); }
    // Null while unlinked.
    const CParameterMapping* GetParameterMapping() const { return m_mapping.get(); }
    // Shows the hosted plug-in's name, or why there is none, in the name string.
    void UpdatePluginName();

    // The file dialogs (owned by the host widget, without owner when none is linked): a plug-in
    // loaded through the loader named after the file's extension, a missing plug-in relocated
    // (asking again while the chosen file does not fit), the loaded plug-in's preset files.
    void OpenVSTPluginFile();
    void OpenVST3PluginFile();
    void RelocateVSTPlugin();
    void RelocateVST3Plugin();
    void OpenPresetFile();
    void SavePresetFile();

    // Opens the editor window (show, with a host widget) or destroys its native window; with
    // updateShowParam, the show-editor parameter records the outcome.
    void ShowPluginEditor(bool show, bool updateShowParam);
    // ShowPluginEditor, then the load-error box when the value's plug-in did not load.
    void ReportLoadError(bool show, bool updateShowParam);
    // What the hosted plug-in could not report where it happened (its processor refused pins in
    // an Init on another thread), in an error box, each message once. The timer asks.
    void ShowHostedPluginMessages();
    // Shows the loaded plug-in's editor in the editor window, made when there is none yet.
    void OpenEditorWindow();
    // The plug-in's own editor, else the generic skin editor (made once per plug-in) when a skin
    // is configured, else null.
    Plugin::IPluginEditor* GetPluginEditor(Plugin::IAudioPlugin* plugin);
    CPluginEditorWindow* GetEditorWindow() const { return m_editorWindow; }
    Plugin::CGenericPluginEditor* GetGenericEditor() const { return m_genericEditor; }
    // The value a position parameter holds when the window has no position: it is centred.
    static constexpr int kNoEditorPosition = 9999999;

private:
    // Listeners of the skin's objects (GUI thread).
    void OnPluginPropertyChanged();
    void OnTrackUndoChanged();
    void OnAliveChanged();
    void OnBypassParamChanged();
    // A new value of the property value's class, connected to the action's context and
    // restored from the value's state; null when the state or the object cannot be made.
    DataModel::Objects::IDynamicPropertyValue* RebuildPluginValue() const;
    // Listeners of the hosted plug-in (any thread).
    void OnPluginBypassChanged();
    void OnHostedParamBeginEdit();
    void OnHostedParamChanged();
    void OnHostedParamEndEdit();
    // Follow-ups (GUI thread).
    void UpdateBypassParam();
    void NotifyPluginStateChanged();
    void RecordUndoStep();
    // What a handler that could not run its follow-up left for the GUI thread.
    void RunDueBypass();
    void RunDueNotification();
    void RunDueUndoStep();
    void OnTimer();
    // Runs a follow-up at once on the GUI thread, leaves it to the timer on a thread that must
    // not wait, else posts one call while none is pending.
    void Dispatch(std::atomic<bool>& due, void (CLoadAudioPluginAction::*follow)(),
                  void (CLoadAudioPluginAction::*posted)());

    // Listeners of the editor window, the position and show-editor parameters and the host
    // widget (GUI thread).
    void UpdateEditorPosition();
    void OnEditorWindowMoved();
    void OnEditorWindowClosed();
    void OnShowEditorParamChanged();
    void OnHostWindowChanged();
    void OnHostWindowCreated();
    void OnHostWindowDestroyed();
    // OpenEditorWindow once the window exists: the editor set, the window placed and shown.
    void ShowEditorInWindow(Plugin::IAudioPlugin& plugin);
    void ApplyAlwaysOnTop();
    void DeleteEditorWindow();
    void WriteShowEditorParam(double value);
    void SetEditorTitle();
    void OpenPluginFile(const char* folder, const char* pattern, const char* typeName);
    template <class Value>
    void RelocatePlugin(const char* folder, const char* typeName, const char* pattern);
    Core::CCharString GetFirstVSTFolder() const;
    Plugin::IAudioPlugin* GetValuePlugin() const;
    Platform::Win::HWND GetMessageOwner() const;

    void AttachPlugin();
    void StartTimer();
    void StopTimer();
    void LinkExtraMenu(AppEngine::IAppModelConnect& model);
    void AddListeners();
    void RemoveListeners();
    void BuildSubObjects(const Containers::IConstNamedAttributes& attributes,
                         Core::IMessageLog* log);
    bool IsAlive() const;
    Plugin::IAudioProcessor* GetProcessor() const;

    void OnMappingPropertyChanged();
    void LinkParameterMapping();
    // IParameterMappingOwner.
    bool ShowMappingMessageBox(EBox box, const char* text, const char* caption) override;
    void OpenChangeBracket() override;
    void CloseChangeBracket() override;

    Core::ICapture* m_editorChangeBracket;
    Core::ICommand* m_pluginStateNotifier;

    // Configuration.
    Core::CCharString m_propertyId;
    Core::CCharString m_sampleRateId;
    Core::CCharString m_maxBlockSizeId;
    Core::CCharString m_extraDataObjectId;
    Core::CCharString m_nameStringId;
    Core::CCharString m_customNameStringId;
    Core::CCharString m_errorParamId;
    Core::CCharString m_bypassParamId;
    Core::CCharString m_loadedParamId;
    Core::CCharString m_showEditorParamId;
    Core::CCharString m_editorHPositionParamId;
    Core::CCharString m_editorVPositionParamId;
    Core::CCharString m_trackUndoParamId;
    Core::CCharString m_colorId;
    Core::CCharString m_alwaysOnTopParamId;
    Core::CCharString m_vstPathStringId;
    Core::CCharString m_mappingPropertyId;
    Core::CCharString m_midiRoutingPropertyId;
    Core::CCharString m_messageStringId;
    Core::CCharString m_noPluginText;
    Core::CCharString m_extraMenuActionIds;
    Core::CCharString m_extraMenuCheckedIds;
    std::vector<Core::CCharString> m_mappingControlIds;
    std::vector<Core::CCharString> m_mappingNameIds;
    std::vector<Core::CCharString> m_mappingEnabledIds;
    Core::CCharString m_genericEditorSkinPath;
    Core::CCharString m_displayPrefix;
    std::vector<Core::CCharString> m_midiInputPorts;
    std::vector<Core::CCharString> m_midiOutputPorts;
    bool m_copyPaste = true;
    int m_mappingIndex = -1;

    // Sub-objects.
    AppEngine::ICustomAction* m_saveAction = nullptr;
    AppEngine::ICustomAction* m_loadAction = nullptr;
    PresetsMenuItem* m_presetsBuilder = nullptr;
    GUI::IMenu* m_presetsMenu = nullptr;
    Core::CCharString m_presetsKey;
    CCapturePluginAsImpulseAction m_captureAction;
    AppEngine::CObjectDataProvider* m_extraDataProvider = nullptr;
    AppEngine::GUIActions::CObjectDataReceiver* m_extraDataReceiver = nullptr;

    // Linked objects.
    std::atomic<System::IThreadInvoker*> m_invoker{nullptr};
    System::ITimerProvider* m_contextTimers = nullptr;
    std::unique_ptr<DataModel::CProxyPoster> m_poster;
    DataModel::ICaptureCustomProperty* m_propertyWritable = nullptr;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    const DataModel::IConstCaptureParam* m_sampleRate = nullptr;
    const DataModel::IConstCaptureParam* m_maxBlockSize = nullptr;
    const DataModel::IConstCaptureParam* m_connectedInputs = nullptr;
    const DataModel::IConstCaptureParam* m_connectedOutputs = nullptr;
    const DataModel::IConstCaptureParam* m_inputBusses = nullptr;
    const DataModel::IConstCaptureParam* m_outputBusses = nullptr;
    DataModel::IConstCaptureParam* m_alive = nullptr;
    const DataModel::IConstCaptureParam* m_zoom = nullptr;
    GUI::IWidget* m_hostWidget = nullptr;
    Runtime::INamedObjectsFactory* m_global = nullptr;
    DataModel::ICaptureString* m_nameString = nullptr;
    DataModel::ICaptureString* m_customNameString = nullptr;
    DataModel::ICaptureParam* m_errorParam = nullptr;
    DataModel::ICaptureParam* m_loadedParam = nullptr;
    DataModel::ICaptureParam* m_bypassParam = nullptr;
    DataModel::ICaptureParam* m_showEditorParam = nullptr;
    DataModel::ICaptureParam* m_editorHPositionParam = nullptr;
    DataModel::ICaptureParam* m_editorVPositionParam = nullptr;
    DataModel::ICaptureParam* m_trackUndoParam = nullptr;
    DataModel::ICaptureParam* m_colorParams[3] = {nullptr, nullptr, nullptr};
    const DataModel::IConstCaptureParam* m_alwaysOnTopParam = nullptr;
    const DataModel::IConstCaptureString* m_vstPathString = nullptr;
    DataModel::ICaptureCustomProperty* m_mappingProperty = nullptr;
    DataModel::ICaptureCustomProperty* m_midiRoutingProperty = nullptr;
    DataModel::ICaptureString* m_messageString = nullptr;
    std::vector<DataModel::ICaptureParam*> m_mappingControls;
    std::vector<DataModel::ICaptureString*> m_mappingNames;
    std::vector<DataModel::ICaptureParam*> m_mappingEnabled;
    std::vector<const DataModel::Objects::IConstAction*> m_extraMenuActions;
    std::vector<const DataModel::IConstCaptureParam*> m_extraMenuChecked;

    // The hosted plug-in: its holder (one reference held) and the parameters it listens to,
    // with whether the value-changed listener was added to each.
    PluginItem* m_plugin = nullptr;
    struct SHostedParam {
        DataModel::ICaptureParam* param;
        bool listensToValue;
    };
    std::vector<SHostedParam> m_hostedParams;
    Core::IEventProvider* m_pluginBypassEvent = nullptr;

    // Gestures of the hosted parameters and the follow-ups left for the GUI thread.
    std::atomic<int> m_gestureCount{0};
    std::atomic<bool> m_changePending{false};
    std::atomic<bool> m_undoTracking{true};
    std::atomic<bool> m_bypassDue{false};
    std::atomic<bool> m_notificationDue{false};
    std::atomic<bool> m_undoStepDue{false};

    CPluginEditorWindow* m_editorWindow = nullptr;
    Plugin::CGenericPluginEditor* m_genericEditor = nullptr;
    bool m_showEditorReaction = true;
    unsigned m_linkMark = 0;
    unsigned m_pluginMark = 0;
    // The I/O window while its modal loop runs.
    CAudioPluginIOWindow* m_ioWindow = nullptr;
    // Built at Link, when the invoker is known, and gone at Unlink after the plug-in's release.
    std::unique_ptr<CParameterMapping> m_mapping;
    // Follows a value of the plug-in property that finishes loading later; rebound to the value
    // each paste and option change writes. Built at Link over the writable property.
    std::unique_ptr<DataModel::Objects::CCustomPropertyDelayLoadHandler> m_delayLoadHandler;
    Core::CCharString m_lastPresetFilePath;
    // The timer and the provider it runs on (the host widget's, else the link context's).
    Core::ICommand* m_timerCommand = nullptr;
    System::ITimerProvider* m_timerProvider = nullptr;
    bool m_pollsBypass = false;
    DataModel::Objects::CCaptureString m_currentFile;

    Core::TCommand<CLoadAudioPluginAction> m_propertyListener{
        this, &CLoadAudioPluginAction::OnPluginPropertyChanged};
    Core::TCommand<CLoadAudioPluginAction> m_mappingPropertyListener{
        this, &CLoadAudioPluginAction::OnMappingPropertyChanged};
    Core::TCommand<CLoadAudioPluginAction> m_customNameListener{
        this, &CLoadAudioPluginAction::UpdatePluginName};
    Core::TCommand<CLoadAudioPluginAction> m_trackUndoListener{
        this, &CLoadAudioPluginAction::OnTrackUndoChanged};
    Core::TCommand<CLoadAudioPluginAction> m_aliveListener{this,
                                                           &CLoadAudioPluginAction::OnAliveChanged};
    Core::TCommand<CLoadAudioPluginAction> m_bypassListener{
        this, &CLoadAudioPluginAction::OnBypassParamChanged};
    Core::TCommand<CLoadAudioPluginAction> m_pluginBypassListener{
        this, &CLoadAudioPluginAction::OnPluginBypassChanged};
    Core::TCommand<CLoadAudioPluginAction> m_beginEditListener{
        this, &CLoadAudioPluginAction::OnHostedParamBeginEdit};
    Core::TCommand<CLoadAudioPluginAction> m_changeListener{
        this, &CLoadAudioPluginAction::OnHostedParamChanged};
    Core::TCommand<CLoadAudioPluginAction> m_endEditListener{
        this, &CLoadAudioPluginAction::OnHostedParamEndEdit};
    Core::TCommand<CLoadAudioPluginAction> m_showEditorListener{
        this, &CLoadAudioPluginAction::OnShowEditorParamChanged};
    Core::TCommand<CLoadAudioPluginAction> m_positionListener{
        this, &CLoadAudioPluginAction::UpdateEditorPosition};
    Core::TCommand<CLoadAudioPluginAction> m_hostChangedListener{
        this, &CLoadAudioPluginAction::OnHostWindowChanged};
    Core::TCommand<CLoadAudioPluginAction> m_hostCreatedListener{
        this, &CLoadAudioPluginAction::OnHostWindowCreated};
    Core::TCommand<CLoadAudioPluginAction> m_hostDestroyedListener{
        this, &CLoadAudioPluginAction::OnHostWindowDestroyed};
    Core::TCommand<CLoadAudioPluginAction> m_editorClosedListener{
        this, &CLoadAudioPluginAction::OnEditorWindowClosed};
    Core::TCommand<CLoadAudioPluginAction> m_editorMovedListener{
        this, &CLoadAudioPluginAction::OnEditorWindowMoved};

    // The hosted plug-in menu, which Execute builds from the linked objects, shows at the mouse
    // over the host widget inside one editor change bracket, and destroys (GUI thread). An
    // Execute while the menu is shown (from an entry or a posted call) does nothing.
public:
    // The entries' operations; each checks its own links again when it runs.
    void ToggleEditor();
    void ToggleBypass();
    // Shows the editor when it is not visible, centres it and brings it to the front.
    void CenterEditor();
    // A fine-edit dialog over the custom name at the menu position, run modally.
    void RenamePlugin();
    // The colour dialog over the three colour parameters, each edited inside one capture
    // bracket; a cancel restores the initial colour. A component that is not finite starts at 0.
    void SelectPluginColor();
    void ToggleTrackUndo();
    // A file chosen in the presets-folder menu: loaded through the load action, the plug-in's
    // assignments freed, the bypass reset, the editor shown.
    void OnPresetFileChosen();
    // The clipboard holds the parameter map of a copied plug-in.
    static bool HasClipboardParamsMap();
    // Appends the entry, or, with a group size above 0, puts it into the current group, which a
    // full group or none makes a new sub-menu captioned after the entry with " ...". The entry's
    // index in the menu or in its group.
    static int AddGroupedMenuItem(GUI::IMenu& menu, DataModel::Objects::IConstAction* entry,
                                  bool owned, GUI::IMenu*& group, int groupSize);
    // Where the menu was last shown (screen coordinates).
    const Core::C2DPoint& GetMenuPosition() const { return m_menuPosition; }
    DataModel::GUIWidgets::CGUISysStringFineEditDialog* GetRenameDialog() const {
        return m_renameDialog;
    }

private:
    void AddPresetsMenu(GUI::IMenu& menu, DataModel::Objects::IConstAction* loadPreset,
                        DataModel::Objects::IConstAction* savePreset);
    void AddParamsMapMenu(GUI::IMenu& menu);
    void AddOversamplingMenu(GUI::IMenu& menu, const IAudioPluginPropertyValue& value);
    // Closes the rename dialog's window; deletes the dialog unless its modal loop runs.
    void DeleteRenameDialog();

    Core::C2DPoint m_menuPosition;
    DataModel::GUIWidgets::CGUISysStringFineEditDialog* m_renameDialog = nullptr;
    bool m_renaming = false;
    bool m_menuShown = false;
    Core::TCommand<CLoadAudioPluginAction> m_presetFileChosenListener{
        this, &CLoadAudioPluginAction::OnPresetFileChosen};
};

} // namespace Tovik::Audio::PluginHost
