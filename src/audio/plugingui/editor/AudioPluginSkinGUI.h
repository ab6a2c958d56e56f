#pragma once

#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugingui/editor/SkinFolder.h"
#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/TimerCommandAdapter.h"
#include "datamodel/info/Action.h"
#include "datamodel/wrappers/ActionWrapper.h"
#include "datamodel/wrappers/ConstAsyncActionWrapper.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::AppEngine {
class ICustomWidgetFactory;
} // namespace Tovik::AppEngine

namespace Tovik::GUI {
class IMenu;
} // namespace Tovik::GUI

namespace Tovik::GUI::Dialogs {
class CFileDialog;
} // namespace Tovik::GUI::Dialogs

namespace Tovik::Serialization {
class CMemDataObject;
class IHistoryManager;
} // namespace Tovik::Serialization

namespace Tovik::DataModel::Objects {
class CAction;
class IAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Audio::Plugin {

class IPreset;
class IPresetsManager;

// The plug-in editor as the product offers it to embedding code: the plug-in core's editor that
// also takes the embedding code's action types, skin variables and widget types for the skins it
// loads.
class ICustomPluginGUI : public virtual IPluginGUI, public virtual AppEngine::ICustomAppModel {
public:
    // Widgets of the tag in the skins loaded from now on (owned: deleted with the editor);
    // always true.
    virtual bool AddCustomWidgetFactory(const char* tag,
                                        const AppEngine::ICustomWidgetFactory* factory,
                                        bool owned) = 0;
    ~ICustomPluginGUI() override = default;
};

// The wah's editor: a skin widget that shows the editor's skin file inside the host's window,
// loaded at the host's scale times the user's zoom, and the plug-in's connections the skin needs.
//
// Threads: the public operations take the editor's recursive lock and may come from any thread;
// the skin widget's window belongs to the thread that opened it, and skin reloads run there,
// posted through the widget's invoker. A reload never runs inside one of the skin's commands or
// the editor's own: it waits until both have ended (see ScheduleSkinReload).
//
// Skin builds: every build the editor starts (opening, a reload, a state's or a preset's skin,
// the skin commands of the menus and dialogs) runs whole as the window thread's own work: never
// inside a message of the skin widget, a command of the editor or a script run, whose skin it
// would replace while they run. A skin command or build asked for there is deferred whole, and
// runs once they have all ended (see CanBuildSkinNow).
//
// State loads: the plug-in core brackets each with BeginStateLoad and EndStateLoad and hands the
// stored settings to DeSerialize, from any thread. From another thread than the window's, the
// calls return at once: the settings members are read before DeSerialize returns, and what
// touches the skin (disabling and enabling its model, the reload the settings ask for, the
// skin's state) runs on the window's thread in the order of the calls. On the window's thread, a
// read whose settings ask for a reload applies it and the skin's state one turn later too (the
// read may come from a command of the skin that the reload would destroy), and what comes behind
// it waits its turn. Posted work never runs once the editor is gone, and none of it waits for
// the window's thread while holding the editor's lock.
//
// Ownership: owns the skin widget and its copy of the connections; the connections' objects are
// the plug-in instance's, valid while it is connected. The destructor detaches what it attached
// to the skin widget, disconnects (the skin letting go of every action and object of the
// editor's and the instance's at once, whatever message of the widget is in progress), then
// destroys the members in the reverse order of declaration (the actions before the widget they
// refer to, the lock after every action; the widget itself after the message it may go in).
class CAudioPluginSkinGUI : public virtual ICustomPluginGUI {
public:
    CAudioPluginSkinGUI();
    ~CAudioPluginSkinGUI() override;
    CAudioPluginSkinGUI(const CAudioPluginSkinGUI&) = delete;
    CAudioPluginSkinGUI& operator=(const CAudioPluginSkinGUI&) = delete;

    // IPluginGUI
    // From another thread than the window's with the window open (a host's shutdown), run on
    // the window's thread while the caller waits (see ConnectOnWindowThread).
    void SetGUIConnections(const IPluginGUIConnections* connections) override;
    bool Open(Platform::Win::HWND__* parent) override;
    void Close() override;
    // A NaN, infinite, zero or negative factor is refused (true, nothing changes).
    bool SetScaleFactor(double factor) override;
    void SetVisible(bool visible) override;
    // An inverted side gives a size of 0 on that side.
    void SetRect(const Platform::Win::RECT& rect) override;
    void CustomCommand() override {}
    Core::C2DSize& GetSize(Core::C2DSize& size) override;
    const char* GetCustomText() const override { return ""; }
    Platform::Win::HWND__* GetWindowHandle() const override {
        return m_skinWidget ? m_skinWidget->GetHandle() : nullptr;
    }
    Core::IEventProvider* GetSizeChangedEvent() override { return &m_sizeChanged; }
    Core::IEventProvider* GetStateChangedEvent() override { return &m_stateChanged; }
    double GetOpacity() const override;
    Core::IEventProvider* GetOpacityChangedEvent() override {
        return &GetSkinWidget().GetOpacityChangedEvent();
    }
    // From another thread with the window open, the skin's proxies stop delivering at once and
    // the model is disabled on the window's thread; otherwise the model is disabled now.
    void BeginStateLoad() override;
    // Enables the model again on the window's thread (behind the work of the load still
    // pending there); without a window the model stays disabled until the skin opens. A state
    // the host set (not one of the editor's own loads, nor Undo's or Redo's) becomes the undo
    // history's current state there, so that Undo after the user's next change stops at it.
    void EndStateLoad() override;
    // The editor's settings (SerializeGUISettings), under the lock; always true. From another
    // thread with the window open, the skin's state is taken on the window's thread (marshalled:
    // the caller waits at most kSaveWaitMs, without the editor's lock, so a window thread that
    // waits for the caller meanwhile costs the wait, never a deadlock); when the window's thread
    // does not answer in time, or there is no window (it is closing, or closed), the last state
    // known there is written instead: the last answered save's, or the state the skin's last
    // load, state read or close left, whichever came last (a first save writes the loaded
    // settings, not an empty state). Another thread never reads the skin widget itself.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    static constexpr int kSaveWaitMs = 1000;
    // Applies stored settings: on the window's thread through DeSerializeGUISettings; otherwise
    // the members now, and the reload and the skin's state on the window's thread: posted there,
    // or, when there is no window (it is closing, or closed), at its next opening, before the
    // skin loads. Always true.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // ICustomAppModel: action types go to the skin widget's model loader for the skins loaded
    // from now on; variables (the editor's attributes) are kept and defined at every build.
    bool AddCustomActionFactory(const char* name, AppEngine::ICustomActionFactory* factory,
                                bool owned) override;
    void SetVariable(const char* name, const char* value) override;
    // ICustomPluginGUI
    bool AddCustomWidgetFactory(const char* tag, const AppEngine::ICustomWidgetFactory* factory,
                                bool owned) override;

