#include "appengine/skinui/widget/GUISkinData.h"

#include "appengine/skin/model/AppEngineTimer.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skinui/elements/SkinFontFiles.h"
#include "appengine/skinui/widget/PageReportBook.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "core/Ownership.h"
#include "core/RunScope.h"
#include "gui/ObjectInterfaces.h"
#include "gui/WidgetInterfaces.h"
#include "gui/lightwidgets/InputManager.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/windows/ThreadInvokers.h"
#include "layout/LayoutCellInterfaces.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Tovik::AppEngine {

namespace {

template <class T>
void EraseFirst(std::vector<T>& list, T item) {
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end())
        list.erase(found);
}

// Deletes every object of the list through its virtual destructor and empties it; the list is
// taken first, so a destructor that reaches back finds it empty.
template <class T>
void DeleteAll(std::vector<T*>& list) {
    std::vector<T*> taken;
    taken.swap(list);
    for (T* object : taken)
        delete object;
}

// The invoker that deletes what skins torn down during their own script runs kept: one per thread,
// independent of any skin widget and its window, there while anything waits for it.
struct SKeptSkinObjectsKeeper {
    std::unique_ptr<GUI::CMainThreadInvoker> invoker;
    int waiting = 0;
};

SKeptSkinObjectsKeeper& KeptSkinObjectsKeeper() {
    thread_local SKeptSkinObjectsKeeper keeper;
    return keeper;
}

// Code of a skin on the stack (a script run, or any run scope: see Core::CRunScope) may return into
// any object of it.
bool IsSkinCodeRunning() {
    return CScriptRunCount::OnThisThread() > 0 || Core::CRunScope::OnThisThread() > 0;
}

} // namespace

// What a skin torn down while code of it may be on the stack owned (a script run, a window's
// message, a trigger firing, a menu up, a link written from outside): that code may return into
// any of it (its engine, the command, action or trigger that runs, the widget that paints), so it
// is deleted once the thread's outermost run scope and its last script run have ended, in the
// order an unload deletes.
struct CGUISkinData::SKeptObjects : Core::ICommand {
    // Handed to the thread's keeper, which runs it once the outermost run scope has closed and
    // after the last script run of the thread (a run under way below the scope keeps it longer).
    static void Keep(std::unique_ptr<SKeptObjects> kept) {
        SKeptSkinObjectsKeeper& keeper = KeptSkinObjectsKeeper();
        if (!keeper.invoker) {
            keeper.invoker = std::make_unique<GUI::CMainThreadInvoker>();
            keeper.invoker->AttachToCurrentThread();
        }
        ++keeper.waiting;
        auto waiting = std::make_shared<std::unique_ptr<SKeptObjects>>(std::move(kept));
        Core::CRunScope::RunAfterOutermost([waiting] {
            RunWhenNoScriptRuns(std::move(*waiting), *KeptSkinObjectsKeeper().invoker);
        });
    }
    void Execute() override {
        DeleteObjects();
        // The last one lets the keeper's window go: an invoker's job may delete its invoker.
        if (--KeptSkinObjectsKeeper().waiting == 0)
            KeptSkinObjectsKeeper().invoker.reset();
        m_done = true;
    }
    ~SKeptObjects() override {
        // A refused post deletes it unrun.
        if (!m_done) {
            DeleteObjects();
            --KeptSkinObjectsKeeper().waiting;
        }
    }
    void DeleteObjects() {
        // From now on the skin's owned objects go at once: these are gone before them.
        if (skin)
            std::exchange(skin, nullptr)->m_kept = nullptr;
        while (!modelObjects.empty()) {
            Core::IDestroy* object = modelObjects.back();
            modelObjects.pop_back();
            delete object;
        }
        engine.reset();
        DeleteAll(rootLayoutCells);
        DeleteAll(destroyables);
        DeleteAll(windows);
        DeleteAll(widgets);
        DeleteAll(lightWidgets);
    }

    std::vector<Core::IDestroy*> modelObjects;
    std::unique_ptr<IAppScriptEngine> engine;
    std::vector<Layout::ILayoutCell*> rootLayoutCells;
    std::vector<Core::IDestroy*> destroyables;
    std::vector<GUI::ISystemObjectDestroy*> windows;
    std::vector<GUI::IWidget*> widgets;
    std::vector<GUI::ILightWidget*> lightWidgets;
    // The skin whose model objects these are, while it exists and they wait.
    CGUISkinData* skin = nullptr;

private:
    bool m_done = false;
};

