/*
 * Turns mouse, wheel and key events into position changes of a param control, bracketed by
 * BeginCapture and EndCapture so that each edit forms a gesture. Handlers set fine mode from the
 * Shift key first, because the step and drag calculations read it back from the control. Wheel and
 * keys add a step from ParamStepOf to the current position, while a drag computes the position
 * from an anchor taken at the button press. Both input classes also hand their events to the next
 * target through their base class.
 */
#include "datamodel/guiwidgets/ParamKnobControls.h"

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

namespace Tovik::DataModel::GUIWidgets {

// A fine ratio of 10 gives 0.1, so movements count a tenth. A ratio of 0 or less is treated as no
// fine mode, which keeps the division valid.
double ParamFineFactor(const Controls::IParamControl& control) {
    if (control.IsFineMode() && control.GetFineRatio() > 0)
        return 1.0 / control.GetFineRatio();
    return 1.0;
}

// A zero amount is no step even with a single position, where a whole one is infinite (and
// clamped by SetPosition): no 0 / 0 ever reaches the parameter.
double ParamStepOf(const Controls::IParamControl& control, double amount, double pixelRange) {
    if (amount == 0)
        return 0;
    // Discrete parameters move by whole positions and ignore fine mode: with 5 visible positions,
    // an amount of 1 gives 1 / 4 = 0.25.
    const double positions = control.GetVisiblePositionsCount();
    if (positions > 0)
        return amount / (positions - 1);
    if (pixelRange == 0)
        return 0;
    // An amount of 3 over a range of 60 gives 0.05, or 0.005 in fine mode with a ratio of 10.
    return amount / pixelRange * ParamFineFactor(control);
}

// The caller sets fine mode beforehand. The step must be computed before fine mode is switched off
// at the end, or it would come out coarse; the position change has to lie between BeginNotch and
// EndNotch to belong to the wheel's gesture.
void StepParamByWheel(Controls::IParamControl& control, CWheelGesture& wheel, int notches,
                      bool reverse, double pixelRange) {
    const double step = ParamStepOf(control, reverse ? -notches : notches, pixelRange);
    wheel.BeginNotch();
    control.SetPosition(control.GetPosition() + step);
    control.SetFineMode(false);
    wheel.EndNotch();
}

Core::C2DPoint WidgetToScreen(const GUI::ILightWidget& widget, const Core::C2DPoint& point) {
    const Core::C2DPoint origin = widget.GetScreenPosition();
    return {point.x + origin.x, point.y + origin.y};
}

void OpenParamFineEditDialog(std::unique_ptr<CGUISysParamFineEditDialog>& dialog,
                             GUI::ILightWidget& widget, Controls::IParamControl& control,
                             const Core::C2DPoint& screenPoint) {
    // The old dialog is destroyed before a new one is built, so two never edit the control at
    // once. If showing fails, the pointer ends up null, and a non-null pointer means that the
    // dialog was shown.
    dialog.reset();
    const Platform::Win::HWND owner = widget.GetParentHandle();
    dialog = std::make_unique<CGUISysParamFineEditDialog>(control);
    if (!ShowFineEditDialog(*dialog, owner, screenPoint))
        dialog.reset();
}

CParamKnobMouseControl::CParamKnobMouseControl(GUI::IMouseTarget* next, GUI::ILightWidget& widget,
                                               CPushableWidgetState& state,
                                               Controls::IParamControl& control,
                                               System::ITimerProvider* timerProvider)
    : CMouseTarget(next)
    , m_widget(widget)
    , m_control(control)
    , m_state(state)
    , m_wheel(control, timerProvider) {}

// Destroys the dialog ahead of the members; by declaration order alone the wheel gesture would go
// first.
CParamKnobMouseControl::~CParamKnobMouseControl() {
    m_dialog.reset();
}

double CParamKnobMouseControl::GetFineFactor() const {
    return ParamFineFactor(m_control);
}

void CParamKnobMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftButtonDown(event);
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifierKey));
    // A reset click is a complete gesture by itself. It returns before m_dragging is set, so
    // moving the mouse afterwards changes nothing.
    if (event.IsModifierKeyDown(m_resetModifierKey)) {
        m_control.BeginCapture();
        m_control.ResetToDefault();
        m_control.EndCapture();
        return;
    }
    m_dragging = true;
    m_anchorPosition = m_control.GetPosition();
    // Anchor and later points are both in screen coordinates, so the distance stays right even if
    // the widget moves under the pointer.
    m_anchorPoint = WidgetToScreen(m_widget, event.GetPosition());
    m_lastPoint = m_anchorPoint;
    m_lastFineMode = m_control.IsFineMode();
    m_control.BeginCapture();
    m_state.SetPushed(true);
}

