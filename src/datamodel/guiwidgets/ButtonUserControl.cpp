/*
 * Steps or resets one parameter from mouse and key input. A left press or a button key opens a
 * gesture through Press, and the release calls Step inside that gesture before closing it. The
 * pushed flag in m_state marks this gesture as open and keeps its begin and end paired. Resets
 * bypass the flag and bracket themselves with their own capture. The event handlers finish by
 * handing the event to the base class.
 */
#include "datamodel/guiwidgets/ButtonUserControl.h"

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/WidgetInterfaces.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"

#include <cstdint>

namespace Tovik::DataModel::GUIWidgets {

namespace {
constexpr int kShiftModifier = 1;
} // namespace

CButtonUserControl::CButtonUserControl(GUI::IMouseTarget* nextMouse,
                                       GUI::IKeyboardTarget* nextKeyboard, GUI::IWidgetBase& widget,
                                       Controls::IParamControl& control,
                                       CPushableWidgetState& state)
    : CPushUserControlBase(nextMouse, nextKeyboard, widget, state)
    , m_control(control) {}

void CButtonUserControl::Reset() {
    m_control.BeginCapture();
    m_control.ResetToDefault();
    m_control.EndCapture();
}

void CButtonUserControl::Step() {
    const float count =
        static_cast<float>(Controls::TruncateToClampedCount(m_control.GetVisiblePositionsCount()));
    // A continuous parameter or a single position has no next position.
    if (!(count > 1))
        return;
    // Positions lie at index / last, and adding 0.5 rounds to the nearest index. With 5 positions
    // last is 4: at 0.5 the sum 2.5 is cut to index 2, and the next position is 3 / 4 = 0.75.
    const float last = count - 1;
    // In 64 bits: at the top of a count near the int range the index does not fit an int.
    const auto index = static_cast<std::int64_t>(m_control.GetPosition() * last + 0.5);
    // At position 1 the index equals last, so looping goes back to 0; without looping, 1 is set
    // again.
    if (index < last)
        m_control.SetPosition(static_cast<float>(index + 1) / last);
    else
        m_control.SetPosition(m_loop ? 0 : 1);
}

void CButtonUserControl::Press(bool down, bool click) {
    // Key repeats and releases without a press stop here, so the gesture is neither opened twice
    // nor closed unopened.
    if (down == m_state.GetPushed())
        return;
    if (down) {
        m_control.BeginCapture();
        m_state.SetPushed(true);
        return;
    }
    // The step comes before EndCapture so that the change belongs to the gesture.
    if (click)
        Step();
    m_state.SetPushed(false);
    m_control.EndCapture();
}

void CButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifier));
    // A reset click does not push the button, so the release that follows finds nothing to end and
    // does not step.
    if (event.IsModifierKeyDown(m_resetModifierKey))
        Reset();
    else
        Press(true, false);
    CMouseTarget::OnLeftButtonDown(event);
}

void CButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifier));
    // Released away from the widget: the gesture ends without a step.
    Press(false, m_widget.IsMouseOver());
    m_pressedWhenLeft = false;
    CMouseTarget::OnLeftButtonUp(event);
}

void CButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
    // Each click of a double click steps once.
    OnLeftButtonDown(event);
    OnLeftButtonUp(event);
    CMouseTarget::OnLeftDoubleClick(event);
}

void CButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
    // Stays open until OnRightButtonUp, unlike Reset, which closes its gesture at once; the pushed
    // flag is left alone.
    m_control.BeginCapture();
    m_control.ResetToDefault();
    CMouseTarget::OnRightButtonDown(event);
}

void CButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
    m_control.EndCapture();
    CMouseTarget::OnRightButtonUp(event);
}

void CButtonUserControl::OnMouseLeave(const GUI::IEvent& event) {
    // Read before the flag is cleared, so that OnMouseEnter can resume the press.
    RememberPressOnLeave(m_state.GetPushed());
    if (m_state.GetPushed()) {
        m_state.SetPushed(false);
        m_control.EndCapture();
    }
    CMouseTarget::OnMouseLeave(event);
}

void CButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event) {
    // Back over the widget with the button still held: pushed again, in a new gesture.
    Press(m_pressedWhenLeft, false);
    CMouseTarget::OnMouseEnter(event);
}

void CButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
    if (AreKeysEnabled()) {
        const int key = event.GetKey();
        if (key == GUI::Keys::kCharacter && (event.GetChar() == 'D' || event.GetChar() == 'd'))
            Reset();
        else if (IsButtonKey(key))
            Press(true, true);
    }
    CKeyboardTarget::OnKeyDown(event);
}

void CButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
    // The click argument is true wherever the pointer is, so releasing the key steps even with the
    // mouse elsewhere.
    if (AreKeysEnabled() && IsButtonKey(event.GetKey()))
        Press(false, true);
    CKeyboardTarget::OnKeyUp(event);
}

bool CButtonUserControl::WantsKey(const GUI::IKeyEvent& event) {
    if (AreKeysEnabled()) {
        const int key = event.GetKey();
        if (IsButtonKey(key) || (key == GUI::Keys::kCharacter && event.GetChar() == 'd'))
            return true;
    }
    return CKeyboardTarget::WantsKey(event);
}

} // namespace Tovik::DataModel::GUIWidgets