    // Writes the editor's settings: the skin's own state as the object "skin"; a state that the
    // stream cannot hold whole is left out of it (the object then holds no state) and told on
    // the window's thread. The result of writing the object.
    virtual bool SerializeGUISettings(Serialization::IWriteDataStream& stream);
    // Reads the settings (ReadGUISettings), reloads the skin when they ask for it, then reads
    // the object "skin" into the skin widget; the result of reading that object. On the window's
    // thread with the window open, a reload and the skin's state come one turn later.
    virtual bool DeSerializeGUISettings(const Serialization::IReadDataStream& stream);
    // The settings document's entries into the editor's members, each missing entry leaving its
    // member as it is; true when the skin must be reloaded, which only an open editor ever needs.
    // A zoom that is not finite and positive is ignored; a skin file that names nothing reads as
    // following the global skin.
    virtual bool ReadGUISettings(const Serialization::IReadDataStream& stream);

    // The plug-in's global skin setting into the file; the factory default skin when the setting
    // names no existing file. Without default settings the file is left as it was.
    void GetGlobalSkinFile(Core::CCharString& file);
    Core::CCharString GetGlobalSkinFile() {
        Core::CCharString file;
        GetGlobalSkinFile(file);
        return file;
    }
    void GetFactoryDefaultSkinFile(Core::CCharString& file);
    // Whether the user changed the state since the current preset was loaded; its event
    // notifies each change, on the window's thread (a state read on another thread has its
    // change told with the state's other steps there).
    bool IsModified() const { return m_modified.load(); }
    void SetModified(bool modified);
    Core::IEventProvider& GetModifiedChangedEvent() { return m_modifiedChanged; }

    // Defines the variables of the next skin build in the skin widget's loader: the plug-in's
    // "PLUGIN_" variables from the connections, then the editor's attributes in the bag's order.
    void DefineSkinVariables();
    // Deletes the setup actions of the last build (run when a build starts and on connecting).
    void ClearSetupActions();
    // Records the current state in the plug-in's undo history, unless it is restoring one.
    void RecordUndoState();
    // Runs the skin widget's value-change and change-count commands: the model-changed event is
    // raised and the gesture counts one more change. For code that changes the skin's model on
    // the user's behalf.
    Core::ICommand& GetModelRefreshCommand() { return m_modelRefreshCommand; }

    // Loads the skin the preset asks for (the global skin when it follows it, names no file or
    // one that is gone) with the fallbacks: a skin that does not load is reported and the user
    // may choose another file, or cancel for the global skin and then the factory default one.
    // A file that loads while the preset follows the global skin becomes the global skin. False
    // (reported) when even the factory default skin does not load. The host hears of the size
    // once per build, at its end, when it changed.
    bool LoadSkin();
    // The skin build: when the skin is not shown at the scale yet (or a reload is forced), the
    // skin's variables, then the pre-parse that tells which names the skin refers to, then only
    // those of the editor's actions and objects and of the plug-in's, then the load. The
    // widget's window is made inside the parent when there is none. False when the skin cannot
    // be read or loaded, and when it is asked for where no build may run (see CanBuildSkinNow):
    // it is then deferred whole, and nothing of the skin shown changes now.
    bool BuildAndLoadSkin(Platform::Win::HWND__* parent);
    // Posts one skin reload to the window's thread unless one is pending already; several
    // changes before that thread runs give one reload. The reload waits while a command of the
    // skin or of the editor runs, and is posted again once they have all ended.
    void ScheduleSkinReload();
    // Imposes a skin file on the editor (a derived editor's own skin): the normalised path
    // replaces the skin file and the editor stops following the global skin; a change marks
    // the preset modified and records an undo state. The next load shows it.
    void ChangeSkinFile(const char* path);
    // Whether the plug-in values published to the skin are read at every tick of their timers
    // (for a plug-in whose values change without telling), instead of when their source has
    // announced a change. Taken by the next skin load.
    void SetValuePolling(bool polling);
    bool IsValuePolling() const { return m_valuePolling; }

    // The settings dialogs. Each runs later on the window's thread, as one of the editor's
    // commands, and returns at once: a skin's button may open it, and a confirmed skin change
    // rebuilds the skin that holds that button. Neither opens without the global default
    // settings, the MIDI controller or the editor's window. ShowPresetSettings edits copies of
    // the current preset's settings (page: -1 the dialog's default, 1 "Control Input",
    // 2 "Control Output"); ShowGlobalSettings copies of the global settings. Nothing is committed
    // unless the user confirms; each form reopens on the tab it was left on.
    void ShowPresetSettings(int page = -1);
    void ShowGlobalSettings();
    // "Use Global Control Settings": the global assignments into the plug-in's, which then
    // follows the global ones on both sides.
    void UseGlobalControlSettings();
    // "Save As Global Control Settings": the plug-in's own assignments (of each side that does
    // not follow the global ones) into the global settings, whose file is saved.
    void SaveAsGlobalControlSettings();

