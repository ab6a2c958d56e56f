#pragma once

#include "appengine/skin/model/SkinModel.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "core/Command.h"
#include "core/EventProvider.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::AppEngine {

// One loaded skin: its model and everything the UI loader built for it. It merges the gestures of
// the skin's controls into one (counted: the first begin opens it, the matching last end closes
// it, an end without a begin is ignored), tells whether the skin is alive (loaded, and the
// enclosing skin alive), and tears the skin down in a fixed order: native windows destroyed
// first (children's too), then the model cleared, layout cells detached, then everything deleted
// and the skin's font files removed from the process.
//
// A sub-skin's data is built with its parent's: it follows the parent's alive state, takes its
// thread invoker, joins its disconnect-all and shares its bounds (font files, windows, pixels). A
// parent that goes first (torn down during a script run, which keeps its children until the run
// returns) tells its children, which let go of it.
//
// Ownership: see ISkinUI; the parent outlives the child. Threads: the skin's GUI thread only;
// the counts and flags are plain values.
class CGUISkinData : public virtual ISkinUI {
public:
    CGUISkinData(System::ITimerProvider* timers, System::IThreadInvoker* invoker,
                 ISkinModel::PropertyCreatedCommand* propertyCreated, Core::IMessageLog* log,
                 ISkinUI* parent = nullptr);
    ~CGUISkinData() override;
    CGUISkinData(const CGUISkinData&) = delete;
    CGUISkinData& operator=(const CGUISkinData&) = delete;

    // The skin's GUI thread invoker, used while the skin is alive.
    virtual void SetThreadInvoker(System::IThreadInvoker* invoker);

    // ISkinUI
    void AddFontFile(const char* path) override;
    int GetFontFileCount() const override { return *m_fontFileTotal; }
    // A sub-skin's is its parent's.
    std::shared_ptr<int> GetFontFileTotal() override { return m_fontFileTotal; }
    void AddWindow(GUI::ISystemObjectDestroy* window) override;
    void AddWidget(GUI::IWidget* widget) override;
    void AddLightWidget(GUI::ILightWidget* widget) override;
    void AddRootLayoutCell(Layout::ILayoutCell* cell) override;
    void AddRootTableRow(Layout::ITableLayoutRow* row) override;
    void AddDestroyable(Core::IDestroy* object) override;
    void AddDisconnectCommand(Core::ICommand* command) override;
    void AddCaptureSource(const Core::IConstCapture* source) override;
    void RemoveCaptureSource(const Core::IConstCapture* source) override;
    void AddCaptureBeginSource(const Core::IConstCapture* source) override;
    void AddCaptureEndSource(const Core::IConstCapture* source) override;
    ISkinWidgetOpenList& GetWidgetOpenList() override { return m_openList; }
    void SetParentOpenList(ISkinWidgetOpenList* list) override;
    void AddChildCommand(Core::ICommand* command) override;
    void RemoveChildCommand(Core::ICommand* command) override;
    int GetRefreshPriority() const override { return m_refreshPriority; }
    void SetRefreshPriority(int priority) override { m_refreshPriority = priority; }
    double GetZoom() const override { return m_zoom; }
    double GetScreenScaleFactor() const override { return m_screenScaleFactor; }
    const ISkinModel& GetModel() const override { return m_model; }
    ISkinModel& GetModel() override { return m_model; }
    System::IThreadInvoker* GetThreadInvoker() override;
    bool IsAlive() const override;
    Core::IEventProvider& GetAliveChangedEvent() override { return m_aliveChanged; }
    // A sub-skin's is its parent's.
    std::shared_ptr<long long> GetCachedPixelsTotal() override { return m_cachedPixelsTotal; }
    std::shared_ptr<CSkinWindowBudget> GetWindowBudget() override { return m_windowBudget; }
    SharedScriptBudgetSlot GetScriptBudget() override { return m_scriptBudget; }
    Core::IEventProvider& GetGoingEvent() override { return m_going; }
    void ReportRunWarning(const char* text) override;
    // How the widget that loads this skin tells the user of a run-time refusal; a skin without
    // one hands it to its parent.
    void SetRunReport(std::function<void(const char*)> report) { m_runReport = std::move(report); }
    // A sub-skin's is its parent's.
    std::shared_ptr<CPageReportBook> GetPageReportBook() override { return m_pageReports; }
    bool ShowsLoadWarnings() const override;
    // The skin's own setting; a skin without one follows its parent (the outermost: shown).
    void SetShowsLoadWarnings(std::optional<bool> shown) { m_showsLoadWarnings = shown; }

