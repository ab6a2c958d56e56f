#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugingui/editor/GUISettingsDocument.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "audio/plugingui/export/ExportPluginObjects.h"
#include "audio/plugingui/export/PluginVariables.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/text/ConstValueIterator.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/info/Action.h"
#include "gui/GUIUtilities.h"
#include "gui/windows/MessageBoxes.h"
#include "gui/windows/WindowGeometry.h"
#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"
#include "serialization/history/HistoryManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

// Past this a skin's window stores would take gigabytes; a larger product loads at it.
constexpr double kMaxSkinLoadScale = 8.0;

bool IsUsableScale(double scale) {
    return std::isfinite(scale) && scale > 0.0;
}

// The scale a skin is built at: the host's times the user's zoom, kept positive, finite and
// bounded whichever of the two holds a value out of range.
double SkinLoadScale(double hostScale, double zoom) {
    const double scale = hostScale * zoom;
    if (std::isnan(scale) || scale <= 0.0)
        return IsUsableScale(hostScale) ? std::min(hostScale, kMaxSkinLoadScale) : 1.0;
    return std::min(scale, kMaxSkinLoadScale);
}

// One side of a rectangle, never negative, within what a window holds.
int RectSide(long from, long to) {
    const std::int64_t side = static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
    return static_cast<int>(std::clamp<std::int64_t>(side, 0, GUI::kMaxWindowCoordinate));
}

// One of the global settings' skin paths into the file; false, the file as it was, without
// settings.
bool TakeDefaultSettingsSkin(IAudioPluginDefaultSettings* settings,
                             void (IAudioPluginDefaultSettings::*get)(char*&),
                             Core::CCharString& file) {
    if (settings == nullptr)
        return false;
    char* path = nullptr;
    (settings->*get)(path);
    // Normalised, as every skin path the editor keeps: one file, one text.
    System::CPath normalized;
    normalized.Attach(path);
    normalized.Normalize();
    file = normalized.GetString();
    return true;
}

} // namespace

// Work posted to the window's thread: a skin reload, or the pending steps of state loads. The
// widget's invoker also runs its pending jobs while the window is being destroyed (on Close, or
// when the host destroys its own window): the job then finds the invoker detached from the
// thread and drops a reload, or applies the steps that need no window. A job that runs after
// the editor has gone finds the editor's token expired.
class CAudioPluginSkinGUI::CEditorJob : public Core::ICommand {
public:
    CEditorJob(const std::shared_ptr<CAudioPluginSkinGUI*>& token,
               void (CAudioPluginSkinGUI::*run)())
        : m_token(token)
        , m_run(run) {}
    void Execute() override {
        if (const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_token.lock())
            ((*editor)->*m_run)();
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_token;
    void (CAudioPluginSkinGUI::*m_run)();
};

// Reads the object "skin" into a state of the editor's, as the skin widget reads its own (null:
// there is no widget, so no live model either).
class CAudioPluginSkinGUI::CSkinStateReader : public Serialization::IDeSerialize {
public:
    CSkinStateReader(AppEngine::CGUISkinWidget* widget, AppEngine::CModelState& state)
        : m_widget(widget)
        , m_state(state) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return m_widget ? m_widget->ReadState(stream, m_state)
                        : AppEngine::CGUISkinWidget::ReadSavedState(stream, m_state);
    }

private:
    AppEngine::CGUISkinWidget* m_widget;
    AppEngine::CModelState& m_state;
};

// Writes the object "skin" as a skin widget holding the state would.
class CAudioPluginSkinGUI::CSkinStateWriter : public Serialization::ISerialize {
public:
    explicit CSkinStateWriter(const AppEngine::CModelState& state)
        : m_state(state) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return AppEngine::CGUISkinWidget::WriteSavedState(stream, m_state);
    }

private:
    const AppEngine::CModelState& m_state;
};

// The object "skin" of a state left out: no state entry, which reads as the skin's defaults.
class CAudioPluginSkinGUI::CSkinStateLeftOut : public Serialization::ISerialize {
public:
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
};

// A host's save of an open editor, from another thread: the skin's state taken on the window's
// thread, which owns the model. The caller waits for the answer for a bounded time and then
// abandons it; the job checks that under the same mutex before it reads the caller's metadata,
// so an answer that comes too late touches nothing of the caller's.
class CAudioPluginSkinGUI::CSkinStateCapture : public Core::ICommand {
public:
    struct SShared {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool abandoned = false;
        bool taken = false;
        AppEngine::CModelState state;
    };
    CSkinStateCapture(const std::shared_ptr<CAudioPluginSkinGUI*>& token,
                      std::shared_ptr<SShared> shared,
                      const Containers::IConstNamedAttributes* metadata)
        : m_token(token)
        , m_shared(std::move(shared))
        , m_metadata(metadata) {}
    void Execute() override {
        const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_token.lock();
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->abandoned)
            return;
        // Run by the window's destruction, or after the editor went: nothing to take.
        if (editor && (*editor)->HasWindowOnThisThread())
            m_shared->taken = (*editor)->m_skinWidget->GetSkinData().GetModel().GetState(
                m_shared->state, m_metadata, false);
        m_shared->done = true;
        m_shared->answered.notify_all();
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_token;
    std::shared_ptr<SShared> m_shared;
    const Containers::IConstNamedAttributes* m_metadata;
};

CAudioPluginSkinGUI::CCommandScope::CCommandScope(CAudioPluginSkinGUI& editor)
    : m_editor(&editor) {
    ++editor.m_commandsInProgress;
    editor.m_commandScopes.push_back(this);
}

CAudioPluginSkinGUI::CCommandScope::~CCommandScope() {
    if (m_editor == nullptr)
        return;
    std::erase(m_editor->m_commandScopes, this);
    if (--m_editor->m_commandsInProgress == 0)
        m_editor->OnWidgetMessagesEnded();
}

CAudioPluginSkinGUI::CSkinCommandScope::CSkinCommandScope(CAudioPluginSkinGUI& editor)
    : m_editor(editor)
    , m_command(editor) {
    ++m_editor.m_skinCommandsRunning;
}

