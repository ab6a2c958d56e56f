/*
 * Puts parameter input on invisible zones by chaining a user control in front of the light
 * widget's own targets, reached by qualified calls because the overrides return that user control.
 */
#include "datamodel/guiwidgets/GUIInvisibleParamButtons.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIInvisibleParamButton::CGUIInvisibleParamButton(ICaptureParam* param)
    : m_control(param)
    , m_userControl(&CLightWidget::GetMouseTargetChain(), &CLightWidget::GetKeyboardTargetChain(),
                    *this, m_control, GetWidgetState()) {}

CGUIInvisibleParamToggleSwitch::CGUIInvisibleParamToggleSwitch(ICaptureParam* param)
    : m_control(param)
    , m_userControl(&CLightWidget::GetMouseTargetChain(), &CLightWidget::GetKeyboardTargetChain(),
                    *this, m_control, GetWidgetState()) {
    // The press-and-hold input needs exactly positions 0 and 1; the button above leaves its count
    // unchanged.
    m_control.SetPositionsCount(2);
}

} // namespace Tovik::DataModel::GUIWidgets
