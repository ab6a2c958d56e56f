#include "appengine/skin/loader/SkinModelFactory.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/AudioPluginModel.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/LoadPresetAction.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "core/threads/InvokeOwned.h"
#include "serialization/history/HistoryManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Tovik::Audio::Plugin {

namespace {

// Filled once by the hosting floor as its library loads, read at every connect.
constinit std::atomic<CAudioPluginSkinGUI::PluginHostActionFactoriesRegistrar>
    g_editorConnectionHostRegistrar{nullptr};

} // namespace

const char* const CAudioPluginSkinGUI::kPluginHostActionTypes[8] = {
    "load_plugin_action",
    "PluginHost::ShowPluginMenu",
    "PluginHost::LoadPluginPreset",
    "PluginHost::ListPluginParameters",
    "PluginHost::PluginParameterPositionToString",
    "PluginHost::PluginParameterStringToPosition",
    "PluginHost::TogglePluginParamLearn",
    "PluginHost::TogglePluginParamsAssign"};

void CAudioPluginSkinGUI::SetPluginHostActionFactoriesRegistrar(
    PluginHostActionFactoriesRegistrar registrar) {
    g_editorConnectionHostRegistrar.store(registrar);
}

// A host's connect or shutdown from another thread than the window's, with the window open: the
// teardown runs on the window's thread, which owns the skin's window and model (their queue runs
// there, under its run lock, what may record an undo step under the editor's lock). The caller
// waits without the editor's lock; a window's thread that has not begun the job after
// kSaveWaitMs has it abandoned (the job then does nothing), as a save's capture is. Once begun,
// the caller waits for its end: the connections it passed go only after it.
class CAudioPluginSkinGUI::CConnectionsJob : public Core::ICommand {
public:
    struct SShared {
        std::mutex mutex;
        std::condition_variable answered;
        bool begun = false;
        bool done = false;
        bool abandoned = false;
        bool ran = false;
    };
    CConnectionsJob(const std::shared_ptr<CAudioPluginSkinGUI*>& token,
                    std::shared_ptr<SShared> shared, const IPluginGUIConnections* connections)
        : m_token(token)
        , m_shared(std::move(shared))
        , m_connections(connections) {}
    void Execute() override {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->abandoned)
                return;
            m_shared->begun = true;
        }
        bool ran = false;
        // Run by the window's destruction, or after the editor went: the caller does it.
        const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_token.lock();
        if (editor && (*editor)->HasWindowOnThisThread()) {
            CAudioPluginSkinGUI& gui = **editor;
            gui.m_skinWidget->RunAsOwnJob([&gui, this] {
                const std::shared_ptr<const bool> alive = gui.m_alive;
                gui.SetGUIConnections(m_connections);
                return *alive;
            });
            ran = true;
        }
        std::lock_guard lock(m_shared->mutex);
        m_shared->ran = ran;
        m_shared->done = true;
        m_shared->answered.notify_all();
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_token;
    std::shared_ptr<SShared> m_shared;
    const IPluginGUIConnections* m_connections;
};

bool CAudioPluginSkinGUI::ConnectOnWindowThread(const IPluginGUIConnections* connections) {
    AppEngine::CGUISkinWidget* widget = m_madeSkinWidget.load(std::memory_order_acquire);
    // The editor's own destruction (its token gone) and the window's thread do it here.
    if (widget == nullptr || !m_token || IsWindowThread() ||
        widget->GetThreadInvoker().IsInvokerThread())
        return false;
    auto shared = std::make_shared<CConnectionsJob::SShared>();
    // Refused without a window: nothing of the window's thread to wait for.
    if (!System::InvokeAsyncOwned(widget->GetThreadInvoker(),
                                  std::make_unique<CConnectionsJob>(m_token, shared, connections)))
        return false;
    std::unique_lock wait(shared->mutex);
    if (!shared->answered.wait_for(wait, std::chrono::milliseconds(kSaveWaitMs),
                                   [&] { return shared->begun; })) {
        shared->abandoned = true;
        return false;
    }
    shared->answered.wait(wait, [&] { return shared->done; });
    return shared->ran;
}