    // Made when first needed (the editor opens, a custom type is given): an instance whose
    // editor never opens builds no skin widget (whose construction resolves the system's default
    // font); its stored states keep the skin's state for the widget made later, and a state load
    // has no model to hold back.
    AppEngine::CGUISkinWidget& GetSkinWidget();
    const CGUIConnections& GetGUIConnections() const { return m_connections; }

    // The editor's values as its skins see them ("gui.zoom" in percent, "gui.skin_file"). A
    // change schedules one reload and records an undo point. A zoom that is NaN, infinite, zero
    // or negative is refused; a large one is kept, the load scale being bounded.
    double GetZoomPercent() const;
    void SetZoomPercent(double percent);
    // A copy taken under the lock: a state read on another thread replaces the file meanwhile.
    Core::CCharString GetSkinFile() const;
    void SetSkinFile(const char* path);

    // Skin selection. Each command that changes the preset's choice marks the preset modified
    // and records an undo state. The commands that load do so at once when a build may run
    // (see CanBuildSkinNow); asked for inside a message of the skin widget (a menu's item, a
    // skin's button) or a command of the editor, each is deferred whole and runs once those
    // have ended. Paths are taken normalised: one skin file has one path.
    //
    // The choose-skin dialog, again after each file that does not load, until one loads (true)
    // or the user cancels (false, the skin file left at the last failed choice). Deferred, false.
    bool ChooseSkinFile();
    // Stores the path as the global skin and saves the global settings; nothing without them.
    void SetGlobalSkinFile(const char* path);
    // A skin of the installed lists becomes the preset's own; the preset's own skin picked again
    // while it is shown changes nothing.
    void SelectSkinFile(const char* path);
    // "Load...": a file the user chooses becomes the preset's own skin. Cancelling keeps the
    // preset's choice as it was and shows its skin again.
    void LoadSkinFromDialog();
    // "Use Global Skin": the preset follows the global skin.
    void UseGlobalSkin();
    // "Save As Global Skin": the preset's own skin becomes the global skin, which the preset
    // follows from now on; the skin shown does not change.
    void SaveAsGlobalSkin();
    // "Reload Skin": rebuilds the skin from its file, once the skin's commands have ended.
    void ReloadSkin();
    bool IsUsingGlobalSkin() const { return m_useGlobalSkin; }

protected:
    using SkinActionsMap = std::map<std::string, DataModel::Objects::IConstAction*>;
    // The editor's actions under the names skins run them by, each only when the skin refers
    // to it (used) and the action exists; a derived editor adds its own to the base's.
    virtual void AddSkinActions(const AppEngine::ISkinModelExposure& used, SkinActionsMap& actions);

    // The window-thread bodies of BeginStateLoad and EndStateLoad, under the lock; hostLoad: the
    // load was the host's, whose state the undo history takes as its current one.
    virtual void DoBeginStateLoad();
    virtual void DoEndStateLoad(bool hostLoad);

    // Brackets a command of the editor that a skin reload must not interrupt (its actions and
    // setup commands, which reach the window's thread as jobs the skin widget cannot tell from
    // others). Window thread.
    //
    // A command that runs a modal loop (a dialog, a menu) lets the host's other windows work
    // meanwhile, and one of them may delete the editor or the whole instance: the editor's
    // destructor then runs the scope's end of run (which destroys the dialog, ending its loop,
    // and lets go of what refers to the editor's models and the instance), and the command,
    // once its loop has returned, asks IsEditorGone before it touches the editor again.
    class CCommandScope {
    public:
        explicit CCommandScope(CAudioPluginSkinGUI& editor);
        ~CCommandScope();
        CCommandScope(const CCommandScope&) = delete;
        CCommandScope& operator=(const CCommandScope&) = delete;

        bool IsEditorGone() const { return m_editor == nullptr; }
        // Run at most once, by the editor's destructor; references what the command holds.
        void SetEndOfRun(std::function<void()> end) { m_endOfRun = std::move(end); }

    private:
        friend class CAudioPluginSkinGUI;
        CAudioPluginSkinGUI* m_editor;
        std::function<void()> m_endOfRun;
    };

private:
    class CEditorJob;
    class CPresetLoadJob;
    class CSettingsJob;
    class CSkinStateReader;
    class CSkinStateWriter;
    class CSkinStateLeftOut;
    class CSkinStateCapture;

    // Settings read on another thread for the window's: whether they ask for a reload, and the
    // skin's state, when the document held one.
    class CTempState {
    public:
        explicit CTempState(DataModel::Objects::ICustomPropertyInitFactory* factory)
            : state(factory) {}
        bool reloadNeeded = false;
        bool stateRead = false;
        AppEngine::CModelState state;
    };
    // A piece of state-load work for the window's thread, kept in the order the calls came.
    struct SStateStep {
        enum class EKind { kBegin, kSettings, kEnd } kind;
        std::unique_ptr<CTempState> settings;
        bool hostLoad = false; // kEnd: see DoEndStateLoad
    };
    // Whether the load ending now is the host's: the editor's own loads and the history's
    // restores run on the window's thread, inside the editor's brackets.
    bool IsHostStateLoad() const;