CAudioPluginSkinGUI::CSkinCommandScope::~CSkinCommandScope() {
    if (!m_command.IsEditorGone())
        --m_editor.m_skinCommandsRunning;
}

void CAudioPluginSkinGUI::CCountedLock::Lock() {
    CCriticalSection::Lock();
    if (m_depth++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CAudioPluginSkinGUI::CCountedLock::Unlock() {
    if (--m_depth == 0)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    CCriticalSection::Unlock();
}

bool CAudioPluginSkinGUI::CCountedLock::TryLock() {
    if (!CCriticalSection::TryLock())
        return false;
    if (m_depth++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

int CAudioPluginSkinGUI::CCountedLock::GetDepth() const {
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id() ? m_depth : 0;
}

bool CAudioPluginSkinGUI::RunWithoutLock(const std::function<void()>& run) {
    const std::shared_ptr<const bool> alive = m_alive;
    const int depth = m_lock.GetDepth();
    for (int level = 0; level < depth; ++level)
        m_lock.Unlock();
    run();
    if (!*alive)
        return false;
    for (int level = 0; level < depth; ++level)
        m_lock.Lock();
    return true;
}

CAudioPluginSkinGUI::CModalLock::CModalLock(CAudioPluginSkinGUI& editor)
    : m_editor(editor)
    , m_alive(editor.m_alive) {
    m_editor.m_lock.Lock();
}

CAudioPluginSkinGUI::CModalLock::~CModalLock() {
    if (!IsEditorGone())
        m_editor.m_lock.Unlock();
}

bool CAudioPluginSkinGUI::CModalLock::RunModal(const std::function<void()>& run) {
    return m_editor.RunWithoutLock(run);
}

CAudioPluginSkinGUI::CAudioPluginSkinGUI()
    : m_modelRefreshCommand(this, &CAudioPluginSkinGUI::OnModelRefresh)
    , m_sizeChangedCommand(this, &CAudioPluginSkinGUI::OnSkinWidgetSizeChanged)
    , m_windowCreatedCommand(this, &CAudioPluginSkinGUI::OnWindowCreated)
    , m_windowDestroyedCommand(this, &CAudioPluginSkinGUI::OnWindowDestroyed)
    , m_parentChangedCommand(this, &CAudioPluginSkinGUI::OnParentChanged)
    , m_presetSettingsAction(new Core::TCommand<CAudioPluginSkinGUI>(
          this, &CAudioPluginSkinGUI::OpenPresetSettingsOnItsPage))
    , m_globalSettingsAction(
          new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::ShowGlobalSettings))
    , m_useGlobalControlSettingsAction(new Core::TCommand<CAudioPluginSkinGUI>(
          this, &CAudioPluginSkinGUI::UseGlobalControlSettings))
    , m_saveAsGlobalControlSettingsAction(new Core::TCommand<CAudioPluginSkinGUI>(
          this, &CAudioPluginSkinGUI::SaveAsGlobalControlSettings))
    , m_midiInputOwnCommand(this, &CAudioPluginSkinGUI::OnMIDIInputOwnSettings)
    , m_midiOutputOwnCommand(this, &CAudioPluginSkinGUI::OnMIDIOutputOwnSettings)
    , m_messagesEndedCommand(this, &CAudioPluginSkinGUI::OnWidgetMessagesEnded)
    , m_token(std::make_shared<CAudioPluginSkinGUI*>(this)) {
    char* folder = nullptr;
    System::GetModuleDataFolderPath(folder);
    m_dataFolder.Attach(folder);
    m_presetSettingsAction.GetActionInfo().SetName("Preset Settings...");
    m_globalSettingsAction.GetActionInfo().SetName("Global Settings...");
    m_useGlobalControlSettingsAction.GetActionInfo().SetName("Use Global Control Settings");
    m_saveAsGlobalControlSettingsAction.GetActionInfo().SetName("Save As Global Control Settings");
    NamePresetActions();
    m_reloadSkinAction.GetActionInfo().SetName("Reload Skin");
    m_manualAction.GetActionInfo().SetName("User Manual");
    m_websiteAction.GetActionInfo().SetName("Check for Updates");
    m_legalAction.GetActionInfo().SetName("Legal Information");
}

CAudioPluginSkinGUI::~CAudioPluginSkinGUI() {
    *m_alive = false;
    m_token.reset();
    // Commands still on the stack under this call (it came from inside their modal loops): each
    // loop ends and its command finds the editor gone when the loop returns. Innermost first.
    const std::vector<CCommandScope*> scopes = std::move(m_commandScopes);
    m_commandScopes.clear();
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        (*scope)->m_editor = nullptr;
        if (std::function<void()> end = std::move((*scope)->m_endOfRun))
            end();
    }
    DetachPresetHandlers();
    // Run or not, each temporary state goes once, here.
    m_stateSteps.clear();
    if (m_skinWidget) {
        m_skinWidget->GetCreatedEvent().RemoveListener(&m_windowCreatedCommand);
        m_skinWidget->GetDestroyedEvent().RemoveListener(&m_windowDestroyedCommand);
        m_skinWidget->GetParentChangedEvent().RemoveListener(&m_parentChangedCommand);
        m_skinWidget->GetMessagesEndedEvent().RemoveListener(&m_messagesEndedCommand);
        m_skinWidget->GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
        // A widget that outlives the editor's members (see CGUISkinWidget::Delete) reaches
        // nothing of them.
        m_skinWidget->SetFallbackRightClickAction(nullptr, false);
        m_skinWidget->SetModalRunner(nullptr);
    }
    SetGUIConnections(nullptr);
}

AppEngine::CGUISkinWidget& CAudioPluginSkinGUI::GetSkinWidget() {
    System::CScopedLock lock(m_lock);
    if (!m_skinWidget) {
        m_skinWidget.reset(new AppEngine::CGUISkinWidget());
        m_windowThread.store(std::this_thread::get_id());
        CreateMainMenuActions(*m_skinWidget);
        // Before any load: the skin's mouse chain takes the action when it is built.
        m_skinWidget->SetFallbackRightClickAction(m_openMenuAction.get(), false);
        m_skinWidget->GetCreatedEvent().AddListener(&m_windowCreatedCommand);
        m_skinWidget->GetDestroyedEvent().AddListener(&m_windowDestroyedCommand);
        m_skinWidget->GetParentChangedEvent().AddListener(&m_parentChangedCommand);
        m_skinWidget->GetMessagesEndedEvent().AddListener(&m_messagesEndedCommand);
        // A skin's loading report runs inside the builds, which hold the lock.
        m_skinWidget->SetModalRunner(
            [this](const std::function<void()>& box) { RunWithoutLock(box); });
        WireSkinWidget();
        if (m_skinState) {
            m_skinWidget->ApplyState(*m_skinState);
            // What a save from another thread writes until the skin shows.
            m_lastKnownSkinState = std::move(m_skinState);
        }
        CreatePresetObjects(*m_skinWidget);
        m_madeSkinWidget.store(m_skinWidget.get(), std::memory_order_release);
    }
    return *m_skinWidget;
}

bool CAudioPluginSkinGUI::Open(Platform::Win::HWND__* parent) {
    CModalLock lock(*this);
    m_windowThread.store(std::this_thread::get_id());
    m_parentWindow = parent;
    if (parent != nullptr && !GetSkinWidget().IsCreated()) {
        GetSkinWidget().SetPosition({0, 0});
        // A window the host destroyed left the command attached.
        GetSkinWidget().GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
        GetSkinWidget().GetSizeChangedEvent().AddListener(&m_sizeChangedCommand);
        GetSkinWidget().SetVisible(true);
        // The state loads that came from another thread while there was no window: their
        // settings were read then, their skin states apply now, and the skin loads with them.
        if (m_stateStepsKept) {
            m_stateStepsKept = false;
            RunStateSteps();
            if (lock.IsEditorGone())
                return false;
        }
        // The skin a fallback stood in for is tried again, with its state.
        if (m_standIn) {
            m_skinFile = m_standIn->skinFile;
            m_useGlobalSkin = m_standIn->useGlobalSkin;
        }
        LoadSkin();
        // The boxes of a skin that does not load let the host's windows work meanwhile.
        if (lock.IsEditorGone())
            return false;
        GetSkinWidget().BringToFront();
        OnPresetsChanged();
        if (Serialization::IHistoryManager* history = m_connections.GetTable().historyManager)
            history->UpdateCurrentState();
        return true;
    }
    if (m_parentWindow == nullptr)
        return false;
    GUI::SetParentWindow(GetSkinWidget().GetHandle(), m_parentWindow);
    return true;
}

void CAudioPluginSkinGUI::Close() {
    {
        System::CScopedLock lock(m_lock);
        if (m_skinWidget)
            m_skinWidget->GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
        m_parentWindow = nullptr;
        m_sizeChangePending = false;
        m_skinReloadPending = false;
        m_reloadWaiting = false;
    }
    // Outside the lock: the window's invoker runs its pending jobs as the window goes, holding
    // its own lock, and a job of ours takes the editor's lock after it. Only the window thread
    // closes, so nothing can come between.
    if (m_skinWidget)
        m_skinWidget->DestroySystemObject();
}

bool CAudioPluginSkinGUI::SetScaleFactor(double factor) {
    System::CScopedLock lock(m_lock);
    if (!IsUsableScale(factor) || factor == m_hostScaleFactor)
        return true;
    m_hostScaleFactor = factor;
    ScheduleSkinReload();
    return true;
}

void CAudioPluginSkinGUI::SetVisible(bool visible) {
    if (GetSkinWidget().IsVisible() != visible)
        GetSkinWidget().SetVisible(visible);
}

void CAudioPluginSkinGUI::SetRect(const Platform::Win::RECT& rect) {
    GetSkinWidget().SetPosition({static_cast<int>(rect.left), static_cast<int>(rect.top)});
    GetSkinWidget().SetSize({RectSide(rect.left, rect.right), RectSide(rect.top, rect.bottom)});
}

Core::C2DSize& CAudioPluginSkinGUI::GetSize(Core::C2DSize& size) {
    size = GUI::GetWindowSize(GetWindowHandle());
    return size;
}

double CAudioPluginSkinGUI::GetOpacity() const {
    // Reading the opacity asks the parent window; nothing of the widget changes.
    return m_skinWidget ? m_skinWidget->GetOpacity() : 1.0;
}

bool CAudioPluginSkinGUI::AddCustomActionFactory(const char* name,
                                                 AppEngine::ICustomActionFactory* factory,
                                                 bool owned) {
    System::CScopedLock lock(m_lock);
    return GetSkinWidget().GetCustomAppModel().AddCustomActionFactory(name, factory, owned);
}

void CAudioPluginSkinGUI::SetVariable(const char* name, const char* value) {
    System::CScopedLock lock(m_lock);
    m_attributes.SetAttribute(name, value);
}

bool CAudioPluginSkinGUI::AddCustomWidgetFactory(const char* tag,
                                                 const AppEngine::ICustomWidgetFactory* factory,
                                                 bool owned) {
    System::CScopedLock lock(m_lock);
    return GetSkinWidget().AddCustomWidgetFactory(tag, factory, owned);
}

void CAudioPluginSkinGUI::DefineSkinVariables() {
    System::CScopedLock lock(m_lock);
    AppEngine::ICustomAppModel& loader = GetSkinWidget().GetCustomAppModel();
    DefinePluginVariables(m_connections, loader);
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        m_attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        m_attributes.CreateValuesIterator());
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next())
        loader.SetVariable(names->GetValue(), values->GetValue());
}