void CAudioPluginSkinGUI::SetGUIConnections(const IPluginGUIConnections* connections) {
    if (ConnectOnWindowThread(connections))
        return;
    // Undo and redo go after the editor's lock is released: a posted undo holds its action's
    // lock while it loads a state into the editor, which takes the editor's lock.
    std::unique_ptr<CHistoryAction> oldUndo;
    std::unique_ptr<CHistoryAction> oldRedo;
    {
        System::CScopedLock lock(m_lock);
        DetachFromCoreEvents();
    }
    // The window goes outside the lock, as Close takes it down: its invoker runs its pending
    // jobs as it goes, and they take the editor's lock. The host's window stays the parent, so
    // that the next opening or skin build makes it anew there.
    if (m_skinWidget && m_skinWidget->IsCreated()) {
        Platform::Win::HWND__* parent = nullptr;
        {
            System::CScopedLock lock(m_lock);
            parent = m_parentWindow;
            m_sizeChangePending = false;
            m_skinReloadPending = false;
            m_reloadWaiting = false;
        }
        m_skinWidget->DestroySystemObject();
        System::CScopedLock lock(m_lock);
        m_parentWindow = parent;
    }
    System::CScopedLock lock(m_lock);
    oldUndo = std::move(m_undoAction);
    oldRedo = std::move(m_redoAction);
    DisconnectFromCore();
    m_connections.Assign(connections);
    m_pluginConnected = connections != nullptr;
    const PluginGUITable& table = m_connections.GetTable();
    ConnectPresetsManager(table.presetsManager);
    if (m_pluginConnected)
        UpdateConnectedCommandsEnabled();
    else
        OnPresetsChanged();
    // An instance whose editor never opens makes no skin widget: what needs one is wired when
    // it is made.
    if (m_skinWidget)
        WireSkinWidget();
    // An editor that follows the global skin follows these settings' (an imposed skin stays).
    if (table.defaultSettings != nullptr && m_useGlobalSkin)
        GetGlobalSkinFile(m_skinFile);
}

void CAudioPluginSkinGUI::DetachFromCoreEvents() {
    const PluginGUITable& table = m_connections.GetTable();
    if (!m_pluginConnected)
        return;
    ConnectPresetsManager(nullptr);
    if (table.model != nullptr && m_skinWidget) {
        table.model->GetStateChangedEvent().RemoveListener(&m_skinWidget->GetValueChangeCommand());
        table.model->GetFlaggedStateChangedEvent().RemoveListener(
            &m_skinWidget->GetChangeCountCommand());
    }
}

void CAudioPluginSkinGUI::DisconnectFromCore() {
    // Undo, redo and the setup actions go below, the editor's own actions and objects with the
    // editor, and the plug-in's objects with the instance: the skin lets go of them now, even
    // when its unload waits for a message in progress (a menu or box the host reconnects or
    // deletes the editor in).
    if (m_skinWidget) {
        m_skinWidget->DisconnectSkin();
        m_skinWidget->UnloadSkin();
    }
    UnregisterActionFactories();
    // The skin that referred to them has gone (SetGUIConnections deletes undo and redo).
    m_undoAction.reset();
    m_redoAction.reset();
    ReleaseMIDISetupCommands();
    if (m_idleCommand != nullptr && m_skinWidget)
        m_skinWidget->GetTimerProvider().RemoveTimer(m_idleCommand, false);
    m_idleCommand = nullptr;
}

