/*
 * Edits three parameters from one zone, with the mouse and keyboard controls sharing the same x, y
 * and z param controls. A listener on the empty graphics' size event keeps the pixel ranges of
 * both equal to the zone's sides. The constructor also runs that update once, since the event
 * covers only later changes.
 */
#include "datamodel/guiwidgets/GUIInvisibleParamPad.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIInvisibleParamPad::CGUIInvisibleParamPad(ICaptureParam* xParam, ICaptureParam* yParam,
                                             ICaptureParam* zParam,
                                             System::ITimerProvider* timerProvider)
    : m_x(xParam)
    , m_y(yParam)
    , m_z(zParam)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, m_x, m_y, m_z, &GetWidgetState(),
                     timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_x, m_y, m_z)
    , m_sizeCommand(this, &CGUIInvisibleParamPad::UpdatePixelRanges) {
    GetEmptyGraphics().GetSizeChangedEvent().AppendListener(&m_sizeCommand);
    UpdatePixelRanges();
}

CGUIInvisibleParamPad::~CGUIInvisibleParamPad() {
    // Must come off before m_sizeCommand is destroyed, as the graphics belong to the base class
    // and outlive it.
    GetEmptyGraphics().GetSizeChangedEvent().RemoveListener(&m_sizeCommand);
}

void CGUIInvisibleParamPad::SetFineEditDialogEnabled(bool enabled) {
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

// Both input controls get the same numbers: a 200 by 100 zone gives x a range of 200 pixels and y
// one of 100.
void CGUIInvisibleParamPad::UpdatePixelRanges() {
    const Core::C2DSize size = GetEmptyGraphics().GetSize();
    m_mouseControl.SetXPixelRange(size.width);
    m_keyboardControl.SetXPixelRange(size.width);
    m_mouseControl.SetYPixelRange(size.height);
    m_keyboardControl.SetYPixelRange(size.height);
}

} // namespace Tovik::DataModel::GUIWidgets