void CAudioPluginSkinGUI::ClearSetupActions() {
    System::CScopedLock lock(m_lock);
    m_setupActions.clear();
}

void CAudioPluginSkinGUI::RecordUndoState() {
    System::CScopedLock lock(m_lock);
    Serialization::IHistoryManager* history = m_connections.GetTable().historyManager;
    if (history != nullptr && !history->IsRestoringState())
        history->RecordState();
}

// Without the editor's lock: a posted refresh runs holding its poster's lock, which the editor
// takes under its own when it releases the poster. Without a widget there is nothing to refresh.
void CAudioPluginSkinGUI::OnModelRefresh() {
    AppEngine::CGUISkinWidget* widget = m_madeSkinWidget.load(std::memory_order_acquire);
    if (widget == nullptr)
        return;
    widget->GetValueChangeCommand().Execute();
    widget->GetChangeCountCommand().Execute();
}

bool CAudioPluginSkinGUI::IsWindowThread() const {
    return m_windowThread.load() == std::this_thread::get_id();
}

bool CAudioPluginSkinGUI::HasWindowOnThisThread() const {
    // The invoker first: it answers any thread, the window's handle only its own.
    return m_skinWidget && m_skinWidget->GetThreadInvoker().IsInvokerThread() &&
           m_skinWidget->IsCreated();
}

