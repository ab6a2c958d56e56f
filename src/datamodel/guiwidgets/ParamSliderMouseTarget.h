#pragma once

#include "datamodel/guiwidgets/GUISkinParamLinearMeterGraphics.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"

namespace Tovik::DataModel::GUIWidgets {

// The mouse input of sliders: the knob's (drags, wheel, reset, fine-edit dialog) with the drag
// following the slider's orientation, and a left press on the track, away from the thumb, that
// first moves the parameter to the pressed point and then drags from there, all in one gesture.
// Without graphics (an invisible slider) the whole widget is the track. Borrows the widget,
// state, control, graphics and timer provider, which outlive it. GUI thread of its window only.
class CParamSliderMouseTarget : public CParamKnobMouseControl {
public:
    using CSliderGraphics = TGUISkinParamLinearMeterGraphics<GUI::IWidgetBase::EWidgetState, 4,
                                                             GUI::IWidgetBase::EWidgetState>;

    CParamSliderMouseTarget(GUI::IMouseTarget* next, GUI::ILightWidget& widget,
                            CPushableWidgetState& state, Controls::IParamControl& control,
                            CSliderGraphics* graphics, System::ITimerProvider* timerProvider);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;

private:
    // The position of a press on the track, or of a press anywhere without graphics.
    double PressedPosition(const Core::C2DPoint& point) const;

    GUI::ILightWidget& m_sliderWidget;
    Controls::IParamControl& m_sliderControl;
    CSliderGraphics* m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