    // ICapture, IConstCapture
    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_captureCount > 0; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }

    // IDisconnect: lets go of the sources, the parent's open list and the model, marks the skin
    // not loaded, detaches the root cells and light widgets and runs the disconnect commands.
    void Disconnect() override;

    // Destroys the native windows of the skin's windows and widgets, then of every child skin's.
    void DisconnectAll();
    // Lets go of the parent for good (the skin is never alive again): a child skin whose parent
    // may be destroyed before it.
    void DetachFromParent();
    // Disconnects everything, then deletes what the skin owns and removes its font files.
    void Unload();
    // Marks the skin loaded or not; the alive-changed event fires when IsAlive changes.
    void SetLoaded(bool loaded);
    bool IsLoaded() const { return m_loaded; }

    // Written by the skin widget (and copied from the parent by a sub-skin) before a build.
    void SetZoom(double zoom) { m_zoom = zoom; }
    void SetScreenScaleFactor(double factor) { m_screenScaleFactor = factor; }
    CSkinModel& GetSkinModel() { return m_model; }
    CWidgetOpenList& GetOpenList() { return m_openList; }
    const std::vector<GUI::ILightWidget*>& GetLightWidgets() const { return m_lightWidgets; }
    // The native widgets handed over with AddWidget.
    const std::vector<GUI::IWidget*>& GetWidgets() const { return m_widgets; }
    Core::ICommand& GetDisconnectAllCommand() { return m_disconnectAllCommand; }

private:
    void OnParentAliveChanged();
    void OnSourceBegin() { BeginCapture(); }
    void OnSourceEnd() { EndCapture(); }
    // Stops listening to a source; a gesture it still has open ends here.
    void ReleaseCaptureSource(const Core::IConstCapture* source);
    void DetachRootLayoutCells();
    void DetachLightWidgets();
    void RunDisconnectCommands();
    // Clears the model and deletes the skin's objects; while a script run or a run scope (see
    // Core::CRunScope: a window's message, a trigger, a menu, a drop, a link) is under way on
    // this thread, the whole model and the owned objects (cells, widgets, windows, popup menus)
    // are kept, their links to the editor and the instance cut at once, and deleted once the
    // outermost run has ended, however the skin is deleted afterwards.
    void ClearModel();
    void DeleteOwnedObjects();
    void RemoveFontFiles();

    struct SKeptObjects;
    CSkinModel m_model;
    int m_refreshPriority = 0;
    double m_zoom = 1.0;
    double m_screenScaleFactor = 1.0;
    Core::TCommand<CGUISkinData> m_parentAliveCommand;
    Core::TCommand<CGUISkinData> m_parentGoingCommand;
    std::vector<GUI::ISystemObjectDestroy*> m_windows;
    std::vector<GUI::IWidget*> m_widgets;
    std::vector<GUI::ILightWidget*> m_lightWidgets;
    std::vector<Layout::ILayoutCell*> m_rootLayoutCells;
    std::vector<Layout::ITableLayoutRow*> m_rootTableRows;
    std::vector<Core::IDestroy*> m_destroyables;
    std::vector<std::string> m_fontFiles;
    std::vector<const Core::IConstCapture*> m_captureSources;
    std::vector<Core::ICommand*> m_childCommands;
    std::vector<Core::ICommand*> m_disconnectCommands;
    System::IThreadInvoker* m_threadInvoker = nullptr;
    CWidgetOpenList m_openList;
    ISkinWidgetOpenList* m_parentOpenList = nullptr;
    int m_captureCount = 0;
    mutable Core::CEventProvider m_beginCapture;
    mutable Core::CEventProvider m_endCapture;
    Core::TCommand<CGUISkinData> m_beginCommand;
    Core::TCommand<CGUISkinData> m_endCommand;
    Core::TCommand<CGUISkinData> m_disconnectAllCommand;
    std::shared_ptr<long long> m_cachedPixelsTotal;
    std::shared_ptr<CSkinWindowBudget> m_windowBudget;
    std::shared_ptr<CPageReportBook> m_pageReports;
    std::optional<bool> m_showsLoadWarnings;
    // Made with no parent: the budget is this skin's own (the parent goes before a sub-skin's
    // last unload).
    bool m_outermost;
    std::shared_ptr<int> m_fontFileTotal;
    SharedScriptBudgetSlot m_scriptBudget;
    ISkinUI* m_parent;
    std::function<void(const char*)> m_runReport;
    // What a script run kept of the model, while it waits to be deleted.
    SKeptObjects* m_kept = nullptr;
    bool m_loaded = false;
    Core::CEventProvider m_aliveChanged;
    Core::CEventProvider m_going;
};

} // namespace Tovik::AppEngine