void CAudioPluginSkinGUI::BeginStateLoad() {
    AppEngine::CGUISkinWidget* widget = nullptr;
    {
        System::CScopedLock lock(m_lock);
        widget = m_skinWidget.get();
    }
    // No widget, no model: the one made later starts disabled and opens with the skin.
    if (widget == nullptr)
        return;
    if (!widget->GetThreadInvoker().IsInvokerThread()) {
        // Outside the editor's lock: switching waits for a proxy delivering on the window's
        // thread, whose listeners may need the lock.
        widget->GetSkinData().GetModel().SetProxiesUpdateEnabled(false);
        System::CScopedLock lock(m_lock);
        SStateStep step{SStateStep::EKind::kBegin, nullptr};
        if (!QueueStateStep(step))
            DoBeginStateLoad();
        return;
    }
    System::CScopedLock lock(m_lock);
    SStateStep step{SStateStep::EKind::kBegin, nullptr};
    if (m_stateSteps.empty() || !QueueStateStep(step))
        DoBeginStateLoad();
}

void CAudioPluginSkinGUI::EndStateLoad() {
    System::CScopedLock lock(m_lock);
    if (!m_skinWidget)
        return;
    SStateStep step{SStateStep::EKind::kEnd, nullptr, IsHostStateLoad()};
    const bool hostLoad = step.hostLoad;
    const bool post = !m_stateSteps.empty() || !m_skinWidget->GetThreadInvoker().IsInvokerThread();
    if (!post || !QueueStateStep(step))
        DoEndStateLoad(hostLoad);
}

bool CAudioPluginSkinGUI::IsHostStateLoad() const {
    if (!m_skinWidget->GetThreadInvoker().IsInvokerThread())
        return true;
    if (m_ownStateLoads > 0)
        return false;
    const Serialization::IHistoryManager* history = m_connections.GetTable().historyManager;
    return history == nullptr || !history->IsRestoringState();
}

void CAudioPluginSkinGUI::DoBeginStateLoad() {
    System::CScopedLock lock(m_lock);
    if (!m_skinWidget)
        return;
    AppEngine::ISkinModel& model = m_skinWidget->GetSkinData().GetModel();
    model.SetEnabled(false);
    model.SetProxiesUpdateEnabled(true);
}

void CAudioPluginSkinGUI::DoEndStateLoad(bool hostLoad) {
    System::CScopedLock lock(m_lock);
    // Enabling brings every proxy up to date; a skin that opens later enables it itself (and
    // takes the history's current state then).
    if (!HasWindowOnThisThread())
        return;
    m_skinWidget->GetSkinData().GetModel().SetEnabled(true);
    // A state the host set is no step of the user's: the state before it would otherwise stay
    // current, and the user's next change, undone, would take the host's load back with it.
    Serialization::IHistoryManager* history = m_connections.GetTable().historyManager;
    if (hostLoad && history != nullptr && !history->IsRestoringState())
        history->UpdateCurrentState();
}

bool CAudioPluginSkinGUI::Serialize(Serialization::IWriteDataStream& stream) const {
    auto& self = const_cast<CAudioPluginSkinGUI&>(*this); // writing changes none of the settings
    // Taken before the editor's lock, which the window's thread may need in order to answer.
    // A restore still waiting for the window's thread has already named its skin: its state
    // goes with it, not the state of the skin shown until then (which the window's thread
    // would answer with).
    bool restorePending = false;
    {
        System::CScopedLock lock(m_lock);
        restorePending = PendingRestoredSkinState() != nullptr;
    }
    std::unique_ptr<AppEngine::CModelState> skinState =
        restorePending ? nullptr : TakeSkinStateForSave(stream);
    System::CScopedLock lock(m_lock);
    const AppEngine::CModelState* pending = PendingRestoredSkinState();
    // Applied meanwhile: the state it left is the last known one.
    if (restorePending && !pending && m_lastKnownSkinState)
        skinState = std::make_unique<AppEngine::CModelState>(*m_lastKnownSkinState);
    self.m_skinStateForSave = pending ? pending : skinState.get();
    // A state the document could not hold whole is a failed save, said to the host.
    const bool written = self.SerializeGUISettings(stream);
    self.m_skinStateForSave = nullptr;
    return written;
}

std::unique_ptr<AppEngine::CModelState>
CAudioPluginSkinGUI::TakeSkinStateForSave(const Serialization::IWriteDataStream& stream) const {
    auto& self = const_cast<CAudioPluginSkinGUI&>(*this);
    AppEngine::CGUISkinWidget* widget = m_madeSkinWidget.load(std::memory_order_acquire);
    if (widget == nullptr || widget->GetThreadInvoker().IsInvokerThread())
        return nullptr;
    auto shared = std::make_shared<CSkinStateCapture::SShared>();
    // Refused without a window: the widget then writes the state it keeps, no live model read.
    if (!System::InvokeAsyncOwned(
            widget->GetThreadInvoker(),
            std::make_unique<CSkinStateCapture>(m_token, shared, stream.GetMetadata())))
        return nullptr;
    std::unique_lock wait(shared->mutex);
    if (!shared->answered.wait_for(wait, std::chrono::milliseconds(kSaveWaitMs),
                                   [&] { return shared->done; }))
        shared->abandoned = true;
    System::CScopedLock lock(m_lock);
    if (shared->taken) {
        self.m_lastKnownSkinState = std::make_unique<AppEngine::CModelState>(shared->state);
        return std::make_unique<AppEngine::CModelState>(std::move(shared->state));
    }
    // Unanswered: the live model is the window thread's and cannot be read here, so the save
    // writes the last state known on that thread (the last answered save's, or the one the
    // skin's last load or state read left). It is never empty while a skin has loaded: an empty
    // state would reset every setting of the skin at the next restore.
    return m_lastKnownSkinState ? std::make_unique<AppEngine::CModelState>(*m_lastKnownSkinState)
                                : std::make_unique<AppEngine::CModelState>();
}

