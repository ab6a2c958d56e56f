/*
 * Turns a left press on a slider's track into a jump of the parameter, then hands the same press
 * to the knob control, which does the dragging. The pressed point becomes a fraction of the bar
 * without its margins, or of the whole widget when there are no graphics. A press on the thumb or
 * with the reset modifier skips the jump.
 */
#include "datamodel/guiwidgets/ParamSliderMouseTarget.h"

#include "datamodel/controls/ParamControl.h"
#include "gui/input/Events.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

// Where along a track of that length the offset lies; a track shorter than a pixel is all at 0.
double Fraction(int offset, int length) {
    return length >= 1 ? static_cast<double>(offset) / length : 0.0;
}

} // namespace

CParamSliderMouseTarget::CParamSliderMouseTarget(GUI::IMouseTarget* next, GUI::ILightWidget& widget,
                                                 CPushableWidgetState& state,
                                                 Controls::IParamControl& control,
                                                 CSliderGraphics* graphics,
                                                 System::ITimerProvider* timerProvider)
    : CParamKnobMouseControl(next, widget, state, control, timerProvider)
    , m_sliderWidget(widget)
    , m_sliderControl(control)
    , m_graphics(graphics) {}

double CParamSliderMouseTarget::PressedPosition(const Core::C2DPoint& point) const {
    if (m_graphics == nullptr) {
        const Core::C2DSize size = m_sliderWidget.GetGraphics().GetSize();
        if (IsHorizontal())
            return Fraction(point.x, size.width);
        // Pixels count downward, so the fraction is reversed. The height is checked here as well
        // because 1 minus the 0 of an empty track would give the maximum.
        return size.height >= 1 ? 1 - Fraction(point.y, size.height) : 0.0;
    }
    const CMultiBitmapLinearDrawer& bar = m_graphics->GetBar();
    const Core::C2DSize size = bar.GetSize();
    const int s = bar.GetStartMargin();
    const int e = bar.GetEndMargin();
    const Core::C2DPoint offset = m_graphics->GetBarOffset();
    // With width 120, margins of 10 and no offset, x = 60 gives 50 / 100 = 0.5. A press inside a
    // margin gives a value below 0 or above 1, passed on unclamped.
    if (IsHorizontal())
        return Fraction(point.x - s - offset.x, size.width - e - s);
    const int length = size.height - s - e;
    // The track starts at the bottom, so the end margin is the one above it.
    return length >= 1 ? 1 - Fraction(point.y - e - offset.y, length) : 0.0;
}

void CParamSliderMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    const Core::C2DPoint point = event.GetPosition();
    bool onTrack = !event.IsModifierKeyDown(GetResetModifierKey());
    if (onTrack && m_graphics != nullptr) {
        const Core::C2DPoint thumb = m_graphics->GetThumbPosition();
        // A press on the thumb drags from the current value instead of jumping.
        onTrack = !m_graphics->GetThumb().HitTest({point.x - thumb.x, point.y - thumb.y});
    }
    if (onTrack) {
        // The jump opens the gesture that the drag below continues.
        m_sliderControl.BeginCapture();
        m_sliderControl.SetPosition(PressedPosition(point));
    }
    // Comes last, so that the base handles the press with the parameter already moved.
    CParamKnobMouseControl::OnLeftButtonDown(event);
}

} // namespace Tovik::DataModel::GUIWidgets