void CAudioPluginSkinGUI::WireSkinWidget() {
    const PluginGUITable& table = m_connections.GetTable();
    AppEngine::CGUISkinWidget& widget = *m_skinWidget;
    widget.undoHistory = table.historyManager;
    widget.SetPropertyCreatedCommand(table.customPropertyInitFactory);
    if (!m_pluginConnected)
        return;
    if (table.model != nullptr) {
        table.model->GetStateChangedEvent().AddListener(&widget.GetValueChangeCommand());
        table.model->GetFlaggedStateChangedEvent().AddListener(&widget.GetChangeCountCommand());
    }
    if (Serialization::IHistoryManager* history = table.historyManager) {
        using History = Serialization::IHistoryManager;
        System::IThreadInvoker* invoker = &widget.GetThreadInvoker();
        m_undoAction = std::make_unique<CHistoryAction>(
            invoker, history, &History::Undo, &History::CanUndo, &History::GetCanUndoChangedEvent);
        m_undoAction->GetEditableInfo().SetName("Undo");
        m_redoAction = std::make_unique<CHistoryAction>(
            invoker, history, &History::Redo, &History::CanRedo, &History::GetCanRedoChangedEvent);
        m_redoAction->GetEditableInfo().SetName("Redo");
    }
    if (IMIDIController* midi = table.midiController) {
        m_lastMIDIMessage = std::make_unique<CConstMIDICCMessageTimerProxy>(
            &midi->GetLastMessage(), &widget.GetTimerProvider());
        CreateMIDISetupCommands();
    }
    RegisterActionFactories();
    // Runs on the window's thread from the window's creation on, every period until the next
    // connect; the first run hands the core's main-thread work to that thread.
    if (table.editorTickCommand != nullptr) {
        m_idleCommand = table.editorTickCommand;
        widget.GetTimerProvider().AddTimer(kIdlePeriodMs, m_idleCommand);
    }
}

void CAudioPluginSkinGUI::RegisterActionFactories() {
    AppEngine::CGUISkinWidget& widget = *m_skinWidget;
    if (const PluginHostActionFactoriesRegistrar registrar = g_editorConnectionHostRegistrar.load())
        registrar(widget.GetCustomAppModel(), widget.GetSkinData(), m_modelRefreshCommand);
    if (m_connections.GetTable().presetsManager != nullptr)
        widget.GetCustomAppModel().AddCustomActionFactory(
            kLoadPresetActionType, new CLoadPresetActionFactory(*this), true);
}

void CAudioPluginSkinGUI::UnregisterActionFactories() {
    if (!m_skinWidget)
        return;
    AppEngine::CSkinModelFactory& loader = m_skinWidget->GetModelFactory();
    for (const char* type : kPluginHostActionTypes)
        loader.RemoveCustomActionFactory(type);
    loader.RemoveCustomActionFactory(kLoadPresetActionType);
}

// "User Manual" joins these with the editor's main menu.
void CAudioPluginSkinGUI::UpdateConnectedCommandsEnabled() {
    const bool stateEnabled = m_connections.GetTable().guiSettings.stateEnabled;
    m_savePresetAsAction.SetEnabled(stateEnabled);
    m_saveAsUserDefaultAction.SetEnabled(stateEnabled);
    const IAudioPluginDataPath* paths = m_connections.GetTable().dataPaths;
    m_manualAction.SetEnabled(paths != nullptr && System::FileExists(paths->GetManualFilePath()));
    // "Save" and "Revert" also follow the current preset.
    OnPresetsChanged();
}

// Inside the load bracket, as the editor's own loads: no gesture of the user's. A reload that
// the preset's settings ask for comes one turn later (DeSerializeGUISettings), so the skin and
// the action that asked outlive the load.
class CAudioPluginSkinGUI::CPresetLoadJob : public Core::ICommand {
public:
    CPresetLoadJob(const std::shared_ptr<CAudioPluginSkinGUI*>& token, const char* path,
                   const char* context)
        : m_token(token)
        , m_path(path)
        , m_context(context) {}
    void Execute() override {
        if (const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_token.lock())
            (*editor)->LoadPresetFile(m_path, m_context);
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_token;
    Core::CCharString m_path;
    Core::CCharString m_context;
};

// The skin's model queue runs its commands holding its run lock, and the editor stops that queue
// under its own lock when it unloads a skin: a load run from the queue would take the two locks
// in the other order. So the load goes to the window's thread as a job of its own, asked
// without the editor's lock; a skin whose window is on its way out loads nothing.
bool CAudioPluginSkinGUI::LoadPresetFileFromSkin(const char* path, const char* context) {
    AppEngine::CGUISkinWidget* widget = m_madeSkinWidget.load(std::memory_order_acquire);
    return widget != nullptr &&
           System::InvokeAsyncOwned(widget->GetThreadInvoker(),
                                    std::make_unique<CPresetLoadJob>(m_token, path, context));
}

} // namespace Tovik::Audio::Plugin
