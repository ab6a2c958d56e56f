#include "appengine/skinui/widget/GUISkinWidget.h"

#include "appengine/skinui/widget/BorrowingObject.h"
#include "appengine/skinui/widget/PageReportBook.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "core/Ownership.h"
#include "core/RunScope.h"
#include "core/files/Path.h"
#include "core/runtime/DynamicObject.h"
#include "core/threads/InvokeOwned.h"
#include "gui/Forward.h"
#include "gui/GUIUtilities.h"
#include "gui/input/Events.h"
#include "gui/windows/ThreadInvokers.h"
#include "gui/windows/WindowFunctions.h"
#include "serialization/DataStream.h"
#include "serialization/history/HistoryManager.h"
#include "win/Messages.h"
#include "win/Styles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {

constexpr int kStateVersion = 2;
constexpr int kModelThreadPeriodMs = 50;

// A hold of the widget's invalidations for a scope, released however the scope is left: a hold
// never released would swallow every later repaint of the widget.
class CInvalidationHold {
public:
    explicit CInvalidationHold(GUI::CWidgetBase& widget)
        : m_widget(widget) {
        widget.HoldInvalidation();
    }
    ~CInvalidationHold() { m_widget.ReleaseInvalidation(); }
    CInvalidationHold(const CInvalidationHold&) = delete;
    CInvalidationHold& operator=(const CInvalidationHold&) = delete;

private:
    GUI::CWidgetBase& m_widget;
};

} // namespace

// Runs the deferred operations once no command of the skin is in progress any more. It arrives
// in an invoker message of its own, counted like the others: that message is not a command of
// the skin, so it is taken off the count while the operations run. A run that lands inside
// another command's modal loop defers them again, until that command ends.
// The run kept for the end of the scripts under way is the only one that clears its mark: one
// posted meanwhile by a message's end must not let a second one be kept.
class CGUISkinWidget::CDeferredRun : public Core::ICommand {
public:
    CDeferredRun(CGUISkinWidget& widget, bool afterScripts)
        : m_widget(widget)
        , m_afterScripts(afterScripts) {}
    void Execute() override {
        if (m_afterScripts)
            m_widget.m_deferredAfterScripts = false;
        m_widget.RunAsOwnJob([this] { return m_widget.RunDeferred(); });
    }

private:
    CGUISkinWidget& m_widget;
    bool m_afterScripts;
};

CGUISkinWidget::CGUISkinWidget(ISkinModel::PropertyCreatedCommand* propertyCreated)
    : GUI::CLightWidgetAdapter(&GetHeld(), false)
    , m_resources(GUI::GetResourcesManager())
    , m_valueChangeCommand(this, &CGUISkinWidget::OnModelValueChanged)
    , m_changeCountCommand(this, &CGUISkinWidget::OnModelStateChanged)
    , m_gestureBeginCommand(this, &CGUISkinWidget::OnGestureBegin)
    , m_gestureEndCommand(this, &CGUISkinWidget::OnGestureEnd)
    , m_timerThread(&GetThreadInvoker(), false)
    , m_skinTimer(&GetTimerProvider(), false)
    , m_modelThread(&GetThreadInvoker(), nullptr, kModelThreadPeriodMs)
    , m_skinData(&m_skinTimer, &m_modelThread, propertyCreated, &m_log)
    , m_parser(&m_log)
    , m_loader(&m_log, &m_parser, this, &m_resources, nullptr) {
    m_log.SetSources(&m_parser, &m_loader.GetElementsHandler().GetModelLoader());
    m_skinData.SetThreadInvoker(&GetThreadInvoker());
    m_skinData.SetRunReport([this](const char* text) { OnRunWarning(text); });
    GetHeld().ShareCachedPixelsTotal(m_skinData.GetCachedPixelsTotal());
    m_skinData.GetBeginCaptureEvent().AddListener(&m_gestureBeginCommand);
    m_skinData.GetEndCaptureEvent().AddListener(&m_gestureEndCommand);
}