    // Queues the step behind the pending ones, posting their run when none is pending. Without
    // a window to post to, a step from another thread than the window's waits for the next
    // opening (the skin's kept state and model are the window thread's); false (the step left
    // with the caller) on the window's thread.
    bool QueueStateStep(SStateStep& step);
    bool PostStateSteps();
    // Runs the pending steps in order; on the window's thread a reload waits while a command is
    // in progress, as ScheduleSkinReload's does. Without a window (it is being destroyed) the
    // steps apply what needs none.
    void RunStateSteps();
    void ApplyTempState(CTempState& temp, bool withWindow);
    std::unique_ptr<CTempState> ReadTempState(const Serialization::IReadDataStream& stream,
                                              bool reloadNeeded);
    // A change of the modified flag told to its listeners: at once on the window's thread (or
    // without a widget), else with the state steps there (ApplyTempState). Under the lock.
    void NotifyModifiedChanged();
    // The skin's state to save, taken on the window's thread (see Serialize); null when the
    // state is not taken there (no window, or the window's own thread).
    std::unique_ptr<AppEngine::CModelState>
    TakeSkinStateForSave(const Serialization::IWriteDataStream& stream) const;
    // The skin's state as it is now, kept for the saves the window's thread does not answer in
    // time; called where a load or a state read has just set it. Nothing without a window on
    // this thread (a save then takes no marshalled state at all).
    void KeepSkinStateForSaves();
    // The last known skin state refreshed once the window's current turn is over (edits and
    // gesture ends ask for it; one capture answers all those of a turn, none is made while a
    // gesture is under way, whose end asks again). Window thread.
    void RequestSkinStateRefresh();
    void RunSkinStateRefresh();
    // A skin's state left out of a save, told once the window's turn is over.
    void TellSkinStateLeftOut();
    void ShowSkinStateLeftOut();
    // The skin state of the last restore still waiting for the window's thread, or null; valid
    // while the editor's lock is held.
    const AppEngine::CModelState* PendingRestoredSkinState() const;
    bool HasWindowOnThisThread() const;
    // SetGUIConnections from another thread with the window open, run on the window's thread;
    // false when it did not run there (no window, the window's thread itself, or no answer in
    // time), for the caller to connect itself.
    class CConnectionsJob;
    bool ConnectOnWindowThread(const IPluginGUIConnections* connections);
    // Whether this is the thread of the editor's window, open or not: the one that made the
    // skin widget, then the one that last opened the view.
    bool IsWindowThread() const;
    void OnModelRefresh();
    void OnSkinWidgetSizeChanged();
    void NotifySizeChanged();
    void OnWindowCreated();
    void OnWindowDestroyed();
    void OnParentChanged();
    void OnWidgetMessagesEnded();
    void PostSkinReload();
    void RunScheduledReload();
    bool IsCommandInProgress() const;
    // The rule of every skin build and skin command: on the window's thread, outside every
    // message of the skin widget, script run and command of the editor (the skin command under
    // way aside), or while there is no window yet (opening makes it here).
    bool CanBuildSkinNow() const;
    // Queues a skin command asked for where no build may run; its run is posted to the window
    // thread (kept for the end of the scripts under way on this one), where it waits for the
    // messages and commands in progress. Dropped without a window.
    void DeferSkinCommand(std::function<void()> command);
    bool PostSkinCommands();
    void RunSkinCommands();
    // Brackets a skin command under way: the builds it runs are its own, and a reload or a
    // deferred command waits for its end as for any command of the editor. Its dialogs and
    // boxes run modal loops, inside which the editor may go (IsEditorGone).
    class CSkinCommandScope {
    public:
        explicit CSkinCommandScope(CAudioPluginSkinGUI& editor);
        ~CSkinCommandScope();
        CSkinCommandScope(const CSkinCommandScope&) = delete;
        CSkinCommandScope& operator=(const CSkinCommandScope&) = delete;

        bool IsEditorGone() const { return m_command.IsEditorGone(); }

    private:
        CAudioPluginSkinGUI& m_editor;
        CCommandScope m_command;
    };
    // The editor's lock, counting the levels its owner holds, so that a modal run can let go of
    // all of them (RunWithoutLock).
    class CCountedLock : public System::CCriticalSection {
    public:
        void Lock() override;
        void Unlock() override;
        bool TryLock() override;
        // The levels the calling thread holds: 0 while another thread holds the lock, or none.
        int GetDepth() const;

    private:
        // Both the owner's alone: the owner's identity is set and cleared by the owner, so no
        // other thread ever reads its own identity there.
        int m_depth = 0;
        std::atomic<std::thread::id> m_owner{};
    };
    // Runs a modal loop with every level of the lock that this thread holds released, and takes
    // them again; false, nothing taken, when the editor went meanwhile.
    bool RunWithoutLock(const std::function<void()>& run);
    // The editor's lock for the skin commands, whose dialogs and boxes run modal loops: each
    // loop runs with every level of the lock released (a host window deleting the editor inside
    // it must not destroy a held lock), and a guard whose editor went meanwhile lets go of
    // nothing. Every frame that holds the lock around such a command takes it this way. Window
    // thread.
    class CModalLock {
    public:
        explicit CModalLock(CAudioPluginSkinGUI& editor);
        ~CModalLock();
        CModalLock(const CModalLock&) = delete;
        CModalLock& operator=(const CModalLock&) = delete;

        bool IsEditorGone() const { return !*m_alive; }
        // Runs the loop without the lock and takes it again; false, the lock not taken, when the
        // editor went meanwhile.
        bool RunModal(const std::function<void()>& run);

    private:
        CAudioPluginSkinGUI& m_editor;
        std::shared_ptr<const bool> m_alive;
    };
    // The build's steps between the pre-parse and the load: the editor's objects, the
    // plug-in's, the actions and the plug-in model's models join the skin's model.
    bool BuildSkinModel(Platform::Win::HWND__* parent, double scale);
    void RegisterEditorObjects(AppEngine::ISkinModel& model, AppEngine::ISkinModelExposure& used);
    void RegisterPresetObjects(AppEngine::ISkinModel& model, AppEngine::ISkinModelExposure& used);
    // "global" whatever the plug-in ships: over the global model (null: an empty factory)
    // unless the model already has it.
    static void AddGlobalFactory(AppEngine::ISkinModel& model, AppEngine::ISkinModel* globalModel);
    void RegisterSkinActions(AppEngine::ISkinModel& model, AppEngine::ISkinModelExposure& used,
                             const SkinActionsMap& actions);
    // Run by the skin's MIDI setup when an assignment becomes the preset's own.
    void OnMIDIInputOwnSettings();
    void OnMIDIOutputOwnSettings();
    // The settings dialogs' bodies, run by their posted jobs outside every command of the skin.
    void RunPresetSettings(int page);
    void RunGlobalSettings();
    // "Preset Settings...": the preset form on the page it was left on.
    void OpenPresetSettingsOnItsPage() { ShowPresetSettings(-1); }
    bool PostSettingsRun(std::function<void(CAudioPluginSkinGUI&)> run);
    bool CanOpenSettings() const;
    PluginGUITable GetConnectionsTable() const;
    IConnectNotify* GetConnectNotify() const { return m_connections.GetTable().connectNotify; }