void CAudioPluginSkinGUI::RequestSkinStateRefresh() {
    if (!m_skinStateRefreshPending)
        m_skinStateRefreshPending = PostEditorJob(&CAudioPluginSkinGUI::RunSkinStateRefresh);
}

void CAudioPluginSkinGUI::RunSkinStateRefresh() {
    m_skinStateRefreshPending = false;
    // A skin between builds has no state to know; a gesture's end asks again.
    if (m_skinWidget && m_skinWidget->IsAlive() && !m_skinWidget->GetSkinUI()->IsCapturing())
        KeepSkinStateForSaves();
}

const AppEngine::CModelState* CAudioPluginSkinGUI::PendingRestoredSkinState() const {
    System::CScopedLock lock(m_lock);
    for (auto step = m_stateSteps.rbegin(); step != m_stateSteps.rend(); ++step)
        if (step->settings && step->settings->stateRead)
            return &step->settings->state;
    return nullptr;
}

void CAudioPluginSkinGUI::KeepSkinStateForSaves() {
    System::CScopedLock lock(m_lock);
    if (!HasWindowOnThisThread()) {
        // Closed: the state the skin keeps for its next opening.
        if (m_skinWidget && IsWindowThread())
            m_lastKnownSkinState =
                std::make_unique<AppEngine::CModelState>(m_skinWidget->GetSavedState());
        return;
    }
    auto state = std::make_unique<AppEngine::CModelState>();
    if (m_skinWidget->GetSkinData().GetModel().GetState(*state, nullptr, false))
        m_lastKnownSkinState = std::move(state);
}

bool CAudioPluginSkinGUI::SerializeGUISettings(Serialization::IWriteDataStream& stream) {
    namespace Document = GUISettingsDocument;
    System::CScopedLock lock(m_lock);
    stream.WriteInt(Document::kVersionEntry, Document::kVersion);
    // A fallback standing in for a skin that failed to reload saves that skin's choice.
    const bool useGlobalSkin = m_standIn ? m_standIn->useGlobalSkin : m_useGlobalSkin;
    stream.WriteBool(Document::kUseDefaultEntry, useGlobalSkin);
    if (!useGlobalSkin) {
        const Core::CCharString portable =
            Document::MakePortableSkinPath(m_standIn ? m_standIn->skinFile : m_skinFile,
                                           m_connections.GetTable().dataPaths, m_dataFolder);
        stream.WriteString(Document::kSkinFileEntry, portable);
    }
    if (Document::CarriesZoom(stream.GetMetadata()))
        stream.WriteDouble(Document::kSkinZoomEntry, m_skinZoom);
    stream.WriteBool(Document::kChangedEntry, m_modified.load());
    const AppEngine::CModelState none;
    bool written = false;
    if (m_standIn)
        written = stream.WriteObject(Document::kSkinEntry, CSkinStateWriter(m_standIn->state));
    else if (m_skinStateForSave)
        written = stream.WriteObject(Document::kSkinEntry, CSkinStateWriter(*m_skinStateForSave));
    else if (m_skinWidget && IsWindowThread())
        written = stream.WriteObject(Document::kSkinEntry, *m_skinWidget);
    else if (m_skinWidget)
        // The window's thread may be closing the skin (its close captures into the state the
        // widget keeps) or opening it: the last state known there.
        written = stream.WriteObject(
            Document::kSkinEntry,
            CSkinStateWriter(m_lastKnownSkinState ? *m_lastKnownSkinState : none));
    else
        written = stream.WriteObject(Document::kSkinEntry,
                                     CSkinStateWriter(m_skinState ? *m_skinState : none));
    if (written)
        return true;
    // Cut short (a state nested deeper than the document holds): what was written of it would
    // restore a part, so the skin's state is left out whole, the settings around it kept, and the
    // user told which skin lost it.
    const bool leftOut = stream.WriteObject(Document::kSkinEntry, CSkinStateLeftOut());
    TellSkinStateLeftOut();
    return leftOut;
}

void CAudioPluginSkinGUI::TellSkinStateLeftOut() {
    System::CScopedLock lock(m_lock);
    m_skinStateLeftOut = m_skinFile;
    // Never from inside the save: a host's save comes on any thread, and the editor's own inside
    // a command; the box comes on the window's thread once that turn is over.
    if (!m_skinStateLeftOutPending)
        m_skinStateLeftOutPending = PostEditorJob(&CAudioPluginSkinGUI::ShowSkinStateLeftOut);
}

void CAudioPluginSkinGUI::ShowSkinStateLeftOut() {
    std::string text;
    {
        System::CScopedLock lock(m_lock);
        m_skinStateLeftOutPending = false;
        const std::string path = static_cast<const char*>(m_skinStateLeftOut);
        const std::size_t slash = path.find_last_of("/\\");
        text = "The settings of the skin '" +
               (slash == std::string::npos ? path : path.substr(slash + 1)) +
               "' are nested deeper than a saved state holds: they were left out of the saved "
               "state, the plug-in's own settings were saved.";
    }
    CModalLock lock(*this);
    Platform::Win::HWND__* owner = GetWindowHandle();
    lock.RunModal([owner, &text] {
        GUI::ShowWarningMessage(owner, text.c_str(), "Save Skin State Warning");
    });
}

