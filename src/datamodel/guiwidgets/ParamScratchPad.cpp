/*
 * Wires three param controls to one mouse and one keyboard control, which share them by axis.
 * Settings that both inputs need are written to both, and the pixel ranges are read back from the
 * mouse control alone, so changing one input directly lets them drift apart.
 */
#include "datamodel/guiwidgets/ParamScratchPad.h"

namespace Tovik::DataModel::GUIWidgets {

// The qualified CLightWidget calls fetch the base targets as the next in the chain; the overrides
// would return the very members being built.
CParamScratchPad::CParamScratchPad(ICaptureParam* xParam, ICaptureParam* yParam,
                                   ICaptureParam* zParam, System::ITimerProvider* timerProvider)
    : m_x(xParam)
    , m_y(yParam)
    , m_z(zParam)
    , m_state(*this)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, m_x, m_y, m_z, &m_state,
                     timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_x, m_y, m_z) {
    ConnectGraphics();
    SetAutoFocus(true);
}

// Disconnects while m_graphics still exists, as members die after this body.
CParamScratchPad::~CParamScratchPad() {
    DisconnectGraphics();
}

void CParamScratchPad::SetFineEditDialogEnabled(bool enabled) {
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

void CParamScratchPad::SetXPixelRange(int pixels) {
    m_mouseControl.SetXPixelRange(pixels);
    m_keyboardControl.SetXPixelRange(pixels);
}

void CParamScratchPad::SetYPixelRange(int pixels) {
    m_mouseControl.SetYPixelRange(pixels);
    m_keyboardControl.SetYPixelRange(pixels);
}

void CParamScratchPad::SetZPixelRange(int pixels) {
    m_mouseControl.SetZPixelRange(pixels);
    m_keyboardControl.SetZPixelRange(pixels);
}

int CParamScratchPad::GetXPixelRange() const {
    return static_cast<int>(m_mouseControl.GetXPixelRange() + 0.5);
}

int CParamScratchPad::GetYPixelRange() const {
    return static_cast<int>(m_mouseControl.GetYPixelRange() + 0.5);
}

int CParamScratchPad::GetZPixelRange() const {
    return static_cast<int>(m_mouseControl.GetZPixelRange() + 0.5);
}

} // namespace Tovik::DataModel::GUIWidgets