CGUISkinWidget::~CGUISkinWidget() {
    m_going = true;
    *m_alive = false;
    // Its window's invoker goes with the widget.
    ForgetScriptRunCommands(GetThreadInvoker());
    // The window goes first, while the whole widget still handles its destruction.
    DestroySystemObject();
    m_skinData.GetBeginCaptureEvent().RemoveListener(&m_gestureBeginCommand);
    m_skinData.GetEndCaptureEvent().RemoveListener(&m_gestureEndCommand);
    StopAndUnload();
    delete GetHeld().GetGraphicsWrapper().SetContent(nullptr);
}

void CGUISkinWidget::Delete(CGUISkinWidget* widget) {
    if (widget == nullptr)
        return;
    if (widget->m_messagesInProgress == 0 && Core::CRunScope::OnThisThread() == 0) {
        delete widget;
        return;
    }
    widget->m_going = true;
    widget->DestroySystemObject();
    widget->DisconnectSkin();
    widget->m_deferred.clear();
    // A message of another window (a button of the skin forwarding its click here, a skin
    // window's knob) or a trigger, menu or link of the skin may be on the stack, below or without
    // one of the widget's own: the widget goes after the outermost run of the thread.
    if (widget->m_messagesInProgress == 0)
        Core::CRunScope::RunAfterOutermost([widget] { delete widget; });
    else
        widget->m_deleteAfterMessages = true;
}

bool CGUISkinWidget::CreateInParentWidget(GUI::IWidget& parent) {
    return CreateInWidget(parent);
}

ISkinModelExposure* CGUISkinWidget::PreParseSkinFile(const char* path) {
    m_preParsedPath.clear();
    m_preParseScripts = std::make_unique<CScriptLoadScope>();
    m_log.BeginLoad();
    StartLoad();
    const bool parsed = path != nullptr && m_loader.PreParseFile(path);
    const unsigned errors = m_log.GetMessagesCount(0);
    if (!Report(path))
        return nullptr;
    if (!parsed || errors != 0) {
        m_preParseScripts.reset();
        return nullptr;
    }
    m_preParsedPath = path;
    return m_skinData.GetModel().GetObjectFilter();
}

void CGUISkinWidget::StartLoad() {
    // Each load starts with the whole budget, its pre-parse included: the previous load's build
    // spent its own, and weighed against what that one left, a REPEAT the build takes at once
    // would be skipped by the pre-parse and the names inside it never exposed. What a load
    // starts later (collection items, sub-skin reloads) keeps drawing on the same one.
    m_parser.GetContext().budget = std::make_shared<CLoadBudget>();
    // Nor does the previous skin's way of reporting carry over: a skin that says nothing of it
    // (its pages with it) is reported as the owner asked, or by default.
    ResetReportSettings();
}

bool CGUISkinWidget::IsSkinLoaded(const char* path, double zoom) const {
    if (path == nullptr || m_currentPath.empty() || zoom != m_zoom)
        return false;
    System::CPath asked(path);
    asked.Normalize();
    System::CPath loaded(m_currentPath.c_str());
    loaded.Normalize();
    return std::strcmp(asked.GetString(), loaded.GetString()) == 0;
}

bool CGUISkinWidget::LoadSkinFile(const char* path, double zoom) {
    return path != nullptr && Load(path, true, zoom);
}

bool CGUISkinWidget::LoadSkinText(const char* text, double zoom) {
    return text != nullptr && Load(text, false, zoom);
}