bool CParamKnobMouseControl::OnMouseDrag(const GUI::IMouseEvent& event) {
    CMouseTarget::OnMouseDrag(event);
    if (!m_dragging)
        return true;
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifierKey));
    const bool fine = m_control.IsFineMode();
    // A change of fine mode continues from the current value instead of jumping.
    if (fine != m_lastFineMode) {
        // Anchoring at the previous point, not the present one, lets this event's own movement
        // still count, at the new factor. Keeping the old anchor would rescale the whole distance
        // dragged so far.
        m_anchorPoint = m_lastPoint;
        m_anchorPosition = m_control.GetPosition();
    }
    const double factor = GetFineFactor();
    const Core::C2DPoint point = WidgetToScreen(m_widget, event.GetPosition());
    // From the anchor, not accumulated: past an end the value stays pinned until the pointer
    // comes back.
    if (m_pixelRange != 0) {
        // Right raises the value on a horizontal control. Otherwise up does, and as y grows
        // downwards the difference is taken the other way round: 30 pixels up over a range of 60
        // adds 0.5, or 0.05 with a fine factor of 0.1.
        if (m_horizontal) {
            if (point.x != m_anchorPoint.x)
                m_control.SetPosition(m_anchorPosition +
                                      (point.x - m_anchorPoint.x) * factor / m_pixelRange);
        } else if (point.y != m_anchorPoint.y) {
            m_control.SetPosition(m_anchorPosition +
                                  (m_anchorPoint.y - point.y) * factor / m_pixelRange);
        }
    }
    m_lastFineMode = fine;
    m_lastPoint = point;
    return true;
}

void CParamKnobMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftButtonUp(event);
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifierKey));
    m_dragging = false;
    m_state.SetPushed(false);
    m_control.EndCapture();
}

// The reset happens on the press, but its gesture stays open until OnRightButtonUp ends it.
void CParamKnobMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
    CMouseTarget::OnRightButtonDown(event);
    m_control.BeginCapture();
    m_control.ResetToDefault();
}

void CParamKnobMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
    CMouseTarget::OnRightButtonUp(event);
    m_control.EndCapture();
}

void CParamKnobMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event) {
    CMouseTarget::OnMouseWheel(event);
    // Must come before the step, which reads fine mode from the control; StepParamByWheel switches
    // it off again.
    m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifierKey));
    StepParamByWheel(m_control, m_wheel, event.GetWheelDelta(), m_reverseMouseWheel, m_pixelRange);
}

void CParamKnobMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftDoubleClick(event);
    if (m_fineEditDialogEnabled)
        OpenParamFineEditDialog(m_dialog, m_widget, m_control,
                                WidgetToScreen(m_widget, event.GetPosition()));
}

CParamKnobKeyboardControl::CParamKnobKeyboardControl(GUI::IKeyboardTarget* next,
                                                     GUI::ILightWidget& widget,
                                                     Controls::IParamControl& control)
    : CKeyboardTarget(next)
    , m_widget(widget)
    , m_control(control) {}

// Defined here because the header only forward-declares the dialog, and unique_ptr needs the
// complete type to delete it.
CParamKnobKeyboardControl::~CParamKnobKeyboardControl() = default;

