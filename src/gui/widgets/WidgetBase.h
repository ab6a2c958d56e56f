#pragma once

#include "gui/dnd/Win32DragDropHelper.h"
#include "gui/widgets/GUIWin32TimerProvider.h"
#include "gui/widgets/NativeWidgetEventsHandler.h"
#include "gui/widgets/WidgetDrawers.h"
#include "gui/widgets/WidgetRoot.h"
#include "gui/windows/ThreadInvokers.h"

namespace Tovik::Graphics {
class IDrawSurface;
}

namespace Tovik::GUI {

// Control notifications are reflected to the control that sent them as this base plus the
// message number.
inline constexpr Platform::Win::UINT kReflectedMessageBase = 0xBC00;

// The base of every widget over a live native window: it subclasses the window, turns its
// messages into state changes and framework events, runs GUI timers and thread-invoker jobs on the
// window's thread, tracks hover and leave, takes the focus automatically, reflects control
// notifications to the controls that sent them, follows DPI changes of child windows whose thread
// gets no notification of its own, defers window updates, and draws itself (with its opacity)
// into a device context or a draw surface.
//
// A widget is built without window, attached when its window is created (or when an existing
// window is wrapped) and returns to the unattached state on WM_NCDESTROY, keeping its stored
// values and timers, ready for a new window. The destructor gives the window its previous
// procedure back and destroys it. The window's property "_CWidgetBase::Ptr_" leads from the
// handle to the widget (GetWidgetBaseOfWindow).
//
// Window thread only; other threads reach the widget through GetThreadInvoker.
class CWidgetBase : public CWidgetRoot {
public:
    CWidgetBase();
    ~CWidgetBase() override;

    // Subclasses the window and takes its size and position. Called by a widget when its window
    // receives WM_CREATE, and by a widget adapter for an existing window.
    void Attach(Platform::Win::HWND window);
    // Gives the window its previous procedure back and forgets it; pending jobs of the thread
    // invoker are dropped unrun.
    void Detach();
    // Destroys the window; one that the window system destroys later (its parent is on its way
    // out) is unhooked first, so that its last messages never reach this widget.
    void DestroySystemObject() override;

    virtual CWidgetDrawer& GetDrawer() { return m_drawer; }
    virtual const CWidgetDrawer& GetDrawer() const { return m_drawer; }
    // Prints the window, its frame and background included, into the device context.
    virtual void PrintTo(Platform::Win::HDC hdc);
    // Draws the widget on a surface through the surface's device context; nothing without one.
    virtual void DrawTo(Graphics::IDrawSurface& surface);
    // Whether the widget applies its opacity itself when printed.
    virtual bool HandlesOwnOpacity() { return false; }
    // One message of the window: pre-processing, processing, then the framework events.
    virtual void HandleNativeEvent(INativeEvent& event);
    // The default: the window's own procedure.
    virtual void ProcessNativeEvent(INativeEvent& event);
    virtual IWidgetEventsTarget& GetEventsHandler() { return m_eventsHandler; }
    // State updates before processing; false when the message is fully handled. A provider set
    // in notifyFirst is notified before the message's own events.
    virtual bool PreProcessNativeEvent(INativeEvent& event, Core::CEventProvider*& notifyFirst);

    // IEnable, IConst2DSize, IObject
    void SetEnabled(bool enabled) override;
    Core::C2DSize GetSize() const override { return CWidgetRoot::GetSize(); }
    void SetVisible(bool visible) override;
    void SetOpacity(float opacity) override;

    // IWidgetBase
    bool HasMouseCapture() const override;
    // Redraws the rectangle, then the transparent sibling widgets above that it touches, up
    // through the host widgets.
    void Invalidate(const Core::C2DRectangle& rect) override;
    // The same, with every visible child widget under the rectangle redrawn too: for a widget
    // that moved or changed size, whose children show it through.
    void InvalidateWithChildren(const Core::C2DRectangle& rect);
    // While held, invalidations gather into the one area that holds them all, invalidated when
    // the last hold ends: a build inserting thousands of widgets walks the window's parents and
    // transparent siblings once instead of once for each.
    void HoldInvalidation() { ++m_invalidationHolds; }
    void ReleaseInvalidation();
    bool AddDragSource(IDragDropSource* source) override;
    bool RemoveDragSource(IDragDropSource* source) override;
    bool AddDropTarget(IDragDropTarget* target) override;
    bool RemoveDropTarget(IDragDropTarget* target) override;

    // ISystemObject
    Core::C2DSize GetClientSize() const override { return CWidgetRoot::GetClientSize(); }
    System::ITimerProvider& GetTimerProvider() override { return m_timers; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_invoker; }

    // IWidget. Redraw walks the framework's child widgets only (mode 0): a foreign child window
    // is never wrapped just to be redrawn.
    void Redraw(const Core::C2DRectangle& physicalRect, bool redrawChildren) override;
    bool IsTabStop() const override;
    void SetTabStop(bool tabStop) override;
    void SetDeferredUpdate(bool deferred) override { m_deferredUpdate = deferred; }
    Graphics::I2DDrawer& GetRecursiveDrawer() override { return m_recursiveDrawer; }

    // IWindowProc
    void CallDefaultWindowProc(INativeEvent& event) override;

    // The window procedure of every native widget.
    static Platform::Win::LRESULT WidgetWindowProc(Platform::Win::HWND window,
                                                   Platform::Win::UINT message,
                                                   Platform::Win::WPARAM wParam,
                                                   Platform::Win::LPARAM lParam);

protected:
    CWin32DragDropHelper& GetDragDropHelper() { return m_dragDrop; }
    // Depth of the DPI re-layout in progress (at most 2).
    int GetDpiNestingDepth() const { return m_dpiDepth; }
    // The DPI a child window on a legacy-aware thread was laid out for; 0 when not tracked.
    unsigned GetStoredDpi() const { return m_storedDpi; }

private:
    void Unhook();
    void InvalidateArea(const Core::C2DRectangle& logicalRect, bool redrawChildren);
    void Dispatch(INativeEvent& event);
    void RunDeferredUpdate();
    void TakeFocusOnMouseMove();
    void RelayoutForDpi();
    void CheckDpiAndParent(unsigned message);

    CWin32DragDropHelper m_dragDrop;
    Platform::Win::WNDPROC m_savedProc = nullptr;
    TGUIWin32TimerProvider<IWidget> m_timers;
    CWin32WindowThreadInvoker m_invoker;
    CWidgetDrawer m_drawer;
    CRecursiveWidgetDrawer m_recursiveDrawer;
    unsigned m_hoverTime = 0xFFFFFFFF; // the system's hover time
    bool m_updatePending = false;
    bool m_deferredUpdate = false;
    int m_invalidationHolds = 0;
    bool m_heldInvalidation = false;
    bool m_heldRedrawsChildren = false;
    Core::C2DRectangle m_heldArea;
    Core::TCommand<CWidgetBase> m_updateCommand;
    Platform::Win::HWND m_lastParent = nullptr;
    Platform::Win::HWND m_nativeParent = nullptr;
    CNativeWidgetEventsHandler m_eventsHandler;
    unsigned m_storedDpi = 0;
    int m_dpiDepth = 0;
};

// The framework widget whose window this is; null for a foreign or dead window.
CWidgetBase* GetWidgetBaseOfWindow(Platform::Win::HWND window);

} // namespace Tovik::GUI