CGUISkinData::CGUISkinData(System::ITimerProvider* timers, System::IThreadInvoker* invoker,
                           ISkinModel::PropertyCreatedCommand* propertyCreated,
                           Core::IMessageLog* log, ISkinUI* parent)
    : m_model(timers, invoker, propertyCreated, log)
    , m_parentAliveCommand(this, &CGUISkinData::OnParentAliveChanged)
    , m_parentGoingCommand(this, &CGUISkinData::DetachFromParent)
    , m_beginCommand(this, &CGUISkinData::OnSourceBegin)
    , m_endCommand(this, &CGUISkinData::OnSourceEnd)
    , m_disconnectAllCommand(this, &CGUISkinData::DisconnectAll)
    , m_cachedPixelsTotal(parent ? parent->GetCachedPixelsTotal() : std::make_shared<long long>(0))
    , m_windowBudget(parent ? parent->GetWindowBudget() : std::make_shared<CSkinWindowBudget>())
    , m_pageReports(parent ? parent->GetPageReportBook() : std::make_shared<CPageReportBook>())
    , m_outermost(parent == nullptr)
    , m_fontFileTotal(parent ? parent->GetFontFileTotal() : std::make_shared<int>(0))
    , m_scriptBudget(parent ? parent->GetScriptBudget()
                            : std::make_shared<std::shared_ptr<ISharedScriptBudget>>())
    , m_parent(parent) {
    m_model.SetScriptBudget(m_scriptBudget);
    if (parent)
        m_model.SetGroupHolders(parent->GetModel().GetGroupHolders());
    if (m_parent) {
        m_parent->GetAliveChangedEvent().AddListener(&m_parentAliveCommand);
        m_parent->GetGoingEvent().AddListener(&m_parentGoingCommand);
        m_parent->AddChildCommand(&m_disconnectAllCommand);
        m_threadInvoker = m_parent->GetThreadInvoker();
    }
}

CGUISkinData::~CGUISkinData() {
    DetachFromParent();
    Unload();
    if (m_kept)
        m_kept->skin = nullptr;
    // A script run under way keeps what it may return into (collection items, sub-skins) past
    // this skin: they must not reach back into it when they go.
    m_going.Notify();
}

void CGUISkinData::DetachFromParent() {
    if (!m_parent)
        return;
    m_parent->GetAliveChangedEvent().RemoveListener(&m_parentAliveCommand);
    m_parent->GetGoingEvent().RemoveListener(&m_parentGoingCommand);
    m_parent->RemoveChildCommand(&m_disconnectAllCommand);
    m_parent = nullptr;
}

void CGUISkinData::SetThreadInvoker(System::IThreadInvoker* invoker) {
    m_threadInvoker = invoker;
}

void CGUISkinData::AddFontFile(const char* path) {
    if (!path)
        return;
    m_fontFiles.emplace_back(path);
    ++*m_fontFileTotal;
}

void CGUISkinData::AddWindow(GUI::ISystemObjectDestroy* window) {
    m_windows.push_back(window);
}

void CGUISkinData::AddWidget(GUI::IWidget* widget) {
    m_widgets.push_back(widget);
}

void CGUISkinData::AddLightWidget(GUI::ILightWidget* widget) {
    m_lightWidgets.push_back(widget);
}

void CGUISkinData::AddRootLayoutCell(Layout::ILayoutCell* cell) {
    m_rootLayoutCells.push_back(cell);
}

void CGUISkinData::AddRootTableRow(Layout::ITableLayoutRow* row) {
    m_rootTableRows.push_back(row);
}

void CGUISkinData::AddDestroyable(Core::IDestroy* object) {
    m_destroyables.push_back(object);
}

void CGUISkinData::AddDisconnectCommand(Core::ICommand* command) {
    m_disconnectCommands.push_back(command);
}

void CGUISkinData::AddCaptureSource(const Core::IConstCapture* source) {
    AddCaptureBeginSource(source);
    AddCaptureEndSource(source);
}

