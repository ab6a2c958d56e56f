#pragma once

#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/SkinWidget.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "appengine/skinui/widget/InternalSkinLightWidget.h"
#include "appengine/skinui/widget/SkinLoadMessageLog.h"
#include "appengine/skinui/widget/SkinWidgetDescription.h"
#include "core/Holder.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadInvokerSerializer.h"
#include "core/threads/ThreadedTimer.h"
#include "core/threads/TimerSerializer.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "graphics/widgets/ResourcesManager.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "serialization/Serialize.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace Tovik::Serialization {
class IHistoryManager;
} // namespace Tovik::Serialization

namespace Tovik::AppEngine {

class ISkinModelExposure;

// A native child widget whose whole content is one skin: it pre-parses, loads (at a zoom) and
// unloads skin files and texts, reports what the load logged (a message box and a report file, as
// the skin asks), opens the loaded skin while its window exists (again after the window is made
// anew, without reloading), and keeps the skin model's state across unload and reload and in the
// owner's saved state ("version", "state"). The model reaches its host as "tovikUI.model_thread"
// (the serialiser of the commands it posts to the window's thread) and "tovikUI.widget".
//
// A reload or unload that comes due while one of the skin's own commands is in progress (a
// handler of the widget's window running a dialog's or a menu's modal loop) or while a script
// runs on the thread would destroy that handler or the script's engine under its feet: it is
// posted again to the window's thread and runs once the command or the last script run has ended.
//
// Ownership: owns the skin data, the parser, the loader, the log, the timers and the saved state;
// the undo history is borrowed (set by the owner, may be null). Threads: the window's GUI thread
// for every operation; the model may report changes from its model and timer threads (the change
// counter is atomic and the model-changed event is always fired on the window's thread).
class CGUISkinWidget : public Core::THolder<CInternalSkinLightWidget, 0>,
                       public GUI::CLightWidgetAdapter,
                       public CSkinWidgetDescription,
                       public virtual Serialization::ISerializable {
public:
    explicit CGUISkinWidget(ISkinModel::PropertyCreatedCommand* propertyCreated = nullptr);
    ~CGUISkinWidget() override;
    CGUISkinWidget(const CGUISkinWidget&) = delete;
    CGUISkinWidget& operator=(const CGUISkinWidget&) = delete;

    bool CreateInParentWidget(GUI::IWidget& parent);

    // Deletes the widget at once, or, when its owner goes from inside one of the window's
    // messages (a box of a skin button's action), once the outermost of them has ended: that
    // message returns into the widget and the skin's widgets. Meanwhile the window is gone, the
    // skin lets go of everything it refers to and nothing deferred runs.
    static void Delete(CGUISkinWidget* widget);
    struct SDeleter {
        void operator()(CGUISkinWidget* widget) const { Delete(widget); }
    };

    // The names the skin refers to, for the owner to create only what the skin uses; null when the
    // pre-parse failed or logged an error. Valid until the next load or pre-parse.
    ISkinModelExposure* PreParseSkinFile(const char* path);
    // The path and the zoom are those of the loaded skin (the paths compared normalised, so that
    // one file written two ways is one skin).
    bool IsSkinLoaded(const char* path, double zoom) const;
    // The same at whatever zoom.
    bool IsSkinPathLoaded(const char* path) const { return IsSkinLoaded(path, m_zoom); }
    // False when the load failed or logged any error: the widget is then empty. The owner unloads
    // first. Deferred (and true) while a command of the skin is in progress.
    bool LoadSkinFile(const char* path, double zoom);
    // The same for a skin text; a text is never "loaded" for IsSkinLoaded.
    bool LoadSkinText(const char* text, double zoom);
    void UnloadSkin();
    // The skin lets go at once of everything it refers to, whatever command of it is in progress:
    // its controls of the model's objects, its model of the objects and actions the owner gave
    // it, which the owner may then delete (a reconnect, the owner's end inside a box). Its
    // widgets, which the command in progress may return into, stay until the unload, which the
    // owner still asks for. Nothing of the skin shows until the next load.
    void DisconnectSkin();
    void SetScreenScaleFactor(double factor) { m_skinData.SetScreenScaleFactor(factor); }
    void SetPropertyCreatedCommand(ISkinModel::PropertyCreatedCommand* command);
    void SetFallbackRightClickAction(Core::ICommand* action, bool owned);
    int GetChangeCounter() const { return m_changeCounter.load(std::memory_order_acquire); }
    Core::IEventProvider& GetModelChangedEvent() { return m_modelChanged; }
    Core::IEventProvider& GetSkinStateEvent() { return m_skinStateChanged; }
    // Reads the "state" entry into the state; always true.
    bool ReadState(const Serialization::IReadDataStream& stream, CModelState& state);
    // The widget's stored form ("version", "state") of a state that no widget holds yet (an
    // owner that makes its widget only when needed): written as Serialize writes the saved
    // state, read as ReadState reads into a state without a live model.
    static bool WriteSavedState(Serialization::IWriteDataStream& stream, const CModelState& state);
    static bool ReadSavedState(const Serialization::IReadDataStream& stream, CModelState& state);
    // Applies a state read earlier with ReadState (on any thread) as DeSerialize applies its own:
    // it becomes the saved state, with the widget's property-created command, and the live model
    // takes it without the change counting as the user's.
    void ApplyState(const CModelState& state);
    // The state the skin loads with and its close captured last (the model's own while the skin
    // shows). Window's thread, as every operation: an owner answering another thread copies it
    // there.
    const CModelState& GetSavedState() const { return *m_savedState; }
    // The commands the model's changes run: the value change (the model-changed event on the
    // window's thread) and the change count (one more change of the current gesture). An owner
    // that changes the model on the user's behalf runs both.
    Core::ICommand& GetValueChangeCommand() { return m_valueChangeCommand; }
    Core::ICommand& GetChangeCountCommand() { return m_changeCountCommand; }
    double GetZoom() const { return m_zoom; }
    CGUISkinData& GetSkinData() { return m_skinData; }
    // The model loader's application side: action types and variables for the skins loaded
    // from now on.
    ICustomAppModel& GetCustomAppModel() { return m_loader.GetElementsHandler().GetModelLoader(); }
    // The model loader itself, for an owner that also withdraws the action types it added.
    CSkinModelFactory& GetModelFactory() { return m_loader.GetElementsHandler().GetModelLoader(); }
    // Widgets of the embedding code for the skins loaded from now on (see
    // CSkinUIElementsHandler::AddCustomWidgetFactory).
    bool AddCustomWidgetFactory(const char* tag, const ICustomWidgetFactory* factory, bool owned) {
        return m_loader.GetElementsHandler().AddCustomWidgetFactory(tag, factory, owned);
    }

    // The rule by which the widget defers its own loads, for an owner whose work rebuilds the
    // skin too: the messages of the window in progress, each a command of the skin that a
    // rebuild would pull from under its feet (the message that runs the caller counts, a job of
    // the window's invoker included), and an event notified on the window's thread each time
    // the outermost of them has been handled.
    int GetMessagesInProgress() const { return m_messagesInProgress; }
    // Whether a load or unload asked for now would be deferred: a message of the window is in
    // progress, or a script runs on the calling thread. Window thread.
    bool WouldDeferLoads() const;
    Core::IEventProvider& GetMessagesEndedEvent() { return m_messagesEnded; }
    // Runs the owner's work from a job of the window's invoker as the widget's own, not as a
    // command of the skin: the job's message leaves the count while it runs, so what it loads or
    // unloads is done on the spot when no other message is in progress. A run that answers
    // false has had the widget destroyed (its owner went in a modal loop): nothing of it is
    // touched afterwards.
    template <class TRun>
    void RunAsOwnJob(TRun&& run) {
        const bool counted = m_messagesInProgress > 0;
        if (counted)
            --m_messagesInProgress;
        if constexpr (std::is_same_v<decltype(run()), bool>) {
            if (!run())
                return;
        } else {
            run();
        }
        if (counted)
            ++m_messagesInProgress;
    }

    // How the widget's own boxes (a load's report) run: the owner lets go of what it holds
    // around each (its locks), since a box's loop dispatches the host's windows, one of which may
    // delete the owner and the widget with it; the widget asks afterwards whether it is still
    // there. Without one a box runs as it is. Window thread.
    using ModalRunner = std::function<void(const std::function<void()>& box)>;
    void SetModalRunner(ModalRunner runner) { m_modalRunner = std::move(runner); }

    // The owner's undo history, recorded at the end of each gesture that changed the model.
    Serialization::IHistoryManager* undoHistory = nullptr;

    // ISerializable
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // ISkinWidget
    GUI::ICreatableWidget* GetWidget() override { return this; }
    GUI::ILightWidget* GetLightWidget() override { return &GetHeld(); }
    const ISkinUI* GetSkinUI() const override { return &m_skinData; }
    ISkinUI* GetSkinUI() override { return &m_skinData; }
    void SetRefreshPriority(int priority) override;
    bool IsAlive() override { return m_skinData.IsAlive(); }
    Core::IEventProvider& GetAliveChangedEvent() override {
        return m_skinData.GetAliveChangedEvent();
    }
    void SetContentGraphics(Graphics::I2DGraphics* graphics) override;
    void SetOpacity(double opacity) override;
    double GetOpacity() override;
    void SetRightClickAction(Core::ICommand* action, bool owned) override;
    void SetRightClickAction(Core::ICommand* action) override;
    Core::ICommand* GetRightClickAction() override;
    // Also the setting the skin's pages follow unless their element says otherwise.
    void SetShowWarnings(bool show) override;

    Core::IEventProvider& GetOpacityChangedEvent() override { return m_opacityChanged; }

    // CWidgetBase: counts the window's messages in progress (see DeferWhileBusy).
    void HandleNativeEvent(GUI::INativeEvent& event) override;
    // IWidgetEventsTarget
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;
    void OnParentChanged(const GUI::IEvent& event) override;

private:
    // A load or unload that came due while a message of the window was in progress.
    // A load or unload that came due while a message of the window was in progress, or a
    // warning of the running skin to tell (warning set).
    struct CDeferred {
        bool unload = false;
        std::string source;
        bool isFile = true;
        double zoom = 0.0;
        bool warning = false;
        // A warning already in the report file, whose box waited for the skin to show again.
        bool fileWritten = false;
    };
    class CDeferredRun;

    bool Load(const std::string& source, bool isFile, double zoom);
    // What every load, its pre-parse first, starts from.
    void StartLoad();
    // Reports what the load logged, then empties the log; false when the widget went inside the
    // report's box (nothing of it may be touched then).
    bool Report(const char* skinPath);
    void Activate();
    void Close();
    // The skin's timers and model thread stopped, its model no longer heard.
    void StopSkin();
    void StopAndUnload();
    void ListenToModel(bool listen);
    // Keeps the operation for later while a message of the window is in progress (true); it is
    // posted to the window's thread once the outermost message has been handled.
    bool DeferWhileBusy(CDeferred operation);
    // False when the widget went inside a load's report.
    bool RunDeferred();
    // A warning of the running skin (its sub-skins' and items' included), told to the user once
    // no command of the skin is under way: the first of each loaded skin only, so that a script
    // that keeps asking does not open box after box (the log keeps the others).
    void OnRunWarning(const char* text);
    // Tells the warning once no command of the skin is under way, or holds it.
    void PostRunWarning(CDeferred warning);
    // Keeps the warning of a loaded skin that cannot be shown now for its next open.
    void HoldRunWarning(const CDeferred& warning);
    // False when the widget went inside the box.
    bool ReportRunWarning(const CDeferred& warning);
    void CaptureModelState(CModelState& state, const Containers::IConstNamedAttributes* metadata,
                           bool incremental);
    // The saved state into the live model, not counted as a change.
    void RestoreSavedState();

    void OnModelValueChanged();
    void OnModelStateChanged();
    void OnGestureBegin();
    void OnGestureEnd();
    void FireModelChanged() { m_modelChanged.Notify(); }

    GUI::CResourcesManagerProxy m_resources;
    CSkinLoadMessageLog m_log;
    Core::TCommand<CGUISkinWidget> m_valueChangeCommand;
    Core::TCommand<CGUISkinWidget> m_changeCountCommand;
    Core::TCommand<CGUISkinWidget> m_gestureBeginCommand;
    Core::TCommand<CGUISkinWidget> m_gestureEndCommand;
    std::atomic<int> m_changeCounter{0};
    Core::CEventProvider m_modelChanged;
    Core::CEventProvider m_opacityChanged;
    System::CThreadedTimer m_timerThread;
    System::CTimerSerializer m_skinTimer;
    System::CThreadInvokerSerializer m_modelThread;
    CGUISkinData m_skinData;
    CSkinParser m_parser;
    CSkinUIFactory m_loader;
    std::string m_preParsedPath;
    // A pre-parse's script scope goes on until the load that follows it: the two are one load.
    std::unique_ptr<CScriptLoadScope> m_preParseScripts;
    std::string m_currentPath;
    double m_zoom = 0.0;
    double m_opacity = 1.0;
    bool m_parentLayered = false;
    // The thread of the widget's last window: the only one that runs the model's queue at a
    // close (an owner's teardown from another thread clears it).
    std::atomic<std::thread::id> m_windowThread{};
    Core::CEventProvider m_skinStateChanged;
    // Replaced whole when a state read elsewhere is applied.
    std::unique_ptr<CModelState> m_savedState = std::make_unique<CModelState>();
    bool m_listening = false;
    int m_messagesInProgress = 0;
    bool m_deleteAfterMessages = false;
    Core::CEventProvider m_messagesEnded;
    std::vector<CDeferred> m_deferred;
    // A run of the deferred operations is kept for the end of the scripts under way.
    bool m_deferredAfterScripts = false;
    bool m_runWarningTold = false;
    std::optional<std::string> m_heldRunWarning;
    // Being deleted: its window's invoker runs what waits as the window goes, and no box comes
    // up from inside that (the log keeps the warning).
    bool m_going = false;
    // A load built (some of) a skin that no unload has taken down since.
    bool m_built = false;
    // Cleared when the widget goes, for the message handler that outlives it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ModalRunner m_modalRunner;
};

} // namespace Tovik::AppEngine