    // "gui.skin_file" as the skin reads it: the copy its value keeps (the skin model's thread
    // only), refreshed under the lock at each read.
    const char* GetSkinFileForSkin() const;
    Core::TCommand<CAudioPluginSkinGUI> m_modelRefreshCommand;
    bool m_useGlobalSkin = true;
    Core::CCharString m_skinFile;
    // A skin whose zoom or reload failed while a fallback the user did not choose stands in for
    // it: the choice and the state it had. Saves write them, and the skin takes its state back
    // when it loads again; gone once the user chooses a skin or reads settings, or another skin
    // than the stand-in loads (the lock).
    struct SStandIn {
        bool useGlobalSkin = true;
        Core::CCharString skinFile;
        AppEngine::CModelState state;
        Core::CCharString shownFile;
        // The load scale the skin stood for last loaded at: a zoom back there tries it again.
        double loadedScale = 0.0;
    };
    std::unique_ptr<SStandIn> m_standIn;
    void DropStandIn();
    // The choice the stand-in stands for made the editor's again, for the next build to try that
    // skin with its kept values (BuildAndLoadSkin applies them). Under the lock.
    void RetryStoodInSkin();
    mutable Core::CCharString m_skinFileForSkin;
    double m_skinZoom = 1.0;
    // Read without the lock by the skin's view of the flag.
    std::atomic<bool> m_modified{false};
    // A change of the flag read on another thread, told on the window's thread.
    bool m_modifiedNotifyPending = false;
    Core::CEventProvider m_modifiedChanged;
    // What a save from another thread writes when the window's thread does not answer in time:
    // the skin's state as the last answered save took it or as the skin's last load or state
    // read left it, whichever came last (under the lock).
    std::unique_ptr<AppEngine::CModelState> m_lastKnownSkinState;
    // The state Serialize took for SerializeGUISettings to write, set under the lock.
    const AppEngine::CModelState* m_skinStateForSave = nullptr;
    // The skin whose state the last save left out, and whether its box is posted (the lock).
    Core::CCharString m_skinStateLeftOut;
    bool m_skinStateLeftOutPending = false;
    double m_hostScaleFactor = 1.0;
    Core::CCharString m_dataFolder;
    Core::TCommand<CAudioPluginSkinGUI> m_sizeChangedCommand;
    Core::CEventProvider m_sizeChanged;
    Core::CEventProvider m_stateChanged;
    Core::TCommand<CAudioPluginSkinGUI> m_windowCreatedCommand;
    Core::TCommand<CAudioPluginSkinGUI> m_windowDestroyedCommand;
    Core::TCommand<CAudioPluginSkinGUI> m_parentChangedCommand;
    bool m_sizeChangePending = false;
    bool m_sizeNotificationAllowed = true;
    bool m_skinReloadPending = false;
    Platform::Win::HWND__* m_parentWindow = nullptr;
    // The settings actions, which skins run by name; they outlive the skin widget's model.
    DataModel::Objects::CAction m_presetSettingsAction;
    DataModel::Objects::CAction m_globalSettingsAction;
    DataModel::Objects::CAction m_useGlobalControlSettingsAction;
    DataModel::Objects::CAction m_saveAsGlobalControlSettingsAction;
    // Skin selection: its error boxes, and the action skins run as "gui.Reload".
    // False, nothing shown, once the editor or its window has gone; false also when either went
    // while the box was up (the box ends with the window that owns it).
    bool ShowSkinSelectionError(CModalLock& lock, const char* text);
    // The normalised path as the preset's own skin, the preset marked modified; false (nothing
    // changed) when it is the skin file already.
    bool ReplaceSkinFile(const char* path);
    DataModel::Objects::CAction m_reloadSkinAction{
        new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::ReloadSkin)};
    // Goes last of what refers to it, after the message of its window that the editor may go
    // in (see CGUISkinWidget::Delete).
    std::unique_ptr<AppEngine::CGUISkinWidget, AppEngine::CGUISkinWidget::SDeleter> m_skinWidget;
    // The widget once made and wired, read without the editor's lock by what runs while other
    // locks are held (posted model refreshes, the skin's queued commands).
    std::atomic<AppEngine::CGUISkinWidget*> m_madeSkinWidget{nullptr};
    // The skin's state read while there was no skin widget; the widget takes it when made.
    std::unique_ptr<AppEngine::CModelState> m_skinState;
    CGUIConnections m_connections;
    bool m_pluginConnected = false;
    bool m_valuePolling = false;
    Core::TCommand<CAudioPluginSkinGUI> m_midiInputOwnCommand;
    Core::TCommand<CAudioPluginSkinGUI> m_midiOutputOwnCommand;
    mutable CCountedLock m_lock;
    // Made by the skin build, which the skin refers to until it is unloaded.
    std::vector<std::unique_ptr<DataModel::Objects::CAction>> m_setupActions;
    Containers::CNamedAttributes m_attributes;
    bool m_forceFullReload = false;
    // The pending reload found a command running and waits for the last one to end.
    bool m_reloadWaiting = false;
    int m_commandsInProgress = 0;
    // The scopes of the commands in progress, innermost last (window thread).
    std::vector<CCommandScope*> m_commandScopes;
    Core::TCommand<CAudioPluginSkinGUI> m_messagesEndedCommand;
    // Non-empty while a run of the steps is posted or waits for the commands in progress.
    std::deque<SStateStep> m_stateSteps;
    bool m_stateStepsWaiting = false;
    // The steps wait for the next opening, no run posted (QueueStateStep).
    bool m_stateStepsKept = false;
    // See IsWindowThread.
    std::atomic<std::thread::id> m_windowThread{};
    // The same for the skin commands deferred (DeferSkinCommand), and the skin commands under
    // way.
    std::deque<std::function<void()>> m_skinCommands;
    bool m_skinCommandsWaiting = false;
    int m_skinCommandsRunning = 0;
    // The view state each settings dialog left, for its next opening.
    std::unique_ptr<Serialization::CMemDataObject> m_presetSettingsView;
    std::unique_ptr<Serialization::CMemDataObject> m_globalSettingsView;
    // Reset first by the destructor: posted work that runs later finds it gone.
    std::shared_ptr<CAudioPluginSkinGUI*> m_token;
    // Cleared by the destructor first; the skin commands' locks keep it (window thread).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Presets: the current preset's fields, the commands over the presets manager and the
    // modified flag's handlers (EditorPresetCommands.cpp). Declared last, so gone before the
    // skin widget whose invoker, timers and events they use.
public:
    enum class EPresetAction {
        kLoad,
        kNext,
        kPrevious,
        kRevert,
        kSave,
        kSaveAs,
        kSaveAsUserDefault,
        kClearUserDefault,
        kCopy,
        kPaste
    };
    // The action of a preset command; the window-thread ones (load, next, previous, revert)
    // exist once the skin widget does (null before).
    DataModel::Objects::IConstAction* GetPresetAction(EPresetAction action);
    // Loads a preset file through the presets manager inside the load bracket (a null context
    // is "Preset"); false without a presets manager or when the load fails, the modified flag
    // then as it was. Window thread.
    bool LoadPresetFile(const char* path, const char* context);
    // One preset of the manager's lists inside the load bracket; false for null.
    bool LoadPreset(IPreset* preset);
    // The presets manager's changes into the preset fields and the actions' enabled states.
    void OnPresetsChanged();
    // Records the plug-in state in the undo history later, on the window's thread; nothing
    // without a window (the window's jobs go with it).
    void RecordUndoPoint();
    // "Preset_" and the plug-in's identifier: the category presets travel under on the
    // clipboard.
    void GetPresetClipboardCategory(Core::CCharString& category) const;
    const char* GetCurrentPresetName() const { return m_presetName; }
    const char* GetCurrentPresetFile() const { return m_presetFile; }
    // Where "Save" writes: empty for a factory preset and for no preset.
    const char* GetPresetSavePath() const { return m_presetSavePath; }
    // The current file relative to the factory or the user presets folder that holds it, else
    // the file itself.
    const char* GetRelativePresetPath() const { return m_relativePresetPath; }
    // A skin names the current preset (its "current_preset." strings): the normalised file
    // becomes the presets manager's current one, the preset fields follow it and the preset is
    // marked modified (told to the flag's listeners). Nothing without a presets manager.
    void SetCurrentPresetFile(const char* path);
    // A path relative to the factory, then the user presets folder, the first existing file
    // winning; an empty path is no preset. A path found in neither, or no data paths: nothing.
    void SetRelativePresetPath(const char* path);
    Core::IEventProvider& GetPresetNameChangedEvent() { return m_presetNameChanged; }
    Core::IEventProvider& GetPresetsChangedEvent() { return m_presetsChanged; }

private:
    using CPresetAsyncAction = DataModel::Objects::TConstAsyncActionWrapper<CAudioPluginSkinGUI>;
    using CPresetAction = DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI>;