bool CGUISkinWidget::Load(const std::string& source, bool isFile, double zoom) {
    if (DeferWhileBusy({false, source, isFile, zoom}))
        return true;
    // A skin loaded over another replaces it whole, as after UnloadSkin: the objects the old one
    // published (its windows' among them) would refuse the new one's. What an owner added after
    // an unload, and a pre-parse made for this load, are this load's start.
    if (m_built && !m_preParseScripts) {
        Close();
        StopAndUnload();
    }
    const CScriptLoadScope scripts;
    m_preParseScripts.reset();
    m_log.BeginLoad();
    StartLoad();
    m_runWarningTold = false;
    m_heldRunWarning.reset();
    m_skinData.GetPageReportBook()->Restart();
    m_preParsedPath.clear();
    m_currentPath.clear();
    m_zoom = 0.0;

    ISkinModel& model = m_skinData.GetModel();
    IAppObjectsDictionary& objects = model.GetObjects();
    for (const char* name : {"tovikUI.model_thread", "tovikUI.widget"})
        model.RemoveObject(name);
    objects.AddObject("tovikUI.model_thread",
                      NewBorrowingObject<Core::IRefreshTime>(&m_modelThread), true);
    objects.AddObject("tovikUI.widget", NewBorrowingObject<GUI::IWidget>(this), true);
    m_skinData.SetZoom(zoom);

    // Each widget the build inserts invalidates its area: the window takes them as one, even
    // when the loader throws (every later repaint of the widget would be swallowed).
    bool built = false;
    {
        const CInvalidationHold hold(*this);
        const CSkinReportScope report(*this);
        built = isFile ? m_loader.LoadFromFile(source.c_str(), m_savedState.get())
                       : m_loader.LoadFromString(source.c_str(), m_savedState.get());
    }
    m_built = true;
    const unsigned errors = m_log.GetMessagesCount(0);
    model.SetEnabled(true);
    if (!Report(isFile ? source.c_str() : nullptr))
        return false;
    m_resources.ReleaseResources(false);
    m_parser.ResetElementHandlers();
    m_loader.ResetState();

    if (!built || errors != 0) {
        StopAndUnload();
        return false;
    }
    m_zoom = zoom;
    if (isFile)
        m_currentPath = source;
    if (IsCreated())
        Activate();
    return true;
}

bool CGUISkinWidget::Report(const char* skinPath) {
    m_log.EndLoad();
    const std::shared_ptr<bool> alive = m_alive;
    const auto report = [this, skinPath] {
        ReportLoad(m_log, GetParentHandle(), skinPath,
                   !m_skinData.GetPageReportBook()->AreBoxesHeld());
    };
    if (m_modalRunner)
        m_modalRunner(report);
    else
        report();
    if (!*alive)
        return false;
    m_log.Clear();
    return true;
}

void CGUISkinWidget::DisconnectSkin() {
    Close();
    StopSkin();
    m_skinData.Disconnect();
    m_heldRunWarning.reset();
    // Neither shown nor opened again with a new window until the unload.
    m_currentPath.clear();
    m_zoom = 0.0;
}

void CGUISkinWidget::UnloadSkin() {
    if (DeferWhileBusy({true, {}, false, 0.0}))
        return;
    m_preParseScripts.reset();
    Close();
    StopAndUnload();
    m_heldRunWarning.reset();
    m_preParsedPath.clear();
    m_currentPath.clear();
    m_zoom = 0.0;
}

void CGUISkinWidget::Activate() {
    if (m_skinData.IsAlive())
        return;
    m_skinData.GetModel().SetEnabled(true);
    CWidgetOpenList& openList = m_skinData.GetOpenList();
    openList.SetEnabled(true);
    openList.Execute();
    ListenToModel(true);
    m_modelThread.Start();
    if (m_skinData.GetRefreshPriority() != 0)
        m_timerThread.SetEnabled(true);
    m_skinTimer.SetEnabled(true);
    m_modelThread.Flush();
    m_skinData.SetLoaded(true);
    // A warning the close kept from the user is told now that the skin shows again.
    if (m_heldRunWarning) {
        CDeferred warning;
        warning.warning = true;
        warning.fileWritten = true;
        warning.source = std::move(*m_heldRunWarning);
        m_heldRunWarning.reset();
        PostRunWarning(std::move(warning));
    }
}