bool CAudioPluginSkinGUI::DeSerialize(const Serialization::IReadDataStream& stream) {
    System::CScopedLock lock(m_lock);
    if (!m_skinWidget) {
        // Never opened: no window to reload, the skin's state kept for the widget made later.
        ReadGUISettings(stream);
        std::unique_ptr<AppEngine::CModelState> state = std::move(m_skinState);
        const bool had = state != nullptr;
        if (!had)
            state = std::make_unique<AppEngine::CModelState>(
                m_connections.GetTable().customPropertyInitFactory);
        CSkinStateReader reader(nullptr, *state);
        if (stream.ReadObject(GUISettingsDocument::kSkinEntry, reader) || had)
            m_skinState = std::move(state);
        return true;
    }
    AppEngine::CGUISkinWidget& widget = *m_skinWidget;
    if (widget.GetThreadInvoker().IsInvokerThread()) {
        DeSerializeGUISettings(stream);
        return true;
    }
    // Another thread, or no window: the members now, the rest where the skin lives. Without a
    // window that is here and now, and no reload is ever needed.
    SStateStep step{SStateStep::EKind::kSettings, ReadTempState(stream, ReadGUISettings(stream))};
    if (!QueueStateStep(step))
        ApplyTempState(*step.settings, false);
    return true;
}

bool CAudioPluginSkinGUI::DeSerializeGUISettings(const Serialization::IReadDataStream& stream) {
    CModalLock lock(*this);
    AppEngine::CGUISkinWidget& widget = GetSkinWidget();
    const bool reload = ReadGUISettings(stream);
    // A reload now would destroy the skin under the command that may have asked for the read
    // (a skin's action loading a preset, undo from a skin's button): it comes one turn later,
    // from the window thread's own work, with the skin's state after it. A read behind steps
    // still pending waits its turn.
    if ((reload || !m_stateSteps.empty()) && HasWindowOnThisThread()) {
        SStateStep step{SStateStep::EKind::kSettings, ReadTempState(stream, reload)};
        const bool read = step.settings->stateRead;
        if (QueueStateStep(step))
            return read;
        ApplyTempState(*step.settings, false);
        return read;
    }
    if (reload)
        LoadSkin();
    if (lock.IsEditorGone())
        return false;
    const bool read = stream.ReadObject(GUISettingsDocument::kSkinEntry, widget);
    KeepSkinStateForSaves();
    return read;
}

bool CAudioPluginSkinGUI::ReadGUISettings(const Serialization::IReadDataStream& stream) {
    namespace Document = GUISettingsDocument;
    System::CScopedLock lock(m_lock);
    const Core::CCharString skinFile = m_skinFile;
    const double skinZoom = m_skinZoom;
    const bool useGlobalSkin = m_useGlobalSkin;
    // Settings read replace whatever stood in.
    m_standIn.reset();

    int version = 0;
    stream.ReadInt(Document::kVersionEntry, version);
    bool useDefault = m_useGlobalSkin;
    const bool useDefaultRead = stream.ReadBool(Document::kUseDefaultEntry, useDefault);
    if (useDefaultRead)
        m_useGlobalSkin = useDefault;
    char* text = nullptr;
    if ((useDefaultRead || stream.IsIncremental()) && !m_useGlobalSkin &&
        stream.ReadString(Document::kSkinFileEntry, text)) {
        const Core::CCharString stored(text, true);
        m_skinFile = Document::ResolvePortableSkinPath(stored, m_connections.GetTable().dataPaths,
                                                       m_dataFolder);
        // A text that names no file would have the skin load a folder: the preset follows the
        // global skin, as a load of an empty skin file does.
        if (m_skinFile == "")
            m_useGlobalSkin = true;
    }
    double zoom = 0.0;
    // A zoom the editor cannot build at (NaN, infinite, zero, negative) leaves the zoom as it is.
    if (Document::CarriesZoom(stream.GetMetadata()) &&
        stream.ReadDouble(Document::kSkinZoomEntry, zoom) && IsUsableScale(zoom))
        m_skinZoom = zoom;
    if (m_useGlobalSkin)
        GetGlobalSkinFile(m_skinFile);
    bool changed = m_modified.load();
    if ((version > 0 || stream.IsIncremental()) &&
        stream.ReadBool(Document::kChangedEntry, changed) && changed != m_modified.load()) {
        m_modified.store(changed);
        NotifyModifiedChanged();
    }
    // Another thread cannot ask the window: its reload is dropped where the window has gone.
    return m_skinWidget && (!IsWindowThread() || m_skinWidget->IsCreated()) &&
           (m_useGlobalSkin != useGlobalSkin || m_skinFile != skinFile || m_skinZoom != skinZoom);
}

void CAudioPluginSkinGUI::NotifyModifiedChanged() {
    System::CScopedLock lock(m_lock);
    // The flag's views ("current_preset.modified", "Revert") belong to the window's thread.
    if (m_skinWidget && !m_skinWidget->GetThreadInvoker().IsInvokerThread())
        m_modifiedNotifyPending = true;
    else
        m_modifiedChanged.Notify();
}

void CAudioPluginSkinGUI::GetGlobalSkinFile(Core::CCharString& file) {
    System::CScopedLock lock(m_lock);
    if (TakeDefaultSettingsSkin(m_connections.GetTable().defaultSettings,
                                &IAudioPluginDefaultSettings::GetSkinFile, file) &&
        !System::FileExists(file))
        GetFactoryDefaultSkinFile(file);
}

void CAudioPluginSkinGUI::GetFactoryDefaultSkinFile(Core::CCharString& file) {
    System::CScopedLock lock(m_lock);
    TakeDefaultSettingsSkin(m_connections.GetTable().defaultSettings,
                            &IAudioPluginDefaultSettings::GetDefaultSkinFile, file);
}

std::unique_ptr<CAudioPluginSkinGUI::CTempState>
CAudioPluginSkinGUI::ReadTempState(const Serialization::IReadDataStream& stream,
                                   bool reloadNeeded) {
    auto temp = std::make_unique<CTempState>(m_connections.GetTable().customPropertyInitFactory);
    temp->reloadNeeded = reloadNeeded;
    // Another thread reads into a state of its own: the widget's model is the window thread's.
    CSkinStateReader reader(IsWindowThread() ? &GetSkinWidget() : nullptr, temp->state);
    temp->stateRead = stream.ReadObject(GUISettingsDocument::kSkinEntry, reader);
    return temp;
}

