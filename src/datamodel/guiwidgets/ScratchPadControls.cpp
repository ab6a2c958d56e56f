/*
 * Translates mouse and keyboard events of a two-axis pad into gestures on three parameters. Each
 * edit runs between a begin and an end of capture on the controls it touches: drags hold x and y
 * from press to release, keys hold theirs until a key release or focus loss, and the wheel works
 * on z through its own gesture object. Fine mode is set from the Shift key before positions are
 * computed. Handlers also pass the event to the next target.
 */
#include "datamodel/guiwidgets/ScratchPadControls.h"

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

#include <initializer_list>

namespace Tovik::DataModel::GUIWidgets {

namespace {

using Controls::IParamControl;
using ControlList = std::initializer_list<IParamControl*>;

void BeginCaptures(ControlList controls) {
    for (IParamControl* control : controls)
        control->BeginCapture();
}

void EndCaptures(ControlList controls) {
    for (IParamControl* control : controls)
        control->EndCapture();
}

// One gesture per control that holds only the return to its default.
void ResetAll(ControlList controls) {
    // All the gestures are open before the first value changes and close after the last one.
    BeginCaptures(controls);
    for (IParamControl* control : controls)
        control->ResetToDefault();
    EndCaptures(controls);
}

void SetFineModes(ControlList controls, bool fine) {
    for (IParamControl* control : controls)
        control->SetFineMode(fine);
}

// Steps that begin the control's gesture and leave it open for the key release to end.
void StepParam(IParamControl& control, double pixelRange, double steps) {
    control.BeginCapture();
    // Relative to the current position, so negative steps move down and repeated calls add up.
    control.SetPosition(control.GetPosition() + ParamStepOf(control, steps, pixelRange));
}

} // namespace

CScratchPadMouseControl::CScratchPadMouseControl(GUI::IMouseTarget* next, GUI::ILightWidget& widget,
                                                 IParamControl& x, IParamControl& y,
                                                 IParamControl& z, CPushableWidgetState* state,
                                                 System::ITimerProvider* timerProvider)
    : CMouseTarget(next)
    , m_widget(widget)
    , m_x(x)
    , m_y(y)
    , m_z(z)
    , m_state(state)
    , m_wheel(z, timerProvider) {}

// Defined here, where the dialog's type is complete, as the unique_ptr needs to delete it.
CScratchPadMouseControl::~CScratchPadMouseControl() = default;

void CScratchPadMouseControl::SetDragFineMode(const GUI::IMouseEvent& event) {
    SetFineModes({&m_x, &m_y}, event.IsModifierKeyDown(kShiftModifierKey));
}

void CScratchPadMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftButtonDown(event);
    // Returns before the drag flag is set, so later moves leave x and y alone and the release has
    // no capture to end.
    if (IsResetClick(event)) {
        ResetAll({&m_x, &m_y, &m_z});
        return;
    }
    m_dragging = true;
    m_xOriginPosition = m_x.GetPosition();
    m_yOriginPosition = m_y.GetPosition();
    // Screen pixels, so that moving the widget under the pointer does not disturb the drag.
    m_dragOrigin = WidgetToScreen(m_widget, event.GetPosition());
    m_lastPoint = m_dragOrigin;
    SetDragFineMode(event);
    // Read after the mode is set, so the first move does not look like a change of mode.
    m_lastFineMode = m_x.IsFineMode() || m_y.IsFineMode();
    BeginCaptures({&m_x, &m_y});
    if (m_state != nullptr)
        m_state->SetPushed(true);
}

