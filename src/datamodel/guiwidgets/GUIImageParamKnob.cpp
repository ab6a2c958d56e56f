/*
 * Joins separate mouse and keyboard controls to the parameter control that the graphics show.
 */
#include "datamodel/guiwidgets/GUIImageParamKnob.h"

namespace Tovik::DataModel::GUIWidgets {

// The CLightWidget:: calls fetch the base's own targets to chain behind; the overrides would
// return the very members being built.
CGUIImageParamKnob::CGUIImageParamKnob(ICaptureParam* param, System::ITimerProvider* timerProvider)
    : m_control(param)
    , m_state(*this)
    , m_graphics(m_control, m_state)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, m_state, m_control, timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_control) {
    ConnectGraphics();
    SetAutoFocus(true);
    m_graphics.SetImagesCount(2);
}

CGUIImageParamKnob::~CGUIImageParamKnob() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
