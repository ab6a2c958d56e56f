/*
 * Ties a widget to a native window and unties it again. Attach puts WidgetWindowProc in front of
 * the window's procedure and stores the widget on the window, so that a message finds its widget,
 * runs through HandleNativeEvent and returns the event's result. Unhook reverses this and is
 * shared by detaching, destroying and the destructor. SetEnabled and SetVisible keep their value
 * and notify without a window too, and touch the window only while there is a handle.
 */
#include "gui/widgets/WidgetBase.h"

#include "core/CallFrame.h"
#include "core/RunScope.h"

#include "gui/input/Win32Events.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

CWidgetBase* GetWidgetBaseOfWindow(Win::HWND window) {
    return static_cast<CWidgetBase*>(GetWidgetOfWindow(window));
}

CWidgetBase::CWidgetBase()
    : m_timers(*this)
    , m_drawer(*this)
    , m_recursiveDrawer(*this)
    , m_updateCommand(this, &CWidgetBase::RunDeferredUpdate)
    , m_eventsHandler(*this) {}

CWidgetBase::~CWidgetBase() {
    // One of its own messages may be what destroys it (a timer's command tearing its owner down).
    Core::TCallFrame<CWidgetBase>::MarkGone(*this);
    // Unhook clears m_handle, so the handle is kept first. Unhooking before the window is
    // destroyed keeps its last messages away from a half-destroyed object.
    Win::HWND window = m_handle;
    Unhook();
    DestroyWindowIfAny(window);
}

void CWidgetBase::Attach(Win::HWND window) {
    // A null result is not stored, so it cannot wipe a procedure saved earlier.
    if (Win::WNDPROC previous = SubclassWindowProc(window, &CWidgetBase::WidgetWindowProc))
        m_savedProc = previous;
    SetWidgetOfWindow(window, static_cast<CWidgetBase*>(this));
    m_handle = window;
    m_lastParent = GetParentHandle();
    m_nativeParent = Win::GetParent(window);
    m_invoker.SetHandle(window);
    m_size = GetWindowLogicalExtent(window);
    m_position = PositionRelativeToLogicalParent(GetWindowLogicalPosition(window));
    // A stored 0 switches off the DPI comparison in CheckDpiAndParent.
    m_storedDpi = IsChildWindow(window) && IsLegacyDpiAwareThread() ? GetWindowDpi(window) : 0;
}

void CWidgetBase::DestroySystemObject() {
    DestroyWindowIfAny(m_handle);
    // A destroyed window was unhooked by its WM_NCDESTROY; this one outlives the call.
    Unhook();
}

void CWidgetBase::Detach() {
    Unhook();
}

// Does nothing without a handle, so it can follow a WM_NCDESTROY or an earlier Detach. The
// procedure is restored first because that needs both m_handle and m_savedProc, which are cleared
// next.
void CWidgetBase::Unhook() {
    if (m_handle == nullptr)
        return;
    RestoreWindowProc(m_handle, m_savedProc);
    m_savedProc = nullptr;
    SetWidgetOfWindow(m_handle, nullptr);
    m_handle = nullptr;
    m_invoker.SetHandle(nullptr);
    m_invoker.CancelAll();
}

void CWidgetBase::PrintTo(Win::HDC hdc) {
    if (m_handle != nullptr && hdc != nullptr)
        Win::SendMessageW(m_handle, Win::WM_PRINT, reinterpret_cast<Win::WPARAM>(hdc),
                          Win::PRF_CHECKVISIBLE | Win::PRF_NONCLIENT | Win::PRF_CLIENT |
                              Win::PRF_ERASEBKGND);
}

void CWidgetBase::DrawTo(Graphics::IDrawSurface& surface) {
    Win::HDC hdc = BeginNativeDrawing(surface);
    if (hdc == nullptr)
        return;
    GetDrawer().Paint(hdc);
    EndNativeDrawing(surface, hdc);
}

void CWidgetBase::ProcessNativeEvent(INativeEvent& event) {
    CallDefaultWindowProc(event);
}

void CWidgetBase::CallDefaultWindowProc(INativeEvent& event) {
    CallPreviousWindowProc(m_handle, m_savedProc, event);
}

Win::LRESULT CWidgetBase::WidgetWindowProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam,
                                           Win::LPARAM lParam) {
    // Whatever the message runs may tear down what the widget belongs to (a skin's button whose
    // click reaches the host): that waits until the message has returned.
    const Core::CRunScope scope;
    CWidgetBase* widget = GetWidgetBaseOfWindow(window);
    // A window without a widget, or whose widget holds another handle, gets the system's default
    // handling.
    if (widget == nullptr || widget->GetHandle() != window)
        return Win::CallWindowProcW(&Win::DefWindowProcW, window, message, wParam, lParam);
    CWin32NativeEvent event(window, message, wParam, lParam);
    widget->HandleNativeEvent(event);
    return event.GetResult();
}

void CWidgetBase::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    // Stored before the window is touched: a WM_ENABLE coming back from it finds an equal value in
    // PreProcessNativeEvent and adds no second notification.
    m_enabled = enabled;
    if (m_handle != nullptr) {
        EnableWindowFlag(m_handle, enabled);
        InvalidateAll();
    }
    m_enabledChanged.Notify();
}

void CWidgetBase::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_visibleChanged.Notify();
    if (m_handle == nullptr)
        return;
    // Both directions invalidate while the window itself is shown: before it is hidden, or after
    // it has appeared.
    if (!visible)
        InvalidateAll();
    ShowWindowFlag(m_handle, visible);
    if (visible)
        InvalidateAll();
}

void CWidgetBase::SetOpacity(float opacity) {
    opacity = ClampOpacity(opacity);
    // Only a window that is no child gets layered alpha. The clamped value goes on to the base
    // class in either case.
    if (m_handle != nullptr && !IsChildWindow(m_handle))
        SetLayeredAlpha(m_handle, opacity);
    CWidgetRoot::SetOpacity(opacity);
}

bool CWidgetBase::HasMouseCapture() const {
    return m_handle != nullptr && Win::GetCapture() == m_handle;
}

bool CWidgetBase::AddDragSource(IDragDropSource* source) {
    return m_dragDrop.AddDragSource(source);
}

bool CWidgetBase::RemoveDragSource(IDragDropSource* source) {
    return m_dragDrop.RemoveDragSource(source);
}

bool CWidgetBase::AddDropTarget(IDragDropTarget* target) {
    return m_dragDrop.AddDropTarget(target);
}

bool CWidgetBase::RemoveDropTarget(IDragDropTarget* target) {
    return m_dragDrop.RemoveDropTarget(target);
}

bool CWidgetBase::IsTabStop() const {
    return m_handle != nullptr && HasTabStopStyle(m_handle);
}

void CWidgetBase::SetTabStop(bool tabStop) {
    if (m_handle != nullptr)
        SetWindowStyleBits(m_handle, Win::WS_TABSTOP, tabStop);
}

// Runs as the job queued by Redraw. The flag falls only after UpdateWindow, so a Redraw made
// during that painting queues no further job.
void CWidgetBase::RunDeferredUpdate() {
    if (m_handle != nullptr)
        Win::UpdateWindow(m_handle);
    m_updatePending = false;
}

} // namespace Tovik::GUI
