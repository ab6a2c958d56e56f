/*
 * Feeds one parameter control from separate mouse and keyboard controls, whose pixel ranges are
 * set together so that a drag and the keys cover the same travel. The knob's range changes only
 * when a caller sets it. The slider's range comes from the zone's size, through a size listener,
 * until a caller overrides it.
 */
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIInvisibleParamKnob::CGUIInvisibleParamKnob(ICaptureParam* param,
                                               System::ITimerProvider* timerProvider)
    : m_control(param)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, GetWidgetState(), m_control,
                     timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_control) {}

void CGUIInvisibleParamKnob::SetPixelRange(int pixels) {
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

CGUIInvisibleParamLinearSlider::CGUIInvisibleParamLinearSlider(
    ICaptureParam* param, System::ITimerProvider* timerProvider)
    : m_control(param)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, GetWidgetState(), m_control,
                     nullptr, timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_control)
    , m_sizeCommand(this, &CGUIInvisibleParamLinearSlider::UpdatePixelRange) {
    GetSizeChangedEvent().AppendListener(&m_sizeCommand);
    // The event reports later changes only, so the range for the current size is taken here.
    UpdatePixelRange();
}

CGUIInvisibleParamLinearSlider::~CGUIInvisibleParamLinearSlider() {
    GetSizeChangedEvent().RemoveListener(&m_sizeCommand);
}

void CGUIInvisibleParamLinearSlider::SetBothRanges(int pixels) {
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

void CGUIInvisibleParamLinearSlider::SetPixelRange(int pixels) {
    // Clearing the flag makes a later SetHorizontal keep this range; the next resize sets the flag
    // again through UpdatePixelRange.
    m_rangeFollowsSize = false;
    SetBothRanges(pixels);
}

void CGUIInvisibleParamLinearSlider::SetHorizontal(bool horizontal) {
    m_mouseControl.SetHorizontal(horizontal);
    // Without this a zone sized before it is turned would drag over its other side's length.
    if (m_rangeFollowsSize)
        UpdatePixelRange();
}

// Runs on each size change and takes the side the slider lies along: a 20 by 120 zone gives 120
// when vertical and 20 once turned horizontal.
void CGUIInvisibleParamLinearSlider::UpdatePixelRange() {
    const Core::C2DSize size = GetSize();
    // Set even after a caller's own range, so from here on turning the slider measures the zone
    // again.
    m_rangeFollowsSize = true;
    SetBothRanges(m_mouseControl.IsHorizontal() ? size.width : size.height);
}

} // namespace Tovik::DataModel::GUIWidgets