bool CAudioPluginSkinGUI::QueueStateStep(SStateStep& step) {
    // A non-empty queue has its run posted, or waiting for the commands in progress, or for the
    // next opening: a window open meanwhile takes the steps kept.
    const bool idle = m_stateSteps.empty() || m_stateStepsKept;
    if (idle && PostStateSteps())
        m_stateStepsKept = false;
    else if (idle) {
        // The window's thread applies what needs no window itself.
        if (m_stateSteps.empty() && IsWindowThread())
            return false;
        m_stateStepsKept = true;
    }
    m_stateSteps.push_back(std::move(step));
    return true;
}

bool CAudioPluginSkinGUI::PostStateSteps() {
    return m_skinWidget &&
           System::InvokeAsyncOwned(
               m_skinWidget->GetThreadInvoker(),
               std::make_unique<CEditorJob>(m_token, &CAudioPluginSkinGUI::RunStateSteps));
}

bool CAudioPluginSkinGUI::PostEditorJob(void (CAudioPluginSkinGUI::*run)()) {
    return m_skinWidget && System::InvokeAsyncOwned(m_skinWidget->GetThreadInvoker(),
                                                    std::make_unique<CEditorJob>(m_token, run));
}

void CAudioPluginSkinGUI::RunStateSteps() {
    CModalLock lock(*this);
    if (m_stateSteps.empty())
        return;
    const bool withWindow = HasWindowOnThisThread();
    const bool reloads =
        std::any_of(m_stateSteps.begin(), m_stateSteps.end(), [](const SStateStep& step) {
            return step.settings && step.settings->reloadNeeded;
        });
    if (withWindow && reloads && IsCommandInProgress()) {
        // Waits whole, so that the steps keep their order.
        m_stateStepsWaiting = true;
        return;
    }
    m_stateStepsWaiting = false;
    const auto run = [this, withWindow, &lock] {
        while (!m_stateSteps.empty()) {
            SStateStep step = std::move(m_stateSteps.front());
            m_stateSteps.pop_front();
            switch (step.kind) {
            case SStateStep::EKind::kBegin:
                DoBeginStateLoad();
                break;
            case SStateStep::EKind::kSettings:
                ApplyTempState(*step.settings, withWindow);
                if (lock.IsEditorGone())
                    return false;
                break;
            case SStateStep::EKind::kEnd:
                DoEndStateLoad(step.hostLoad);
                break;
            }
        }
        return true;
    };
    if (withWindow)
        m_skinWidget->RunAsOwnJob(run);
    else
        run();
}

void CAudioPluginSkinGUI::ApplyTempState(CTempState& temp, bool withWindow) {
    if (withWindow && temp.reloadNeeded) {
        // The boxes of a skin that does not load let the host's windows delete the editor.
        const std::shared_ptr<const bool> alive = m_alive;
        LoadSkin();
        if (!*alive)
            return;
    }
    // Without the object "skin" the skin keeps its state, as a direct read leaves it.
    if (temp.stateRead) {
        GetSkinWidget().ApplyState(temp.state);
        KeepSkinStateForSaves();
    }
    // A change of the flag that the settings read on another thread is told here, after the
    // state it belongs to.
    if (m_modifiedNotifyPending) {
        m_modifiedNotifyPending = false;
        m_modifiedChanged.Notify();
    }
}

double CAudioPluginSkinGUI::GetSkinLoadScale() const {
    return SkinLoadScale(m_hostScaleFactor, m_skinZoom);
}

bool CAudioPluginSkinGUI::BuildAndLoadSkin(Platform::Win::HWND__* parent) {
    CModalLock lock(*this);
    if (!CanBuildSkinNow()) {
        DeferSkinCommand([this, parent] { BuildAndLoadSkin(parent); });
        return false;
    }
    const CSkinCommandScope scope(*this);
    AppEngine::CGUISkinWidget& widget = GetSkinWidget();
    const double scale = SkinLoadScale(m_hostScaleFactor, m_skinZoom);
    const bool hasFile = m_skinFile != "";
    const bool shown = hasFile && !m_forceFullReload && widget.IsSkinLoaded(m_skinFile, scale);
    m_forceFullReload = false;
    // A skin about to be replaced does not open with the new window first.
    if (!shown) {
        widget.UnloadSkin();
        ClearSetupActions();
        DefineSkinVariables();
        // The skin a fallback stood in for loads again: with the state it had.
        if (m_standIn && m_skinFile == m_standIn->skinFile)
            widget.ApplyState(m_standIn->state);
    }
    // The window's creation and the load each resize the widget: the host hears of it once.
    m_sizeNotificationAllowed = false;
    bool loaded = false;
    if (widget.IsCreated() ||
        (parent != nullptr && widget.CreateChildWindow(parent, true, true, 0)))
        loaded = shown || (hasFile && BuildSkinModel(parent, scale));
    // The report of a skin that does not load lets the host's windows delete the editor.
    if (lock.IsEditorGone())
        return false;
    if (loaded) {
        if (m_standIn && m_skinFile != m_standIn->shownFile)
            m_standIn.reset();
        KeepSkinStateForSaves();
    }
    m_sizeNotificationAllowed = true;
    if (m_sizeChangePending && widget.IsCreated())
        NotifySizeChanged();
    return loaded;
}

void CAudioPluginSkinGUI::ScheduleSkinReload() {
    System::CScopedLock lock(m_lock);
    if (!m_skinReloadPending)
        PostSkinReload();
}

void CAudioPluginSkinGUI::SetValuePolling(bool polling) {
    System::CScopedLock lock(m_lock);
    m_valuePolling = polling;
}

void CAudioPluginSkinGUI::PostSkinReload() {
    // Without a widget there is no window to reload into.
    m_skinReloadPending =
        m_skinWidget &&
        System::InvokeAsyncOwned(
            m_skinWidget->GetThreadInvoker(),
            std::make_unique<CEditorJob>(m_token, &CAudioPluginSkinGUI::RunScheduledReload));
}