void CGUISkinWidget::Close() {
    if (!m_skinData.IsAlive())
        return;
    if (IsCreated()) {
        CaptureModelState(*m_savedState, nullptr, false);
        m_savedState->RenewPropertyInits();
        m_resources.ReleaseResources(false);
    }
    m_timerThread.SetEnabled(false);
    m_skinTimer.SetEnabled(false);
    // Another thread (an owner's teardown that could not reach the window's) clears the queue
    // without running it: its commands are the window thread's, and may wait for a lock that
    // the caller holds.
    if (m_windowThread.load() == std::this_thread::get_id())
        m_modelThread.FlushAndClear();
    else
        m_modelThread.Clear();
    m_modelThread.Stop();
    ListenToModel(false);
    CWidgetOpenList& openList = m_skinData.GetOpenList();
    openList.SetEnabled(false);
    openList.Reset();
    m_skinData.SetLoaded(false);
    m_skinData.GetModel().SetEnabled(false);
    m_skinData.DisconnectAll();
}

void CGUISkinWidget::StopSkin() {
    m_timerThread.SetEnabled(false);
    m_skinTimer.SetEnabled(false);
    m_modelThread.Stop();
    m_modelThread.Clear();
    ListenToModel(false);
}

void CGUISkinWidget::StopAndUnload() {
    StopSkin();
    m_built = false;
    m_skinData.Unload();
    m_modelThread.Clear();
    // The widgets are gone: the skin's images (SVG documents included) leave this skin's caches
    // and the process-wide one, unless another skin holds them.
    m_resources.ReleaseResources(true);
}

void CGUISkinWidget::ListenToModel(bool listen) {
    if (listen == m_listening)
        return;
    m_listening = listen;
    ISkinModel& model = m_skinData.GetModel();
    if (listen) {
        model.GetPersistentChangedEvent()->AddListener(&m_valueChangeCommand);
        model.GetTrackedChangedEvent()->AddListener(&m_changeCountCommand);
    } else {
        model.GetPersistentChangedEvent()->RemoveListener(&m_valueChangeCommand);
        model.GetTrackedChangedEvent()->RemoveListener(&m_changeCountCommand);
    }
}

bool CGUISkinWidget::WouldDeferLoads() const {
    return m_messagesInProgress > 0 || CScriptRunCount::OnThisThread() > 0;
}

bool CGUISkinWidget::DeferWhileBusy(CDeferred operation) {
    if (!WouldDeferLoads())
        return false;
    m_deferred.push_back(std::move(operation));
    // Outside the window's messages (a script run by a model thread's command, or by the owner),
    // the end of the last script run posts the deferred operations.
    if (m_messagesInProgress == 0 && !m_deferredAfterScripts) {
        m_deferredAfterScripts = true;
        RunWhenNoScriptRuns(std::make_unique<CDeferredRun>(*this, true), GetThreadInvoker());
    }
    return true;
}

void CGUISkinWidget::HandleNativeEvent(GUI::INativeEvent& event) {
    // Every message is a command of the skin in progress: input, timers, and the invoker's
    // messages, which run what the model's threads post (an action triggered by a change there
    // may open a box as a click's action does).
    // A command run here may delete the widget (an editor closing itself from a queued
    // command): then nothing of it is touched afterwards.
    // Nothing the window's destruction runs (the jobs its invoker still holds, the operations
    // deferred to the message's end) brings a box up inside the host's close, whichever way the
    // host closes: the log and the report file keep what it would have told. Undone after the
    // message's end below, which may delete the widget (the book is shared, not the widget's).
    struct SHold {
        std::shared_ptr<CPageReportBook> book;
        bool held = false;
        ~SHold() {
            if (book)
                book->SetBoxesHeld(held);
        }
    } hold;
    if (event.GetMessage() == Platform::Win::WM_DESTROY) {
        hold.book = m_skinData.GetPageReportBook();
        hold.held = hold.book->AreBoxesHeld();
        hold.book->SetBoxesHeld(true);
    }
    ++m_messagesInProgress;
    struct SEnd {
        CGUISkinWidget& widget;
        std::shared_ptr<bool> alive;
        ~SEnd() {
            if (!*alive || --widget.m_messagesInProgress != 0)
                return;
            if (widget.m_deleteAfterMessages) {
                CGUISkinWidget* deleted = &widget;
                Core::CRunScope::RunAfterOutermost([deleted] { delete deleted; });
                return;
            }
            // Operations that wait for the end of the scripts under way (a modal loop inside a
            // script run dispatched this message) have their run kept already: posting another
            // one would only defer them again, message after message, without end.
            // A window destroyed by the message (its invoker takes nothing more) has them run
            // now, the message being over: left waiting, they would run after the loads of a
            // window made anew.
            if (!widget.m_deferred.empty() && !widget.m_deferredAfterScripts &&
                !System::InvokeAsyncOwned(widget.GetThreadInvoker(),
                                          std::make_unique<CDeferredRun>(widget, false)) &&
                !widget.RunDeferred())
                return;
            // A listener may delete the widget: it is the last thing done here.
            widget.m_messagesEnded.Notify();
        }
    } end{*this, m_alive};
    // Closed before the end above: what the skin kept meanwhile goes first, then the widget may.
    const Core::CRunScope scope;
    CLightWidgetAdapter::HandleNativeEvent(event);
}