void CGUISkinData::RemoveCaptureSource(const Core::IConstCapture* source) {
    EraseFirst(m_captureSources, source);
    ReleaseCaptureSource(source);
}

void CGUISkinData::AddCaptureBeginSource(const Core::IConstCapture* source) {
    m_captureSources.push_back(source);
    source->GetBeginCaptureEvent().AddListener(&m_beginCommand);
}

void CGUISkinData::AddCaptureEndSource(const Core::IConstCapture* source) {
    source->GetEndCaptureEvent().AddListener(&m_endCommand);
}

void CGUISkinData::ReleaseCaptureSource(const Core::IConstCapture* source) {
    source->GetBeginCaptureEvent().RemoveListener(&m_beginCommand);
    source->GetEndCaptureEvent().RemoveListener(&m_endCommand);
    // Its end will never be heard: close its share now so the merged gesture still ends.
    if (source->IsCapturing())
        EndCapture();
}

void CGUISkinData::SetParentOpenList(ISkinWidgetOpenList* list) {
    // A list left behind would keep asking this skin's list after it is gone.
    if (m_parentOpenList && m_parentOpenList != list)
        m_parentOpenList->RemoveChildList(&m_openList);
    if (list == m_parentOpenList && list)
        return;
    if (list) {
        m_openList.SetEnabled(list->IsEnabled());
        list->AddChildList(&m_openList, &m_openList);
    } else {
        m_openList.Execute();
    }
    m_parentOpenList = list;
}

void CGUISkinData::AddChildCommand(Core::ICommand* command) {
    m_childCommands.push_back(command);
}

void CGUISkinData::RemoveChildCommand(Core::ICommand* command) {
    EraseFirst(m_childCommands, command);
}

System::IThreadInvoker* CGUISkinData::GetThreadInvoker() {
    if (IsAlive() && m_threadInvoker)
        return m_threadInvoker;
    return m_model.GetThreadInvoker();
}

void CGUISkinData::ReportRunWarning(const char* text) {
    if (m_runReport)
        m_runReport(text);
    else if (m_parent)
        m_parent->ReportRunWarning(text);
}

bool CGUISkinData::ShowsLoadWarnings() const {
    if (m_showsLoadWarnings)
        return *m_showsLoadWarnings;
    return m_parent == nullptr || m_parent->ShowsLoadWarnings();
}

bool CGUISkinData::IsAlive() const {
    return m_loaded && (m_parent == nullptr || m_parent->IsAlive());
}

void CGUISkinData::BeginCapture() {
    if (++m_captureCount == 1)
        m_beginCapture.Notify();
}

void CGUISkinData::EndCapture() {
    if (m_captureCount <= 0)
        return;
    if (--m_captureCount == 0)
        m_endCapture.Notify();
}

void CGUISkinData::SetLoaded(bool loaded) {
    if (loaded == m_loaded)
        return;
    const bool wasAlive = IsAlive();
    m_loaded = loaded;
    if (IsAlive() != wasAlive)
        m_aliveChanged.Notify();
}

void CGUISkinData::OnParentAliveChanged() {
    if (m_loaded)
        m_aliveChanged.Notify();
}

void CGUISkinData::DisconnectAll() {
    for (GUI::ISystemObjectDestroy* window : m_windows)
        window->DestroySystemObject();
    for (GUI::IWidget* widget : m_widgets)
        widget->DestroySystemObject();
    const std::vector<Core::ICommand*> children = m_childCommands;
    for (Core::ICommand* command : children)
        command->Execute();
}

void CGUISkinData::Disconnect() {
    std::vector<const Core::IConstCapture*> sources;
    sources.swap(m_captureSources);
    for (const Core::IConstCapture* source : sources)
        ReleaseCaptureSource(source);
    if (m_parentOpenList) {
        m_parentOpenList->RemoveChildList(&m_openList);
        m_parentOpenList = nullptr;
    }
    m_openList.Clear();
    // The controls let go of the model objects while those still exist.
    RunDisconnectCommands();
    ClearModel();
    SetLoaded(false);
    DetachRootLayoutCells();
    m_rootTableRows.clear();
    DetachLightWidgets();
}

