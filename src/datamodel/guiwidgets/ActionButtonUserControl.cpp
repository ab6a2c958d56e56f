/*
 * Turns mouse buttons and Enter into runs of one of two actions. The handlers lead to Press,
 * directly or through ButtonDown and ButtonUp; it opens the gesture, runs the action and closes
 * the gesture, while leaving the widget closes it without running anything. The pushed flag in
 * m_state is the shared record of an open gesture, so it must change together with BeginBoth and
 * EndBoth. The event handlers do their own work first and then pass the event to the base class.
 */
#include "datamodel/guiwidgets/ActionButtonUserControl.h"

#include "datamodel/controls/ActionControl.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "datamodel/info/Action.h"
#include "gui/WidgetInterfaces.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

// A control may have no action; running it then does nothing.
void Execute(const Controls::CActionControl& control) {
    if (Objects::IConstAction* action = control.GetAction())
        action->Execute();
}

} // namespace

CActionButtonUserControl::CActionButtonUserControl(GUI::IMouseTarget* nextMouse,
                                                   GUI::IKeyboardTarget* nextKeyboard,
                                                   GUI::IWidgetBase& widget,
                                                   Controls::CActionControl& action,
                                                   Controls::CActionControl& rightClickAction,
                                                   CPushableWidgetState& state)
    : CPushUserControlBase(nextMouse, nextKeyboard, widget, state)
    , m_action(action)
    , m_rightClickAction(rightClickAction) {}

// Null for any other number, which Press and ButtonDown take as a request to ignore.
Controls::CActionControl* CActionButtonUserControl::ControlOf(int which) const {
    if (which == kMainAction)
        return &m_action;
    if (which == kRightClickAction)
        return &m_rightClickAction;
    return nullptr;
}

bool CActionButtonUserControl::HasEnabledAction() const {
    return m_action.IsEnabled() || m_rightClickAction.IsEnabled();
}

// A press captures both controls whichever button caused it, so EndBoth needs no memory of which
// action began the gesture.
void CActionButtonUserControl::BeginBoth() {
    m_action.BeginCapture();
    m_rightClickAction.BeginCapture();
}

void CActionButtonUserControl::EndBoth() {
    m_action.EndCapture();
    m_rightClickAction.EndCapture();
}

void CActionButtonUserControl::Press(bool down, bool execute, int which) {
    Controls::CActionControl* control = ControlOf(which);
    // Refusing a press when already down, or a release when already up, keeps BeginBoth and
    // EndBoth paired. With both mouse buttons held, the second press stops here and the first
    // release ends the gesture.
    if (control == nullptr || down == m_state.GetPushed())
        return;
    if (down) {
        BeginBoth();
        m_state.SetPushed(true);
        if (execute && m_executeOnMouseDown)
            Execute(*control);
        return;
    }
    // The look and the gestures stay pushed while the action runs.
    if (execute && !m_executeOnMouseDown)
        Execute(*control);
    m_state.SetPushed(false);
    EndBoth();
}

void CActionButtonUserControl::ButtonDown(int which) {
    // A button of the other action alone: its widget is enabled for that one.
    if (const Controls::CActionControl* control = ControlOf(which);
        !control || !control->GetAction())
        return;
    Press(true, true, which);
}

void CActionButtonUserControl::ButtonUp(int which) {
    // Released away from the widget: the gesture ends and nothing runs.
    Press(false, m_widget.IsMouseOver(), which);
    // The press is over, so a later return of the mouse must not push the button again.
    m_pressedWhenLeft = false;
}

void CActionButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    ButtonDown(kMainAction);
    CMouseTarget::OnLeftButtonDown(event);
}

void CActionButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
    ButtonUp(kMainAction);
    CMouseTarget::OnLeftButtonUp(event);
}

void CActionButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
    // Each click of a double click runs the action once.
    OnLeftButtonDown(event);
    OnLeftButtonUp(event);
    CMouseTarget::OnLeftDoubleClick(event);
}

void CActionButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
    ButtonDown(kRightClickAction);
    CMouseTarget::OnRightButtonDown(event);
}

void CActionButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
    ButtonUp(kRightClickAction);
    CMouseTarget::OnRightButtonUp(event);
}

void CActionButtonUserControl::OnRightDoubleClick(const GUI::IMouseEvent& event) {
    OnRightButtonDown(event);
    OnRightButtonUp(event);
    CMouseTarget::OnRightDoubleClick(event);
}

void CActionButtonUserControl::OnMouseLeave(const GUI::IEvent& event) {
    // Must come before the flag is cleared below, or OnMouseEnter would find no press to resume.
    RememberPressOnLeave(m_state.GetPushed());
    if (m_state.GetPushed()) {
        m_state.SetPushed(false);
        EndBoth();
    }
    CMouseTarget::OnMouseLeave(event);
}

// The resumed press passes execute as false, so an action set to run on the press does not run a
// second time on re-entry.
void CActionButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event) {
    // Back over the widget with a button still held: pushed again, in new gestures; the release
    // then runs the action of the button released.
    Press(m_pressedWhenLeft, false, kMainAction);
    CMouseTarget::OnMouseEnter(event);
}

void CActionButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
    // Repeats of a held Enter reach Press as down while already pushed and are dropped there.
    if (AreKeysEnabled() && event.GetKey() == GUI::Keys::kEnter)
        ButtonDown(kMainAction);
    CKeyboardTarget::OnKeyDown(event);
}

void CActionButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
    // Unlike a mouse release, a key release runs the action wherever the pointer is: execute is
    // simply true.
    if (AreKeysEnabled() && event.GetKey() == GUI::Keys::kEnter && m_state.GetPushed())
        Press(false, true, kMainAction);
    CKeyboardTarget::OnKeyUp(event);
}

bool CActionButtonUserControl::WantsKey(const GUI::IKeyEvent& event) {
    if (AreKeysEnabled() && event.GetKey() == GUI::Keys::kEnter)
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Tovik::DataModel::GUIWidgets