    // Made with the skin widget, on its thread: the window-thread actions, the refresh and the
    // undo point over its invoker and timers, the flag's handlers on its events.
    void CreatePresetObjects(AppEngine::CGUISkinWidget& widget);
    void DetachPresetHandlers();
    void NamePresetActions();
    // The refresh follows the connections' presets manager (run under the lock).
    void ConnectPresetsManager(IPresetsManager* manager);
    template <class TLoad>
    bool RunLoadBracket(TLoad&& load, bool refreshModel);
    bool SavePresetTo(const char* path);
    // The command's file dialog, without the editor's lock; false (chosen null) when cancelled,
    // or when the editor went meanwhile. A save's dialog gives the text that tells the user a
    // confirmed file was not written because the editor went.
    bool RunPresetDialog(GUI::Dialogs::CFileDialog& dialog, char*& chosen,
                         const char* notSavedText = nullptr);
    void ShowPresetError(const char* text, const char* caption);
    // Shows in one box what the instance reported of the last read (values it could not store
    // as the preset held them), when it reported anything; caption as the command's.
    void ShowPresetMessages(const char* caption);
    void OnPresetsNotified();
    void OnSkinModelChanged();
    void OnSkinStateChanged();
    void LoadPresetCommand();
    void NextPresetCommand();
    void PreviousPresetCommand();
    void StepPreset(void (IPresetsManager::*step)());
    void RevertPresetCommand();
    void SavePresetCommand();
    void SavePresetAsCommand();
    void SaveAsUserDefaultCommand();
    // What the box of a user default that could not be saved says: the file, and why.
    std::string UserDefaultSaveError() const;
    void ClearUserDefaultCommand();
    void CopyPresetCommand();
    void PastePresetCommand();
    bool CanPastePreset();
    void UpdateRevertEnabled();
    // Posts the editor's member to the window's thread, where it runs unless the editor has
    // gone by then; false without a window to post to.
    bool PostEditorJob(void (CAudioPluginSkinGUI::*run)());
    void RunUndoPoint();