bool IsParamEditKey(const GUI::IKeyEvent& event) {
    const int key = event.GetKey();
    if (key == GUI::Keys::kCharacter) {
        switch (event.GetChar()) {
        case '+':
        case '-':
        case 'D':
        case 'd':
        case 'E':
        case 'e':
            return true;
        default:
            return false;
        }
    }
    // Relies on the arrow and page keys having consecutive codes from kArrowUp to kPageDown; a key
    // code added between them would count as an edit key too.
    return key >= GUI::Keys::kArrowUp && key <= GUI::Keys::kPageDown;
}

// Shift edits nothing itself but is claimed as well, since its press and release switch fine mode.
bool CParamKnobKeyboardControl::IsOwnKey(const GUI::IKeyEvent& event) const {
    return event.GetKey() == GUI::Keys::kShift || IsParamEditKey(event);
}

bool CParamKnobKeyboardControl::WantsKey(const GUI::IKeyEvent& event) {
    if (IsEnabled() && IsOwnKey(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

double CParamKnobKeyboardControl::GetStepSize() const {
    return ParamStepOf(m_control, 1.0, m_pixelRange);
}

// Leaves the gesture open on purpose of the held key: OnKeyUp or OnFocusLost ends it. Negative
// steps go down.
void CParamKnobKeyboardControl::StepParam(int steps) {
    m_control.BeginCapture();
    m_control.SetPosition(m_control.GetPosition() + GetStepSize() * steps);
}

// A page is the single step times the control's page factor: with 101 positions and a factor of
// 10, one page moves by 0.01 * 10 = 0.1.
void CParamKnobKeyboardControl::PageStepParam(int pages) {
    m_control.BeginCapture();
    m_control.SetPosition(m_control.GetPosition() +
                          GetStepSize() * pages * m_control.GetPageStepFactor());
}

void CParamKnobKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event) {
    if (IsEnabled()) {
        m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifierKey));
        const int repeat = event.GetRepeatCount();
        switch (event.GetKey()) {
        case GUI::Keys::kCharacter:
            switch (event.GetChar()) {
            // Only "+" and "-" turn round on a reversed control; arrows and page keys keep their
            // direction. The repeat count folds several presses into one step.
            case '+':
                StepParam(m_control.IsReversed() ? -repeat : repeat);
                break;
            case '-':
                StepParam(m_control.IsReversed() ? repeat : -repeat);
                break;
            case 'D':
            case 'd':
                m_control.BeginCapture();
                m_control.ResetToDefault();
                m_control.EndCapture();
                break;
            case 'E':
            case 'e':
                if (m_fineEditDialogEnabled)
                    OpenParamFineEditDialog(m_dialog, m_widget, m_control,
                                            m_widget.GetScreenPosition());
                break;
            default:
                break;
            }
            break;
        case GUI::Keys::kArrowUp:
        case GUI::Keys::kArrowRight:
            StepParam(repeat);
            break;
        case GUI::Keys::kArrowDown:
        case GUI::Keys::kArrowLeft:
            StepParam(-repeat);
            break;
        case GUI::Keys::kPageUp:
            PageStepParam(repeat);
            break;
        case GUI::Keys::kPageDown:
            PageStepParam(-repeat);
            break;
        default:
            break;
        }
    }
    // Keys handled above are passed on too, as are all keys while this control is disabled.
    CKeyboardTarget::OnKeyDown(event);
}

void CParamKnobKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event) {
    if (IsEnabled()) {
        m_control.SetFineMode(event.IsModifierKeyDown(kShiftModifierKey));
        // WantsKey also accepts Shift, so letting go of Shift ends the gesture as well.
        if (WantsKey(event))
            m_control.EndCapture();
    }
    CKeyboardTarget::OnKeyUp(event);
}

// The release of a held key may go elsewhere once the focus is gone, so the gesture is ended here,
// whether enabled or not.
void CParamKnobKeyboardControl::OnFocusLost(const GUI::IEvent& event) {
    m_control.EndCapture();
    CKeyboardTarget::OnFocusLost(event);
}

} // namespace Tovik::DataModel::GUIWidgets
