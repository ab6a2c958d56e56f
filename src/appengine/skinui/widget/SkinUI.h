#pragma once

#include "appengine/skin/model/SharedScriptBudget.h"
#include "core/Disconnect.h"
#include "datamodel/capture/Capture.h"

#include <memory>

namespace Tovik::Core {
class ICommand;
class IDestroy;
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::GUI {
class ILightWidget;
class ISystemObjectDestroy;
class IWidget;
} // namespace Tovik::GUI

namespace Tovik::Layout {
class ILayoutCell;
class ITableLayoutRow;
} // namespace Tovik::Layout

namespace Tovik::AppEngine {

class CPageReportBook;
class CSkinWindowBudget;
class ISkinModel;
class ISkinWidgetOpenList;

// The host of one loaded skin, through which the UI loader hands over everything it builds and
// asks for the skin's zoom, thread invoker, model and open list. As a capture it is the merged
// edit gesture of all the skin's controls; as a disconnect it lets go of the whole skin.
//
// Ownership: windows, widgets, light widgets, root layout cells, destroyables and disconnect
// commands handed over are owned; capture sources and child commands are borrowed and must be
// removed before they go. Threads: the skin's GUI thread only.
class ISkinUI : public virtual Core::ICapture, public virtual Core::IDisconnect {
public:
    // A font file registered with the system for this process, removed when the skin unloads.
    virtual void AddFontFile(const char* path) = 0;
    // The font files added so far by the skin, its sub-skins and its collection items together.
    virtual int GetFontFileCount() const = 0;
    // That count, shared by count with the sub-skins and collection items.
    virtual std::shared_ptr<int> GetFontFileTotal() = 0;
    virtual void AddWindow(GUI::ISystemObjectDestroy* window) = 0;
    // A native widget created without a light-widget host.
    virtual void AddWidget(GUI::IWidget* widget) = 0;
    // A top-level light widget of the skin.
    virtual void AddLightWidget(GUI::ILightWidget* widget) = 0;
    // A cell placed directly in the host's layout.
    virtual void AddRootLayoutCell(Layout::ILayoutCell* cell) = 0;
    // A row the build added straight into a table of an outer build (borrowed: the table owns
    // it).
    virtual void AddRootTableRow(Layout::ITableLayoutRow* row) = 0;
    virtual void AddDestroyable(Core::IDestroy* object) = 0;
    // Run once when the skin disconnects, then deleted.
    virtual void AddDisconnectCommand(Core::ICommand* command) = 0;
    // A control whose gestures count as the skin's (begin and end).
    virtual void AddCaptureSource(const Core::IConstCapture* source) = 0;
    // Stops following the control; a gesture it has open ends with it.
    virtual void RemoveCaptureSource(const Core::IConstCapture* source) = 0;
    // The two halves of AddCaptureSource, for controls wired before and after they publish state.
    virtual void AddCaptureBeginSource(const Core::IConstCapture* source) = 0;
    virtual void AddCaptureEndSource(const Core::IConstCapture* source) = 0;
    virtual ISkinWidgetOpenList& GetWidgetOpenList() = 0;
    // Links the skin's open list into an enclosing one (null: checks its own list once).
    virtual void SetParentOpenList(ISkinWidgetOpenList* list) = 0;
    // A child skin's disconnect-all command, run with this skin's.
    virtual void AddChildCommand(Core::ICommand* command) = 0;
    virtual void RemoveChildCommand(Core::ICommand* command) = 0;
    // 0: timers on the window's GUI timer; 1 ("normal") and 2 ("high"): on a timer thread.
    virtual int GetRefreshPriority() const = 0;
    virtual void SetRefreshPriority(int priority) = 0;
    // The zoom factor at which the skin is built.
    virtual double GetZoom() const = 0;
    // The display scale of the host window (dots per inch / 96).
    virtual double GetScreenScaleFactor() const = 0;
    virtual const ISkinModel& GetModel() const = 0;
    virtual ISkinModel& GetModel() = 0;
    // The skin's GUI thread invoker while the skin is alive, else the model's.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    // Loaded, and every enclosing skin alive.
    virtual bool IsAlive() const = 0;
    virtual Core::IEventProvider& GetAliveChangedEvent() = 0;
    // The device pixels that the buffers of every tree of widgets the skin shows keep together
    // (its windows' and sub-skins' included): shared with the roots of those trees.
    virtual std::shared_ptr<long long> GetCachedPixelsTotal() = 0;
    // The count and the shown pixels of the skin's windows (its sub-skins' included).
    virtual std::shared_ptr<CSkinWindowBudget> GetWindowBudget() = 0;
    // The heap budget and thread count of the skin's scripts (its sub-skins' and collection
    // items' included), which the models of all of them hand to their script engines.
    virtual SharedScriptBudgetSlot GetScriptBudget() = 0;
    // Fires as the skin goes, once it has torn down: a child skin that a script run kept (an
    // item of a collection, a sub-skin) is deleted after it, and lets go of it here.
    virtual Core::IEventProvider& GetGoingEvent() = 0;
    // Tells the user of what the skin refused while it runs (a window refused for its pixels),
    // as its load's warnings are told: a sub-skin or a collection item tells it through the skin
    // it stands in. Nothing without a widget that reports.
    virtual void ReportRunWarning(const char* text) = 0;
    // What the pages of the outermost skin told in its current load: shared with the sub-skins
    // and collection items.
    virtual std::shared_ptr<CPageReportBook> GetPageReportBook() = 0;
    // Whether warnings of a load are shown to the user: the skin's own setting when it has one
    // (the outermost skin's widget, a page whose element says), else the enclosing skin's.
    virtual bool ShowsLoadWarnings() const = 0;

    ~ISkinUI() override = default;
};

} // namespace Tovik::AppEngine