bool CGUISkinWidget::RunDeferred() {
    const std::shared_ptr<bool> alive = m_alive;
    std::vector<CDeferred> operations;
    operations.swap(m_deferred);
    for (const CDeferred& operation : operations) {
        if (operation.warning) {
            if (!ReportRunWarning(operation))
                return false;
        } else if (operation.unload)
            UnloadSkin();
        else if (!Load(operation.source, operation.isFile, operation.zoom) && !*alive)
            return false;
    }
    return true;
}

void CGUISkinWidget::OnRunWarning(const char* text) {
    if (m_going || std::exchange(m_runWarningTold, true))
        return;
    CDeferred warning;
    warning.warning = true;
    warning.source = text ? text : "";
    PostRunWarning(std::move(warning));
}

void CGUISkinWidget::PostRunWarning(CDeferred warning) {
    // Never from inside the refusal: the box's loop may see the skin go, with the window that
    // asked to show on the stack.
    if (DeferWhileBusy(warning))
        return;
    m_deferred.push_back(warning);
    if (System::InvokeAsyncOwned(GetThreadInvoker(), std::make_unique<CDeferredRun>(*this, false)))
        return;
    m_deferred.pop_back();
    // Without a window there is no one to tell yet: the skin's next open does.
    HoldRunWarning(warning);
}

void CGUISkinWidget::HoldRunWarning(const CDeferred& warning) {
    // A skin no longer loaded has no one to tell: the log keeps it.
    if (m_zoom == 0.0 || m_going)
        return;
    // The report file has it at once, the box waits.
    if (!warning.fileWritten)
        CSkinWidgetDescription::ReportRunWarning(
            warning.source.c_str(), nullptr,
            m_currentPath.empty() ? nullptr : m_currentPath.c_str(), false);
    m_heldRunWarning = warning.source;
}