void CAudioPluginSkinGUI::RunScheduledReload() {
    CModalLock lock(*this);
    if (!m_skinReloadPending)
        return;
    if (!m_skinWidget->GetThreadInvoker().IsInvokerThread()) {
        // Run by the window's destruction: nothing to reload into.
        m_skinReloadPending = false;
        return;
    }
    if (IsCommandInProgress()) {
        // Still pending, so that further changes post nothing: posting again at once would spin
        // inside the command's modal loop.
        m_reloadWaiting = true;
        return;
    }
    m_skinReloadPending = false;
    // A zoom back to where the skin a stand-in stands for loaded tries that skin again.
    if (m_standIn && GetSkinLoadScale() == m_standIn->loadedScale)
        RetryStoodInSkin();
    // Loaded here and now: a load the widget deferred would end after this build had gone on
    // (and told the host its size) against the skin still loaded.
    m_skinWidget->RunAsOwnJob([this, &lock] {
        LoadSkin();
        return !lock.IsEditorGone();
    });
}

bool CAudioPluginSkinGUI::IsCommandInProgress() const {
    // The job's own message is one of the widget's messages in progress.
    return m_skinWidget->GetMessagesInProgress() > 1 || m_commandsInProgress > 0;
}

bool CAudioPluginSkinGUI::CanBuildSkinNow() const {
    if (!m_skinWidget || !m_skinWidget->IsCreated())
        return true;
    return m_skinWidget->GetThreadInvoker().IsInvokerThread() && !m_skinWidget->WouldDeferLoads() &&
           (m_commandsInProgress == 0 || m_skinCommandsRunning > 0);
}

void CAudioPluginSkinGUI::DeferSkinCommand(std::function<void()> command) {
    // A non-empty queue has its run posted, or waiting for the commands in progress.
    const bool idle = m_skinCommands.empty();
    m_skinCommands.push_back(std::move(command));
    if (idle && !PostSkinCommands())
        m_skinCommands.clear();
}

bool CAudioPluginSkinGUI::PostSkinCommands() {
    if (!m_skinWidget)
        return false;
    System::IThreadInvoker& invoker = m_skinWidget->GetThreadInvoker();
    auto run = std::make_unique<CEditorJob>(m_token, &CAudioPluginSkinGUI::RunSkinCommands);
    // A script under way here would have the skin replaced under it: the run is posted once the
    // thread's last script run has ended.
    if (invoker.IsInvokerThread() && AppEngine::CScriptRunCount::OnThisThread() > 0) {
        AppEngine::RunWhenNoScriptRuns(std::move(run), invoker);
        return true;
    }
    return System::InvokeAsyncOwned(invoker, std::move(run));
}

void CAudioPluginSkinGUI::RunSkinCommands() {
    CModalLock lock(*this);
    if (m_skinCommands.empty())
        return;
    if (!HasWindowOnThisThread()) {
        // Run by the window's destruction: nothing to load into.
        m_skinCommands.clear();
        m_skinCommandsWaiting = false;
        return;
    }
    if (IsCommandInProgress()) {
        m_skinCommandsWaiting = true;
        return;
    }
    m_skinCommandsWaiting = false;
    if (AppEngine::CScriptRunCount::OnThisThread() > 0) {
        if (!PostSkinCommands())
            m_skinCommands.clear();
        return;
    }
    std::deque<std::function<void()>> commands;
    commands.swap(m_skinCommands);
    // Each command checks the rule again: one that finds a build under way defers itself anew.
    // A command's dialog may see the editor go: the commands behind it go with it.
    m_skinWidget->RunAsOwnJob([&commands, &lock] {
        for (std::function<void()>& command : commands) {
            command();
            if (lock.IsEditorGone())
                return false;
        }
        return true;
    });
}

void CAudioPluginSkinGUI::OnWidgetMessagesEnded() {
    System::CScopedLock lock(m_lock);
    // An editor never opened has no widget, so no reload or state step to wait for.
    if (m_commandsInProgress > 0 || !m_skinWidget || m_skinWidget->GetMessagesInProgress() > 0)
        return;
    if (m_reloadWaiting) {
        m_reloadWaiting = false;
        PostSkinReload();
    }
    if (m_skinCommandsWaiting) {
        m_skinCommandsWaiting = false;
        if (!PostSkinCommands())
            m_skinCommands.clear();
    }
    if (m_stateStepsWaiting) {
        m_stateStepsWaiting = false;
        if (!PostStateSteps())
            RunStateSteps();
    }
}

void CAudioPluginSkinGUI::OnSkinWidgetSizeChanged() {
    m_sizeChangePending = true;
    if (m_skinWidget->IsCreated() && m_sizeNotificationAllowed)
        NotifySizeChanged();
}

void CAudioPluginSkinGUI::NotifySizeChanged() {
    m_sizeChangePending = false;
    m_sizeChanged.Notify();
}

void CAudioPluginSkinGUI::OnWindowCreated() {
    if (IConnectNotify* notify = GetConnectNotify())
        notify->SetConnected(true);
}

void CAudioPluginSkinGUI::OnWindowDestroyed() {
    if (IConnectNotify* notify = GetConnectNotify())
        notify->SetConnected(false);
    // A refresh still posted goes with the window's queue; the next window asks anew.
    m_skinStateRefreshPending = false;
    CloseMIDISetupWindows();
    // Steps that waited for a command of the skin lose the window they waited in: what needs
    // none (the model disabled, the skin's state kept for the next opening) is done now.
    System::CScopedLock lock(m_lock);
    if (m_stateStepsWaiting)
        RunStateSteps();
    // What the close captured is what saves from other threads write until the next opening.
    KeepSkinStateForSaves();
    // Skin commands that waited have no window left to load into.
    if (m_skinCommandsWaiting) {
        m_skinCommandsWaiting = false;
        m_skinCommands.clear();
    }
}

void CAudioPluginSkinGUI::OnParentChanged() {
    Platform::Win::HWND__* handle = m_skinWidget->GetHandle();
    m_parentWindow = handle != nullptr ? GUI::GetParentWindowIfChild(handle) : nullptr;
}

} // namespace Tovik::Audio::Plugin