bool CScratchPadMouseControl::OnMouseDrag(const GUI::IMouseEvent& event) {
    CMouseTarget::OnMouseMove(event);
    if (!m_dragging)
        return true;
    SetDragFineMode(event);
    const bool fine = m_x.IsFineMode() || m_y.IsFineMode();
    // A change of fine mode continues from where the parameters are instead of jumping.
    if (fine != m_lastFineMode) {
        // Restarts at the previous point, not the current one, so the motion since the last event
        // still counts, at the new scale.
        m_dragOrigin = m_lastPoint;
        m_xOriginPosition = m_x.GetPosition();
        m_yOriginPosition = m_y.GetPosition();
    }
    const Core::C2DPoint point = WidgetToScreen(m_widget, event.GetPosition());
    // From the origin, not accumulated: past an end a parameter stays pinned until the pointer
    // comes back to where the end was reached.
    if (m_xPixelRange != 0)
        m_x.SetPosition(m_xOriginPosition +
                        (point.x - m_dragOrigin.x) * ParamFineFactor(m_x) / m_xPixelRange);
    // Screen y grows downward, hence the reversed difference. With a range of 40 and a fine factor
    // of 1, moving 10 pixels up from 0.5 gives 0.75. A range of 0 skips the division and freezes
    // the axis.
    if (m_yPixelRange != 0)
        m_y.SetPosition(m_yOriginPosition +
                        (m_dragOrigin.y - point.y) * ParamFineFactor(m_y) / m_yPixelRange);
    m_lastFineMode = fine;
    m_lastPoint = point;
    // Always handled: a pad drag never starts a drag-and-drop.
    return true;
}

void CScratchPadMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftButtonUp(event);
    // Only a started drag has captures to end; the release after a reset click skips this.
    if (m_dragging) {
        m_dragging = false;
        if (m_state != nullptr)
            m_state->SetPushed(false);
        EndCaptures({&m_x, &m_y});
    }
    SetDragFineMode(event);
}

void CScratchPadMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
    CMouseTarget::OnRightButtonDown(event);
    // The captures stay open until the right button is released, which makes the reset one gesture
    // per control.
    for (IParamControl* control : {&m_x, &m_y, &m_z}) {
        control->BeginCapture();
        control->ResetToDefault();
    }
}

void CScratchPadMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
    CMouseTarget::OnRightButtonUp(event);
    EndCaptures({&m_x, &m_y, &m_z});
}

void CScratchPadMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
    CMouseTarget::OnLeftDoubleClick(event);
    if (m_fineEditDialogEnabled)
        OpenParamFineEditDialog(m_dialog, m_widget, m_z,
                                WidgetToScreen(m_widget, event.GetPosition()));
}

void CScratchPadMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event) {
    CMouseTarget::OnMouseWheel(event);
    // One position per notch on a discrete axis, Shift or not: fine mode would multiply the
    // positions, so it applies to continuous axes only.
    m_z.SetFineMode(false);
    // Counted with fine mode off, since a mode left on by an earlier notch would multiply the
    // positions.
    const bool discrete = m_z.GetVisiblePositionsCount() > 0;
    m_z.SetFineMode(!discrete && event.IsModifierKeyDown(kShiftModifierKey));
    StepParamByWheel(m_z, m_wheel, event.GetWheelDelta(), m_reverseMouseWheel, m_zPixelRange);
}

void CParamPadMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    // A reset click must not jump first; the base class resets all three parameters instead.
    if (!IsResetClick(event)) {
        // The press's own gesture; the drag's begin below changes nothing more.
        BeginCaptures({&GetX(), &GetY()});
        const Core::C2DSize size = GetWidget().GetGraphics().GetSize();
        const Core::C2DPoint point = event.GetPosition();
        // x = 50 in a width of 200 gives 0.25; an empty widget gives 0 instead of dividing by
        // zero.
        GetX().SetPosition(size.width < 1 ? 0.0 : double(point.x) / size.width);
        // y = 25 in a height of 100 gives 0.75, as the top edge is 1.
        GetY().SetPosition(size.height < 1 ? 0.0 : 1.0 - double(point.y) / size.height);
    }
    // Runs after the jump because it records the current positions as the drag's origin; called
    // earlier, the first move would return to the old values.
    CScratchPadMouseControl::OnLeftButtonDown(event);
}

