/*
 * Ties a parameter slider's picture, mouse and keyboard input together and keeps their pixel range
 * in step with the bar. A size change of the bar runs m_barSizeCommand, which leads through
 * OnBarSizeChanged and UpdatePixelRange to SetPixelRange, so drags and keys get the same range.
 */
#include "datamodel/guiwidgets/SkinLinearParamSlider.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

CSkinParamLinearSliderGraphics::CSkinParamLinearSliderGraphics(
    Controls::IParamViewer& viewer, const Core::TIConstValue<GUI::IWidgetBase::EWidgetState>& state)
    : TGUISkinParamLinearMeterGraphics(viewer, state) {
    // A virtual call made by the base constructor cannot reach this class's StateToImageIndex, so
    // state and position are applied here.
    OnStateChanged();
    OnPositionChanged();
}

int CSkinParamLinearSliderGraphics::StateToImageIndex(GUI::IWidgetBase::EWidgetState state) const {
    // The state's value is itself the image index, so the images have to be in the order of
    // EWidgetState.
    return state;
}

// The chain getters are called with CLightWidget:: because the overrides return this widget's own
// targets, which would then be chained to themselves. The members are declared in the order in
// which they need each other.
CSkinLinearParamSlider::CSkinLinearParamSlider(ICaptureParam* param,
                                               System::ITimerProvider* timerProvider)
    : m_control(param)
    , m_state(*this)
    , m_graphics(m_control, GetState())
    , m_mouseTarget(&CLightWidget::GetMouseTargetChain(), *this, m_state, m_control, &m_graphics,
                    timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_control)
    , m_barSizeCommand(this, &CSkinLinearParamSlider::OnBarSizeChanged) {
    SetAutoFocus(true);
    ConnectGraphics();
    m_graphics.GetBar().GetSizeChangedEvent().AppendListener(&m_barSizeCommand);
}

CSkinLinearParamSlider::~CSkinLinearParamSlider() {
    // m_barSizeCommand is destroyed before m_graphics, so the bar must drop it first.
    m_graphics.GetBar().GetSizeChangedEvent().RemoveListener(&m_barSizeCommand);
    DisconnectGraphics();
}

void CSkinLinearParamSlider::SetHorizontal(bool horizontal) {
    // UpdatePixelRange measures along the direction set here.
    m_graphics.GetBar().SetHorizontal(horizontal);
    m_mouseTarget.SetHorizontal(horizontal);
}

void CSkinLinearParamSlider::SetPixelRange(int pixels) {
    m_mouseTarget.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

void CSkinLinearParamSlider::UpdatePixelRange() {
    const CMultiBitmapLinearDrawer& bar = m_graphics.GetBar();
    const Core::C2DSize size = bar.GetSize();
    // A horizontal bar 200 wide with margins of 10 and 10 gives a range of 180.
    const int along = bar.IsHorizontal() ? size.width : size.height;
    // Margins longer than the bar leave no track: a negative range would turn drags round.
    SetPixelRange(std::max(along - bar.GetStartMargin() - bar.GetEndMargin(), 0));
}

void CSkinLinearParamSlider::OnBarSizeChanged() {
    UpdatePixelRange();
}

} // namespace Tovik::DataModel::GUIWidgets