    std::unique_ptr<CPresetAsyncAction> m_loadPresetAction;
    std::unique_ptr<CPresetAsyncAction> m_nextPresetAction;
    std::unique_ptr<CPresetAsyncAction> m_previousPresetAction;
    std::unique_ptr<CPresetAsyncAction> m_revertPresetAction;
    CPresetAction m_savePresetAction{this, &CAudioPluginSkinGUI::SavePresetCommand};
    CPresetAction m_savePresetAsAction{this, &CAudioPluginSkinGUI::SavePresetAsCommand};
    CPresetAction m_saveAsUserDefaultAction{this, &CAudioPluginSkinGUI::SaveAsUserDefaultCommand};
    CPresetAction m_clearUserDefaultAction{this, &CAudioPluginSkinGUI::ClearUserDefaultCommand};
    CPresetAction m_copyPresetAction{this, &CAudioPluginSkinGUI::CopyPresetCommand};
    CPresetAction m_pastePresetAction{this, &CAudioPluginSkinGUI::PastePresetCommand,
                                      &CAudioPluginSkinGUI::CanPastePreset};
    Core::TCommand<CAudioPluginSkinGUI> m_presetsNotifiedCommand{
        this, &CAudioPluginSkinGUI::OnPresetsNotified};
    Core::TCommand<CAudioPluginSkinGUI> m_skinModelChangedCommand{
        this, &CAudioPluginSkinGUI::OnSkinModelChanged};
    Core::TCommand<CAudioPluginSkinGUI> m_skinStateChangedCommand{
        this, &CAudioPluginSkinGUI::OnSkinStateChanged};
    Core::TCommand<CAudioPluginSkinGUI> m_skinGestureEndedCommand{
        this, &CAudioPluginSkinGUI::RequestSkinStateRefresh};
    // A refresh of the last known skin state is posted (window thread only).
    bool m_skinStateRefreshPending = false;
    // "Revert" follows the modified flag.
    Core::TCommand<CAudioPluginSkinGUI> m_revertStateCommand{
        this, &CAudioPluginSkinGUI::UpdateRevertEnabled};
    // The manager's notifications come from any thread: they only mark the refresh pending.
    std::unique_ptr<System::CTimerCommandAdapter> m_presetRefresh;
    std::atomic<System::CTimerCommandAdapter*> m_presetRefreshTarget{nullptr};
    IPresetsManager* m_presetsSource = nullptr;
    Core::CEventProvider m_presetNameChanged;
    Core::CEventProvider m_presetsChanged;
    Core::CCharString m_presetName;
    Core::CCharString m_presetSavePath;
    Core::CCharString m_presetFile;
    Core::CCharString m_relativePresetPath;
    int m_changeCountAtLoad = 0;
    bool m_presetLoading = false;
    // Set while one of the editor's own commands reads a state into the plug-in (a preset load,
    // a paste): the command records its undo step itself. Window thread.
    int m_ownStateLoads = 0;
    // The presets menu and the program-change settings its items set (EditorPresetsMenu.cpp).
public:
    // Builds the presets menu into a new pop-up menu and shows it at the mouse cursor, owned by
    // the editor's window; the chosen item runs once the menu closed. Window thread.
    void ShowPresetsMenu();
    // Appends the presets menu's items to the menu, each owned by the menu with its command (the
    // file commands and the trigger settings as copies of the editor's actions, see
    // AddActionItem), so the menu outlives whatever a reconnect or the editor's end deletes.
    void BuildPresetsMenu(GUI::IMenu& menu);
    // Adds a menu-owned item showing the editor's action as it is now (caption, enabled state);
    // choosing it runs the action that find answers then, while the editor lives (a reconnect
    // may have replaced the one shown). The item's position.
    using ActionFinder = DataModel::Objects::IConstAction* (*)(CAudioPluginSkinGUI& editor,
                                                               int key);
    int AddActionItem(GUI::IMenu& menu, const DataModel::Objects::IConstAction& shown,
                      ActionFinder find, int key = 0);
    // "Presets": the menu on the window's thread; null before the skin widget exists.
    DataModel::Objects::IConstAction* GetPresetsMenuAction() const {
        return m_presetsMenuAction.get();
    }
    // Loads the listed preset at the combined index inside the load bracket, only while that
    // index still names a preset of that name; false otherwise.
    bool LoadListedPreset(int index, const char* name);
    // The program change channel, -1 (off) to 16 (0: all channels); any other value is ignored.
    // The stand-alone application also keeps it in the global settings.
    void SetProgramChangeChannel(int channel);
    void ToggleCycleInBank();
    void ToggleSendBankSelectEvents();
    void ToggleSendProgramChangeEvents();

private:
    void CreatePresetsMenuAction(AppEngine::CGUISkinWidget& widget);
    void AddProgramChangeMenu(GUI::IMenu& menu, bool& added);
    void AddNavigationMenu(GUI::IMenu& menu, bool& added);
    void AddPresetFileItems(GUI::IMenu& menu);

    std::unique_ptr<CPresetAsyncAction> m_presetsMenuAction;
    // MIDI learn, automation and trigger setup (EditorMIDISetupCommands.cpp).
public:
    class CMIDIAutomSetupMenuCommand;
    class CMIDITriggerSetupCommandBase;
    class CMIDITriggerSetupMenuCommand;
    class CMIDITriggerSetupDialogCommand;
    enum class EMIDITrigger { kNextPreset, kPreviousPreset, kNextBank, kPreviousBank };
    // The connection's part: the last control change on the window's thread and the four
    // "... MIDI Settings..." actions of the presets menu, made when the connections hold a MIDI
    // controller and the skin widget exists (or as soon as it is made). Release deletes them and
    // every setup action of the skin build; a connect releases, then creates anew.
    void CreateMIDISetupCommands();
    void ReleaseMIDISetupCommands();
    // The setup windows of the MIDI setup commands go with the editor's view.
    void CloseMIDISetupWindows();
    // Null while there is no MIDI controller (or no skin widget yet).
    DataModel::Objects::CAction* GetMIDITriggerSettingsAction(EMIDITrigger trigger) const;
    // The MIDI controller's last message as the window's thread sees it; null without one.
    CConstMIDICCMessageTimerProxy* GetLastMIDIMessage() const { return m_lastMIDIMessage.get(); }

private:
    // One run of a setup menu, which may outlive its command.
    class CMIDISetupMenuRun;
    // The skin build's MIDI group: a setup menu for each input and output parameter, the
    // transport's and the preset triggers', the settings and the reload, each only when the skin
    // refers to its name.
    void AddMIDISetupActions(const AppEngine::ISkinModelExposure& used, SkinActionsMap& actions);
    DataModel::Objects::CAction& AddSetupAction(const char* caption, Core::ICommand* command,
                                                bool owned);
    void ShowInputControlSettings() { ShowPresetSettings(1); }
    void ShowOutputControlSettings() { ShowPresetSettings(2); }

