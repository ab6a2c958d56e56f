#pragma once

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/ButtonUserControl.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_PARAM_BUTTON: each click moves a parameter to its next position
// (looping, unless switched off), shown as a frame of a film strip per visual state as the knob
// shows it. Owns its control, state, graphics and user control; borrows the parameter, which must
// outlive the control's connection. GUI thread of its window only, never audio.
class CGUIImageParamButton : public GUI::CLightWidget {
public:
    explicit CGUIImageParamButton(ICaptureParam* param = nullptr);
    ~CGUIImageParamButton() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_userControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_userControl; }

    void SetLoop(bool loop) { m_userControl.SetLoop(loop); }
    bool GetLoop() const { return m_userControl.GetLoop(); }

    Controls::CParamControl& GetParamControl() { return m_control; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CParamKnobGraphics& GetKnobGraphics() { return m_graphics; }
    CButtonUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CParamKnobGraphics m_graphics;
    CButtonUserControl m_userControl;
};

} // namespace Tovik::DataModel::GUIWidgets
