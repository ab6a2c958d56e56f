/*
 * Builds the input and the picture on one shared pushable state, while only the user control is
 * given the parameter control.
 */
#include "datamodel/guiwidgets/GUIImageParamToggleSwitch.h"

namespace Tovik::DataModel::GUIWidgets {

// The qualified CLightWidget calls bypass this class's overrides, which would chain m_userControl
// to itself.
CGUIImageParamToggleSwitch::CGUIImageParamToggleSwitch(ICaptureParam* param)
    : m_control(param)
    , m_state(*this)
    , m_graphics(m_state)
    , m_userControl(&CLightWidget::GetMouseTargetChain(), &CLightWidget::GetKeyboardTargetChain(),
                    *this, m_control, m_state) {
    SetAutoFocus(true);
    m_control.SetPositionsCount(2);
    ConnectGraphics();
}

CGUIImageParamToggleSwitch::~CGUIImageParamToggleSwitch() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