CScratchPadKeyboardControl::CScratchPadKeyboardControl(GUI::IKeyboardTarget* next,
                                                       GUI::ILightWidget& widget, IParamControl& x,
                                                       IParamControl& y, IParamControl& z)
    : CKeyboardTarget(next)
    , CEnable(true)
    , m_widget(widget)
    , m_x(x)
    , m_y(y)
    , m_z(z) {}

CScratchPadKeyboardControl::~CScratchPadKeyboardControl() = default;

void CScratchPadKeyboardControl::SetFineMode(const GUI::IKeyEvent& event) {
    SetFineModes({&m_x, &m_y, &m_z}, event.IsModifierKeyDown(kShiftModifierKey));
}

void CScratchPadKeyboardControl::EndCaptures() {
    // The qualifier is required: inside the class the member's name hides the free function.
    GUIWidgets::EndCaptures({&m_x, &m_y, &m_z});
}

bool CScratchPadKeyboardControl::WantsKey(const GUI::IKeyEvent& event) {
    if (IsEnabled() && IsParamEditKey(event))
        return true;
    return CKeyboardTarget::WantsKey(event);
}

void CScratchPadKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event) {
    if (IsEnabled()) {
        // Set before the step, so that the Shift state of this very event applies to it.
        SetFineMode(event);
        // Repeats folded into one event count in full: a repeat count of 3 asks for three steps. A
        // double, so that it can be negated and scaled by the page factor.
        const double n = event.GetRepeatCount();
        switch (event.GetKey()) {
        case GUI::Keys::kArrowRight:
            StepParam(m_x, m_xPixelRange, n);
            break;
        case GUI::Keys::kArrowLeft:
            StepParam(m_x, m_xPixelRange, -n);
            break;
        case GUI::Keys::kArrowUp:
            StepParam(m_y, m_yPixelRange, n);
            break;
        case GUI::Keys::kArrowDown:
            StepParam(m_y, m_yPixelRange, -n);
            break;
        case GUI::Keys::kPageUp:
            StepParam(m_y, m_yPixelRange, n * m_y.GetPageStepFactor());
            break;
        case GUI::Keys::kPageDown:
            StepParam(m_y, m_yPixelRange, -n * m_y.GetPageStepFactor());
            break;
        case GUI::Keys::kCharacter:
            switch (event.GetChar()) {
            case '+':
                // On a reversed control "+" lowers the position and "-" raises it.
                StepParam(m_z, m_zPixelRange, m_z.IsReversed() ? -n : n);
                break;
            case '-':
                StepParam(m_z, m_zPixelRange, m_z.IsReversed() ? n : -n);
                break;
            case 'D':
            case 'd':
                // Unlike the steps, the reset closes its captures at once.
                ResetAll({&m_x, &m_y, &m_z});
                break;
            case 'E':
            case 'e':
                if (m_fineEditDialogEnabled) {
                    // A key has no pointer position, so the dialog opens at the widget's centre:
                    // (50, 30) for a size of 100 by 60.
                    const Core::C2DSize size = m_widget.GetGraphics().GetSize();
                    OpenParamFineEditDialog(
                        m_dialog, m_widget, m_z,
                        WidgetToScreen(m_widget, {size.width / 2, size.height / 2}));
                }
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // Forwarded even when the key was used above.
    CKeyboardTarget::OnKeyDown(event);
}

void CScratchPadKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event) {
    if (IsEnabled()) {
        // Ends the captures of all three controls whichever key is released, so letting go of one
        // of two held keys closes both gestures.
        if (WantsKey(event))
            EndCaptures();
        // Updated after the captures end, so the gesture finishes in the mode it was using.
        SetFineMode(event);
    }
    CKeyboardTarget::OnKeyUp(event);
}

void CScratchPadKeyboardControl::OnFocusLost(const GUI::IEvent& event) {
    // Not tied to being enabled: a gesture begun before the control was disabled still has to end,
    // and the key release may go to another widget.
    EndCaptures();
    CKeyboardTarget::OnFocusLost(event);
}

} // namespace Tovik::DataModel::GUIWidgets
