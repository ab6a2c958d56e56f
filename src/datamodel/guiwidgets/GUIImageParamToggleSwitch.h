#pragma once

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/PushableImageWidgetGraphics.h"
#include "datamodel/guiwidgets/ToggleSwitchUserControl.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_PARAM_TOGGLE_SWITCH: a momentary switch that holds a two-position
// parameter at 1 while pressed, shown by the image of its visual state (not by the parameter's
// value). Owns its control, state, graphics and user control; borrows the parameter, which must
// outlive the control's connection. GUI thread of its window only, never audio.
class CGUIImageParamToggleSwitch : public GUI::CLightWidget {
public:
    explicit CGUIImageParamToggleSwitch(ICaptureParam* param = nullptr);
    ~CGUIImageParamToggleSwitch() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_userControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_userControl; }

    Controls::CParamControl& GetParamControl() { return m_control; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CPushableImageWidgetGraphics& GetImageGraphics() { return m_graphics; }
    CToggleSwitchUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CPushableImageWidgetGraphics m_graphics;
    CToggleSwitchUserControl m_userControl;
};

} // namespace Tovik::DataModel::GUIWidgets