void CGUISkinData::DetachRootLayoutCells() {
    if (m_rootLayoutCells.empty())
        return;
    for (Layout::ILayoutCell* cell : m_rootLayoutCells)
        cell->SetLayoutEnabled(false, false);
    // One relayout of the host's cell for all the cells that leave it, not one per cell.
    Layout::ILayoutCell* parent = m_rootLayoutCells.front()->GetParentCell();
    const bool parentLayoutOn = parent != nullptr && parent->IsLayoutEnabled();
    if (parent)
        parent->SetLayoutEnabled(false, false);
    for (Layout::ILayoutCell* cell : m_rootLayoutCells)
        cell->DetachFromParent();
    if (parentLayoutOn)
        parent->SetLayoutEnabled(true, true);
}

void CGUISkinData::DetachLightWidgets() {
    for (GUI::ILightWidget* widget : m_lightWidgets) {
        if (GUI::IInputManager* host = widget->GetLightWidgetHost())
            host->ForgetWidget(widget);
        widget->SetParent(nullptr, false, nullptr);
    }
}

void CGUISkinData::RunDisconnectCommands() {
    std::vector<Core::ICommand*> commands;
    commands.swap(m_disconnectCommands);
    for (Core::ICommand* command : commands)
        command->Execute();
    DeleteAll(commands);
}

void CGUISkinData::Unload() {
    DisconnectAll();
    Disconnect();
    DeleteOwnedObjects();
    RemoveFontFiles();
    // Given back now, not when the window controllers go: a run still on the stack keeps them,
    // and the skin loaded next would be counted with them. The outermost skin gives back its
    // sub-skins' too, which it may keep the same way.
    m_windowBudget->ReleaseWindows(m_outermost ? nullptr : static_cast<const ISkinUI*>(this));
}

void CGUISkinData::ClearModel() {
    if (!IsSkinCodeRunning()) {
        m_model.Clear();
        return;
    }
    // Every object of the model is kept, not only the actions under way: whichever of them made
    // the call that reached the owner (a trigger, a link, a popup menu's action) returns into
    // itself. Unlinking cut what they refer to in the editor and the instance already.
    auto kept = std::make_unique<SKeptObjects>();
    m_model.ClearInto(kept->modelObjects, kept->engine);
    // The skin's owned objects deleted before these are would be reached by them (a collection
    // kept by the run ends its update in the layout cells its items stand in): they wait with
    // them, whenever the skin is deleted.
    if (m_kept)
        m_kept->skin = nullptr;
    kept->skin = this;
    m_kept = kept.get();
    // The unloaded skin's timers tick no more, and their provider may go before them.
    for (Core::IDestroy* object : kept->modelObjects) {
        auto* owned = dynamic_cast<CoreUtilities::TDestroyAdapter<CAppEngineTimer>*>(object);
        if (CAppEngineTimer* timer = owned ? owned->Get() : nullptr)
            timer->ReleaseProvider();
    }
    SKeptObjects::Keep(std::move(kept));
}

void CGUISkinData::DeleteOwnedObjects() {
    // One rule however the run started: while the run is under way, or while what it kept of the
    // model waits, the owned objects wait too, and go after the model's.
    if (IsSkinCodeRunning() || m_kept) {
        const auto append = [](auto& to, auto& from) {
            to.insert(to.end(), from.begin(), from.end());
            from.clear();
        };
        std::unique_ptr<SKeptObjects> added;
        SKeptObjects* kept = m_kept;
        if (!kept) {
            added = std::make_unique<SKeptObjects>();
            kept = added.get();
        }
        append(kept->rootLayoutCells, m_rootLayoutCells);
        append(kept->destroyables, m_destroyables);
        append(kept->windows, m_windows);
        append(kept->widgets, m_widgets);
        append(kept->lightWidgets, m_lightWidgets);
        if (added)
            SKeptObjects::Keep(std::move(added));
        return;
    }
    DeleteAll(m_rootLayoutCells);
    DeleteAll(m_destroyables);
    DeleteAll(m_windows);
    DeleteAll(m_widgets);
    DeleteAll(m_lightWidgets);
}

void CGUISkinData::RemoveFontFiles() {
    std::vector<std::string> files;
    files.swap(m_fontFiles);
    *m_fontFileTotal -= static_cast<int>(files.size());
    for (const std::string& file : files)
        ReleaseSkinFontFile(file.c_str());
}

} // namespace Tovik::AppEngine