    std::unique_ptr<CConstMIDICCMessageTimerProxy> m_lastMIDIMessage;
    std::unique_ptr<DataModel::Objects::CAction> m_midiTriggerSettingsActions[4];
    Core::TCommand<CAudioPluginSkinGUI> m_inputControlSettingsCommand{
        this, &CAudioPluginSkinGUI::ShowInputControlSettings};
    Core::TCommand<CAudioPluginSkinGUI> m_outputControlSettingsCommand{
        this, &CAudioPluginSkinGUI::ShowOutputControlSettings};
    // The connection to the plug-in core (EditorConnection.cpp).
public:
    // Registers the plug-in hosting action types with the registry at each connect: the skin's
    // user interface (its capture) and the editor's model-refresh command go with them. Filled
    // by the hosting floor at library load; without it no hosting type is offered.
    using PluginHostActionFactoriesRegistrar = void (*)(AppEngine::ICustomAppModel& registry,
                                                        AppEngine::ISkinUI& skinUI,
                                                        Core::ICommand& modelRefresh);
    static void SetPluginHostActionFactoriesRegistrar(PluginHostActionFactoriesRegistrar registrar);
    // The type names the registrar registers, unregistered at every connect.
    static const char* const kPluginHostActionTypes[8];
    static constexpr const char* kLoadPresetActionType = "LoadPresetFile";
    // The period of the core's idle command on the window's timer.
    static constexpr int kIdlePeriodMs = 100;

    using CHistoryAction =
        DataModel::Objects::TConstAsyncActionWrapper<Serialization::IHistoryManager>;
    // "Undo" and "Redo" over the connections' history, run on the window's thread; null while
    // there is no history.
    CHistoryAction* GetUndoAction() const { return m_undoAction.get(); }
    CHistoryAction* GetRedoAction() const { return m_redoAction.get(); }
    // A skin's preset load (the "LoadPresetFile" action), asked on the skin model's thread and
    // run on the window's thread; false without a window; a failed load is not reported.
    bool LoadPresetFileFromSkin(const char* path, const char* context);

private:
    // Step by step: the listeners the old connections hold, what the editor made from them
    // (after the skin has gone), then what the new ones offer.
    void DetachFromCoreEvents();
    void DisconnectFromCore();
    // What the skin widget takes of the connections, once it exists: the history and the
    // property initialisation, and while connected the model's events, undo and redo, the last
    // MIDI message, the action types and the idle command.
    void WireSkinWidget();
    // The enabled states that follow the connections: the save commands (the preset state
    // flag, the save path), "Revert" and "User Manual".
    void UpdateConnectedCommandsEnabled();
    void RegisterActionFactories();
    void UnregisterActionFactories();

    std::unique_ptr<CHistoryAction> m_undoAction;
    std::unique_ptr<CHistoryAction> m_redoAction;
    // The core's idle command while it runs on the window's timer.
    Core::ICommand* m_idleCommand = nullptr;
    // The main menu, the installed skins, the about box and the help pages (EditorMainMenu.cpp,
    // EditorAboutHelp.cpp).
public:
    // The maker's web site: "Check for Updates" and the skins page are pages of it.
    static constexpr const char* kMakerWebSite = "https://orvalis-audio.example";
    // Shows the main menu at the mouse, later on the window's thread (a skin's "OpenMenu" and a
    // right click the skin leaves to the editor come from inside the skin, which a skin chosen in
    // the menu replaces); nothing without a window.
    void OpenMenu();
    // One sub-menu per sub-folder, then one item per skin (choosing it runs SelectSkinFile with
    // its path), each owned by the menu; the number of skin items added at all levels.
    int AddSkinsToMenu(GUI::IMenu& menu, const Containers::IFolder<Containers::SkinFile>& folder);
    // The about skin of the data folder in a modal window, else an information box; a missing or
    // broken about skin falls back to the box without a report. Window thread.
    void DisplayAbout();
    // The help pages, each opened by the desktop's program; its answer is not used.
    void OpenManual();
    void OpenLegalInformation();
    void OpenWebsite();
    void OpenSkinsWebPage();

private:
    void RunMainMenu();
    // The presets sub-menu and its separator, when there is a presets manager.
    void AddPresetsSubMenu(GUI::IMenu& menu);
    void AddSkinSubMenu(GUI::IMenu& menu);
    // The load scale: the host's times the zoom, bounded.
    double GetSkinLoadScale() const;

    // Made with the skin widget: the menu and the about box run on its window's thread, from
    // whichever thread a skin, a MIDI trigger or a script runs them. The menu action is the right
    // click a skin leaves to the editor, set before any load and not owned by the widget.
    void CreateMainMenuActions(AppEngine::CGUISkinWidget& widget);
    std::unique_ptr<CPresetAsyncAction> m_openMenuAction;
    std::unique_ptr<CPresetAsyncAction> m_aboutAction;
    // Enabled while the manual exists (set at each connect).
    DataModel::Objects::CAction m_manualAction{
        new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::OpenManual)};
    DataModel::Objects::CAction m_websiteAction{
        new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::OpenWebsite)};
    DataModel::Objects::CAction m_legalAction{
        new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::OpenLegalInformation)};
};

} // namespace Tovik::Audio::Plugin
