/*
 * Delivers input that the tree's host has already routed to one light widget. Each mouse or
 * keyboard handler passes the event to the widget's target chain and notifies m_input, and most
 * then raise a more specific event such as m_mouseMove or m_keyPressed. Focus is not stored here:
 * SetFocus asks the input manager, which calls back into the keyboard target, and that callback
 * recomputes the visible state. The order of chain, m_input and specific event differs between
 * handlers, and listeners can observe it.
 */
#include "gui/lightwidgets/InputManager.h"
#include "gui/lightwidgets/LightWidget.h"
#include "gui/windows/WindowPlacement.h"

// The receiving end of the input a host routes into its light-widget tree: focus, hover and the
// widget state, and the two targets that feed the chains and the widget's events.
namespace Tovik::GUI {

// --- focus, hover, state ---

void CLightWidget::UpdateState() {
    // The first match wins: disabled hides everything else, and mouse over hides focus. A focused
    // widget under the cursor therefore reads kStateMouseOver and goes back to kStateFocused when
    // the mouse leaves.
    EWidgetState state = kStateNormal;
    if (!IsEnabled())
        state = kStateDisabled;
    else if (IsMouseOver())
        state = kStateMouseOver;
    else if (HasFocus())
        state = kStateFocused;
    m_state.SetValue(state);
}

// A request only: it does nothing for a widget that does not accept the focus or has no host. The
// state and the focus events follow from the manager's call to the keyboard target.
void CLightWidget::SetFocus(bool focus) {
    if (!AcceptsFocus())
        return;
    IInputManager* host = GetLightWidgetHost();
    if (host == nullptr)
        return;
    // Giving up the focus counts only for the current holder, so SetFocus(false) on another widget
    // cannot clear the focus of the one that has it.
    if (focus)
        host->SetFocusedWidget(this);
    else if (host->GetFocusedWidget() == this)
        host->SetFocusedWidget(nullptr);
}

bool CLightWidget::HasFocus() const {
    IInputManager* host = GetLightWidgetHost();
    return host != nullptr && host->GetFocusedWidget() == this;
}

bool CLightWidget::HasMouseCapture() const {
    IInputManager* host = GetLightWidgetHost();
    return host != nullptr && host->HasMouseCapture(const_cast<CLightWidget*>(this));
}

void CLightWidget::SetAutoFocus(bool autoFocus) {
    if (autoFocus == m_lightMouseTarget.IsAutoFocus())
        return;
    m_lightMouseTarget.SetAutoFocus(autoFocus);
    // With the mouse already over the widget, the enter that would have given it the focus has
    // passed, so it is requested here.
    if (autoFocus && IsMouseOver())
        SetFocus(true);
}

// --- mouse ---

void CLightWidget::CLightMouseTarget::SetMouseOver(bool over) {
    m_mouseOver = over;
    m_widget->UpdateState();
}

// Unlike the other button handlers, this one notifies m_input before the chain. The focus is
// requested before the chain runs, so the chain's press handler already finds it moved if the
// widget accepts it.
void CLightWidget::CLightMouseTarget::OnButtonDown(const IMouseEvent& event, bool left) {
    SetMouseOver(true);
    m_widget->m_input.Notify(event);
    m_widget->SetFocus(true);
    if (left)
        m_widget->GetMouseTargetChain().OnLeftButtonDown(event);
    else
        m_widget->GetMouseTargetChain().OnRightButtonDown(event);
    m_widget->m_mouseButton.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnButtonUp(const IMouseEvent& event, bool left) {
    if (left)
        m_widget->GetMouseTargetChain().OnLeftButtonUp(event);
    else
        m_widget->GetMouseTargetChain().OnRightButtonUp(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseButton.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnLeftButtonDown(const IMouseEvent& event) {
    OnButtonDown(event, true);
}

void CLightWidget::CLightMouseTarget::OnRightButtonDown(const IMouseEvent& event) {
    OnButtonDown(event, false);
}

void CLightWidget::CLightMouseTarget::OnLeftButtonUp(const IMouseEvent& event) {
    OnButtonUp(event, true);
}

void CLightWidget::CLightMouseTarget::OnRightButtonUp(const IMouseEvent& event) {
    OnButtonUp(event, false);
}

// The host calls this right after OnLeftButtonUp with the same event, provided the widget still
// holds the capture. One left press and release thus notifies m_mouseButton three times: down, up
// and click.
void CLightWidget::CLightMouseTarget::OnLeftClick(const IMouseEvent& event) {
    m_widget->GetMouseTargetChain().OnLeftClick(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseButton.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnLeftDoubleClick(const IMouseEvent& event) {
    m_widget->GetMouseTargetChain().OnLeftDoubleClick(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseButton.Notify(event);
    m_widget->m_mouseDoubleClick.Notify(event);
}

// m_mouseButton is not notified here, so a right press and release reaches its listeners twice,
// not three times.
void CLightWidget::CLightMouseTarget::OnRightClick(const IMouseEvent& event) {
    m_widget->GetMouseTargetChain().OnRightClick(event);
    m_widget->m_input.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnRightDoubleClick(const IMouseEvent& event) {
    m_widget->GetMouseTargetChain().OnRightDoubleClick(event);
    m_widget->m_input.Notify(event);
}

// The chain comes last, after the state, the events and any automatic focus, so its enter handler
// sees their results.
void CLightWidget::CLightMouseTarget::OnMouseEnter(const IMouseEvent& event) {
    SetMouseOver(true);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseOverChanged.Notify();
    if (m_autoFocus) {
        // Only the active window's widgets take the focus by hovering, and not while the host
        // holds the mouse (a drag in progress).
        IWidget* hostWidget = m_widget->GetHostWidget();
        if (hostWidget != nullptr && !hostWidget->HasMouseCapture() &&
            IsInActiveWindow(*hostWidget))
            m_widget->SetFocus(true);
    }
    m_widget->GetMouseTargetChain().OnMouseEnter(event);
}

void CLightWidget::CLightMouseTarget::OnMouseMove(const IMouseEvent& event) {
    m_widget->GetMouseTargetChain().OnMouseMove(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseMove.Notify(event.GetPosition());
}

void CLightWidget::CLightMouseTarget::OnMouseHover(const IMouseEvent& event) {
    SetMouseOver(true);
    m_widget->GetMouseTargetChain().OnMouseHover(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseHover.Notify(event.GetPosition());
}

// Takes a plain IEvent because a leave may come without a mouse position: the host passes a dummy
// event when it has no native one.
void CLightWidget::CLightMouseTarget::OnMouseLeave(const IEvent& event) {
    SetMouseOver(false);
    m_widget->GetMouseTargetChain().OnMouseLeave(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseOverChanged.Notify();
}

// Only the chain decides the result; m_input listeners hear of the drag but cannot mark it
// handled.
bool CLightWidget::CLightMouseTarget::OnMouseDrag(const IMouseEvent& event) {
    const bool handled = m_widget->GetMouseTargetChain().OnMouseDrag(event);
    m_widget->m_input.Notify(event);
    return handled;
}

// The host sends the wheel to the focused widget, not the one under the cursor, and does not
// translate the event to widget coordinates.
void CLightWidget::CLightMouseTarget::OnMouseWheel(const IMouseWheelEvent& event) {
    m_widget->GetMouseTargetChain().OnMouseWheel(event);
    m_widget->m_input.Notify(event);
    m_widget->m_mouseWheel.Notify(event);
}

// --- keyboard ---

void CLightWidget::CLightKeyboardTarget::OnKeyDown(const IKeyEvent& event) {
    m_widget->GetKeyboardTargetChain().OnKeyDown(event);
    m_widget->m_input.Notify(event);
    m_widget->m_keyPressed.Notify(event);
}

void CLightWidget::CLightKeyboardTarget::OnKeyUp(const IKeyEvent& event) {
    m_widget->GetKeyboardTargetChain().OnKeyUp(event);
    m_widget->m_input.Notify(event);
    m_widget->m_keyReleased.Notify(event);
}

void CLightWidget::CLightKeyboardTarget::OnHotKey(const IHotKeyEvent& event) {
    m_widget->GetKeyboardTargetChain().OnHotKey(event);
    m_widget->m_input.Notify(event);
}

// A key is wanted if the chain or either key event accepts it. m_input hears the query whatever
// the answer, so a listener may get the same key here and again in OnKeyDown.
bool CLightWidget::CLightKeyboardTarget::WantsKey(const IKeyEvent& event) {
    const bool wanted = m_widget->GetKeyboardTargetChain().WantsKey(event) ||
                        m_widget->m_keyPressed.Accepts(event) ||
                        m_widget->m_keyReleased.Accepts(event);
    m_widget->m_input.Notify(event);
    return wanted;
}

// The manager changes its focused widget before calling, so UpdateState already reads the new
// focus and handlers see the matching state. A gain may repeat: SetFocus(true) on the focused
// widget, as on a second press, notifies m_focusChanged again if the host widget has the native
// focus.
void CLightWidget::CLightKeyboardTarget::OnFocusChanged(const IEvent& event, bool gained) {
    m_widget->UpdateState();
    if (gained)
        m_widget->GetKeyboardTargetChain().OnFocusGained(event);
    else
        m_widget->GetKeyboardTargetChain().OnFocusLost(event);
    m_widget->m_input.Notify(event);
    m_widget->m_focusChanged.Notify();
}

void CLightWidget::CLightKeyboardTarget::OnFocusGained(const IEvent& event) {
    OnFocusChanged(event, true);
}

void CLightWidget::CLightKeyboardTarget::OnFocusLost(const IEvent& event) {
    OnFocusChanged(event, false);
}

// The provider comes from the same m_keyPressed that WantsKey asks whether it accepts a key.
Core::TIArgEventProvider<const IKeyEvent&>*
CLightWidget::GetKeyPressedEvent(const IKeyEventFilter* filter) {
    return m_keyPressed.GetKeyEvent(filter);
}

Core::TIArgEventProvider<const IKeyEvent&>*
CLightWidget::GetKeyReleasedEvent(const IKeyEventFilter* filter) {
    return m_keyReleased.GetKeyEvent(filter);
}

} // namespace Tovik::GUI
