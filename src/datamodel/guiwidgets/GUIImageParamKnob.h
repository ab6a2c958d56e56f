#pragma once

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_PARAM_KNOB: shows a parameter as one frame of a film strip per
// visual state and changes it by drag, wheel, keys, reset and the fine-edit dialog, one gesture
// per edit. Owns its control, state, graphics and user controls; borrows the parameter (which
// must outlive the control's connection) and the timer provider of its window (may be none: each
// wheel notch is then a gesture of its own). GUI thread of its window only, never audio.
class CGUIImageParamKnob : public GUI::CLightWidget {
public:
    explicit CGUIImageParamKnob(ICaptureParam* param = nullptr,
                                System::ITimerProvider* timerProvider = nullptr);
    ~CGUIImageParamKnob() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    Controls::CParamControl& GetParamControl() { return m_control; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CParamKnobGraphics& GetKnobGraphics() { return m_graphics; }
    CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CParamKnobGraphics m_graphics;
    CParamKnobMouseControl m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
};

} // namespace Tovik::DataModel::GUIWidgets