bool CGUISkinWidget::ReportRunWarning(const CDeferred& warning) {
    if (m_going)
        return *m_alive;
    // Inside another command's modal loop: after it.
    if (DeferWhileBusy(warning))
        return true;
    // Inside the host's close, or closed with its window: kept for when the skin shows again,
    // since the load counts its warning told already (a skin that went meanwhile drops it).
    if (!m_skinData.IsAlive() || m_skinData.GetPageReportBook()->AreBoxesHeld()) {
        HoldRunWarning(warning);
        return true;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const auto report = [this, &warning] {
        CSkinWidgetDescription::ReportRunWarning(
            warning.source.c_str(), GetParentHandle(),
            m_currentPath.empty() ? nullptr : m_currentPath.c_str(), true, !warning.fileWritten);
    };
    if (m_modalRunner)
        m_modalRunner(report);
    else
        report();
    return *alive;
}

void CGUISkinWidget::SetPropertyCreatedCommand(ISkinModel::PropertyCreatedCommand* command) {
    m_skinData.GetModel().SetPropertyCreatedCommand(command);
    m_savedState->SetPropertyCreatedCommand(command);
}

void CGUISkinWidget::SetShowWarnings(bool show) {
    CSkinWidgetDescription::SetShowWarnings(show);
    m_skinData.SetShowsLoadWarnings(show);
}

void CGUISkinWidget::SetFallbackRightClickAction(Core::ICommand* action, bool owned) {
    GetHeld().GetSkinMouseTarget().SetFallbackRightClickAction(action, owned);
}

void CGUISkinWidget::SetRightClickAction(Core::ICommand* action, bool owned) {
    GetHeld().GetSkinMouseTarget().SetRightClickAction(action, owned);
}

void CGUISkinWidget::SetRightClickAction(Core::ICommand* action) {
    SetRightClickAction(action, false);
}

Core::ICommand* CGUISkinWidget::GetRightClickAction() {
    return GetHeld().GetSkinMouseTarget().GetRightClickAction();
}

void CGUISkinWidget::SetContentGraphics(Graphics::I2DGraphics* graphics) {
    // The content fills the widget, as a resize of the window would make it: a skin reloaded at
    // the same size resizes nothing.
    if (graphics != nullptr)
        graphics->SetSize(GetSize());
    Graphics::I2DGraphics* previous = GetHeld().GetGraphicsWrapper().SetContent(graphics);
    if (previous != graphics)
        delete previous;
}

void CGUISkinWidget::SetRefreshPriority(int priority) {
    if (priority == m_skinData.GetRefreshPriority())
        return;
    m_skinData.SetRefreshPriority(priority);
    const bool threaded = priority == 1 || priority == 2;
    // The timer thread runs before the skin timer moves onto it, so that no tick is lost.
    if (threaded && m_skinData.IsAlive())
        m_timerThread.SetEnabled(true);
    m_skinTimer.SetTimerProvider(threaded ? static_cast<System::ITimerProvider*>(&m_timerThread)
                                          : &GetTimerProvider());
    if (!threaded)
        m_timerThread.SetEnabled(false);
}

void CGUISkinWidget::SetOpacity(double opacity) {
    if (std::isnan(opacity))
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    const double previous = m_opacity;
    m_opacity = opacity;
    Platform::Win::HWND parent = GetParentHandle();
    if (parent == nullptr)
        return;
    // 0 still shows the window faintly.
    GUI::SetWindowOpacity(parent, static_cast<float>(opacity * 220.0 + 35.5) * (1.0f / 255.0f));
    if (opacity != previous)
        m_opacityChanged.Notify();
}

double CGUISkinWidget::GetOpacity() {
    Platform::Win::HWND parent = GetParentHandle();
    if (parent != nullptr && GUI::IsWindowOpaque(parent))
        return 1.0;
    return m_opacity;
}

bool CGUISkinWidget::OnCreate(const GUI::IWindowCreateEvent& event) {
    Platform::Win::HWND parent = GetParentHandle();
    m_parentLayered = parent != nullptr && !GUI::IsWindowOpaque(parent);
    m_opacity = 1.0;
    m_windowThread.store(std::this_thread::get_id());
    if (!CLightWidgetAdapter::OnCreate(event))
        return false;
    SetAutoFocus(false);
    // Without a skin there is nothing to open; a skin loaded later opens itself.
    if (m_zoom != 0.0)
        Activate();
    return true;
}

void CGUISkinWidget::OnDestroy(const GUI::IEvent& event) {
    Close();
    if (Platform::Win::HWND parent = GetParentHandle())
        GUI::SetWindowExStyleBits(parent, Platform::Win::WS_EX_LAYERED, m_parentLayered);
    CLightWidgetAdapter::OnDestroy(event);
}

void CGUISkinWidget::OnParentChanged(const GUI::IEvent& event) {
    CLightWidgetAdapter::OnParentChanged(event);
    if (GetParentHandle() == nullptr)
        return;
    SetOpacity(m_opacity);
    m_skinData.GetOpenList().Execute();
}

void CGUISkinWidget::CaptureModelState(CModelState& state,
                                       const Containers::IConstNamedAttributes* metadata,
                                       bool incremental) {
    m_skinData.GetModel().GetState(state, metadata, incremental);
}

bool CGUISkinWidget::Serialize(Serialization::IWriteDataStream& stream) const {
    auto& self = const_cast<CGUISkinWidget&>(*this);
    if (IsCreated())
        self.CaptureModelState(*m_savedState, stream.GetMetadata(), false);
    return WriteSavedState(stream, *m_savedState);
}

bool CGUISkinWidget::WriteSavedState(Serialization::IWriteDataStream& stream,
                                     const CModelState& state) {
    bool written = stream.WriteInt("version", kStateVersion);
    written = stream.WriteObject("state", state) && written;
    return written;
}

bool CGUISkinWidget::ReadSavedState(const Serialization::IReadDataStream& stream,
                                    CModelState& state) {
    // A missing or unreadable state on a complete stream leaves nothing half read behind.
    if (!stream.ReadObject("state", state) && !stream.IsIncremental())
        state.Clear();
    return true;
}

bool CGUISkinWidget::ReadState(const Serialization::IReadDataStream& stream, CModelState& state) {
    const bool incremental = stream.IsIncremental();
    if (incremental && IsCreated())
        CaptureModelState(state, stream.GetMetadata(), true);
    return ReadSavedState(stream, state);
}

bool CGUISkinWidget::DeSerialize(const Serialization::IReadDataStream& stream) {
    ReadState(stream, *m_savedState);
    RestoreSavedState();
    return true;
}

void CGUISkinWidget::ApplyState(const CModelState& state) {
    auto saved = std::make_unique<CModelState>(state);
    saved->SetPropertyCreatedCommand(m_skinData.GetModel().GetPropertyCreatedCommand());
    m_savedState = std::move(saved);
    RestoreSavedState();
}

void CGUISkinWidget::RestoreSavedState() {
    const CModelState copy(*m_savedState);
    ISkinModel& model = m_skinData.GetModel();
    // Restoring is not a change of the user's.
    const bool counting = m_listening;
    if (counting)
        model.GetTrackedChangedEvent()->RemoveListener(&m_changeCountCommand);
    model.SetState(copy);
    if (counting)
        model.GetTrackedChangedEvent()->AddListener(&m_changeCountCommand);
}

void CGUISkinWidget::OnModelValueChanged() {
    System::IThreadInvoker& invoker = GetThreadInvoker();
    if (invoker.IsInvokerThread())
        FireModelChanged();
    else // refused (the command deleted) when the window does not exist
        System::InvokeAsyncOwned(invoker, std::make_unique<Core::TCommand<CGUISkinWidget>>(
                                              this, &CGUISkinWidget::FireModelChanged));
}

void CGUISkinWidget::OnModelStateChanged() {
    m_changeCounter.fetch_add(1, std::memory_order_acq_rel);
}

void CGUISkinWidget::OnGestureBegin() {
    m_changeCounter.exchange(0, std::memory_order_acq_rel);
}

void CGUISkinWidget::OnGestureEnd() {
    if (GetChangeCounter() == 0 || undoHistory == nullptr || undoHistory->IsRestoringState())
        return;
    m_skinStateChanged.Notify();
    // A step that a queued model command ends is recorded once the message that runs the queue
    // is over, outside the queue's run lock and the lock of the proxy that posted the command:
    // the record reads the whole state, an owner's settings under the owner's lock, which the
    // owner holds while it stops the queue or revokes the proxies (a skin's load or teardown).
    if (m_modelThread.IsFlushing() && Core::CRunScope::OnThisThread() > 0) {
        Core::CRunScope::RunAfterOutermost([this, alive = m_alive] {
            if (*alive && undoHistory != nullptr && !undoHistory->IsRestoringState())
                undoHistory->RecordState();
        });
        return;
    }
    undoHistory->RecordState();
}

} // namespace Tovik::AppEngine
