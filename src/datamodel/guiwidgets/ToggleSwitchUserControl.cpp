/*
 * Makes a parameter follow a held button or key, with every input ending in Press. Press compares
 * the wanted state with m_pressed and acts only on a change, so mouse and keys share one hold and
 * the capture is opened and closed once for it. Leaving the widget releases the hold but remembers
 * it for the next entry.
 */
#include "datamodel/guiwidgets/ToggleSwitchUserControl.h"

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/input/Events.h"

namespace Tovik::DataModel::GUIWidgets {

CToggleSwitchUserControl::CToggleSwitchUserControl(GUI::IMouseTarget* nextMouse,
                                                   GUI::IKeyboardTarget* nextKeyboard,
                                                   GUI::IWidgetBase& widget,
                                                   Controls::IParamControl& control,
                                                   CPushableWidgetState& state)
    : CPushUserControlBase(nextMouse, nextKeyboard, widget, state)
    , m_control(control) {}

void CToggleSwitchUserControl::Press(bool on) {
    // A repeated key-down, or Enter pressed while the mouse button already holds the switch, stops
    // here. Likewise the first release of either ends the hold, and the second does nothing.
    if (on == m_pressed)
        return;
    // Set before the calls below, so that a nested Press with the same value returns at once.
    m_pressed = on;
    if (on) {
        // The capture opens before the move to 1 and closes after the move back to 0, so both
        // changes belong to the same gesture.
        m_control.BeginCapture();
        m_state.SetPushed(true);
        m_control.SetPosition(1);
    } else {
        m_control.SetPosition(0);
        m_state.SetPushed(false);
        m_control.EndCapture();
    }
}

void CToggleSwitchUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftButtonDown(event);
    Press(true);
}

void CToggleSwitchUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftButtonUp(event);
    Press(false);
    // Forgets a press remembered on leaving, or the next entry would push the switch with no
    // button down.
    m_pressedWhenLeft = false;
}

void CToggleSwitchUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
    // Counts as a full press and release, so the switch ends up at 0; the base class gets the down
    // and up before the double click.
    OnLeftButtonDown(event);
    OnLeftButtonUp(event);
    CMouseTarget::OnLeftDoubleClick(event);
}

void CToggleSwitchUserControl::OnMouseLeave(const GUI::IEvent& event) {
    CMouseTarget::OnMouseLeave(event);
    // Must come before Press(false), which clears m_pressed.
    RememberPressOnLeave(m_pressed);
    Press(false);
}

void CToggleSwitchUserControl::OnMouseEnter(const GUI::IMouseEvent& event) {
    CMouseTarget::OnMouseEnter(event);
    // Back over the switch with the button still held.
    Press(m_pressedWhenLeft);
}

void CToggleSwitchUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
    if (AreKeysEnabled() && IsButtonKey(event.GetKey()))
        Press(true);
    CKeyboardTarget::OnKeyDown(event);
}

void CToggleSwitchUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
    if (AreKeysEnabled() && IsButtonKey(event.GetKey()))
        Press(false);
    CKeyboardTarget::OnKeyUp(event);
}

bool CToggleSwitchUserControl::WantsKey(const GUI::IKeyEvent& event) {
    // Claims the same keys, under the same condition, as the two key handlers act on.
    if (AreKeysEnabled() && IsButtonKey(event.GetKey()))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Tovik::DataModel::GUIWidgets
