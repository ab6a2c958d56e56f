/*
 * Hands one parameter control and one widget state to both the graphics and the user control, so
 * that picture and input work on the same objects.
 */
#include "datamodel/guiwidgets/GUIImageParamButton.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIImageParamButton::CGUIImageParamButton(ICaptureParam* param)
    : m_control(param)
    , m_state(*this)
    , m_graphics(m_control, m_state)
    , m_userControl(&CLightWidget::GetMouseTargetChain(), &CLightWidget::GetKeyboardTargetChain(),
                    *this, m_control, m_state) {
    SetAutoFocus(true);
    ConnectGraphics();
    // Two images hold until a caller sets another count through GetKnobGraphics.
    m_graphics.SetImagesCount(2);
}

CGUIImageParamButton::~CGUIImageParamButton() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
