/*
 * Turns wheel, key and right-click input into position changes of one parameter, each made inside
 * a capture of the control. Wheel notches leave the capture to m_wheel, keys open it in Step and
 * close it in OnKeyUp or OnFocusLost, and a reset opens and closes its own. Mouse handlers call
 * the base class first and then act, while key handlers act first and then call the base, also for
 * keys they have used.
 */
#include "datamodel/guiwidgets/SkinParamDropDownUserControl.h"

#include "datamodel/controls/ParamControl.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

constexpr int kShiftModifier = 1;

// The capture around the reset makes it a complete gesture, so callers need no key release or
// timer to end it.
void Reset(Controls::IParamControl& control) {
    control.BeginCapture();
    control.ResetToDefault();
    control.EndCapture();
}

} // namespace

// The wheel gesture receives the same control as its capture, so wheel and keys work on one
// capture.
CSkinParamDropDownUserControl::CSkinParamDropDownUserControl(GUI::IMouseTarget* nextMouse,
                                                             GUI::IKeyboardTarget* nextKeyboard,
                                                             Controls::IParamControl& control,
                                                             System::ITimerProvider* timerProvider)
    : CMouseTarget(nextMouse)
    , CKeyboardTarget(nextKeyboard)
    , m_control(control)
    , m_wheel(control, timerProvider) {}

void CSkinParamDropDownUserControl::OnRightClick(const GUI::IMouseEvent& event) {
    CMouseTarget::OnRightClick(event);
    Reset(m_control);
}

void CSkinParamDropDownUserControl::OnMouseWheel(const GUI::IMouseWheelEvent& event) {
    CMouseTarget::OnMouseWheel(event);
    // Fine mode lasts for this notch only: it follows Shift here and is switched off at the end,
    // whatever it was before.
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifier));
    double delta = event.GetWheelDelta();
    if (m_reverseMouseWheel)
        delta = -delta;
    // One notch is one position. Less than a notch is no step, also with a single position,
    // where a whole notch is infinite and clamped (never 0 / 0).
    const double positions = m_control.GetVisiblePositionsCount();
    // With 5 visible positions a delta of 2 gives 2 / 4 = 0.5 of the span, or -0.5 with the wheel
    // reversed. A count of 0 gives no step.
    const double step = delta != 0 && positions > 0 ? delta / (positions - 1) : 0;
    // The change has to lie between BeginNotch and EndNotch, because without an idle timer
    // EndNotch closes the capture at once.
    m_wheel.BeginNotch();
    m_control.SetPosition(m_control.GetPosition() + step);
    m_wheel.EndNotch();
    m_control.SetFineMode(false);
}

// Leaves the capture open, so whoever calls this must see that EndCapture follows; for keys,
// OnKeyUp or OnFocusLost does it. A repeated key-down comes through here again before that one
// release.
void CSkinParamDropDownUserControl::Step(int steps) {
    m_control.BeginCapture();
    const int count = m_control.GetPositionsCount();
    // Position 0 to 1 spans count - 1 steps: with 5 positions one step is 1 / 4.0 = 0.25. The 1.0
    // keeps the division from being done in integers, which would give 0 here, and the test keeps
    // a count of 1 from dividing by zero.
    if (count > 1)
        m_control.SetPosition(m_control.GetPosition() + steps / (count - 1.0));
}

// Has to name the same keys as the switch in OnKeyDown, since WantsKey claims keys by this answer.
bool CSkinParamDropDownUserControl::IsOwnKey(const GUI::IKeyEvent& event) const {
    const int key = event.GetKey();
    if (key == GUI::Keys::kCharacter) {
        const char c = event.GetChar();
        return c == '+' || c == '-' || c == 'D' || c == 'd';
    }
    // Relies on the four arrow codes lying together, with up as the lowest and right as the
    // highest.
    return key >= GUI::Keys::kArrowUp && key <= GUI::Keys::kArrowRight;
}

void CSkinParamDropDownUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
    if (m_defaultKeys.IsEnabled()) {
        const int repeat = event.GetRepeatCount();
        // "+" and "-" follow the direction of the positions; the arrows go down the list.
        const int signedRepeat = m_control.IsReversed() ? -repeat : repeat;
        // On a reversed parameter with a repeat count of 1, "+" calls Step(-1) and "-" calls
        // Step(1), while the down arrow still calls Step(1).
        switch (event.GetKey()) {
        case GUI::Keys::kArrowUp:
        case GUI::Keys::kArrowLeft:
            Step(-repeat);
            break;
        case GUI::Keys::kArrowDown:
        case GUI::Keys::kArrowRight:
            Step(repeat);
            break;
        case GUI::Keys::kCharacter:
            switch (event.GetChar()) {
            case '+':
                Step(signedRepeat);
                break;
            case '-':
                Step(-signedRepeat);
                break;
            case 'D':
            case 'd':
                Reset(m_control);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    CKeyboardTarget::OnKeyDown(event);
}

void CSkinParamDropDownUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
    if (m_defaultKeys.IsEnabled() && WantsKey(event))
        m_control.EndCapture();
    CKeyboardTarget::OnKeyUp(event);
}

bool CSkinParamDropDownUserControl::WantsKey(const GUI::IKeyEvent& event) {
    if (m_defaultKeys.IsEnabled() && IsOwnKey(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

void CSkinParamDropDownUserControl::OnFocusLost(const GUI::IEvent& event) {
    // Once the focus is gone the key release may not arrive here, so the capture is ended now,
    // without checking whether a key had opened one.
    m_control.EndCapture();
    CKeyboardTarget::OnFocusLost(event);
}

} // namespace Tovik::DataModel::GUIWidgets
