/*
 * Shows a parameter's position through a viewer that the meter graphics read, together with the
 * widget's own state, which selects the image set.
 */
#include "datamodel/guiwidgets/GUIImageParamLinearMeter.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIImageParamLinearMeterGraphics::CGUIImageParamLinearMeterGraphics(
    Controls::IParamViewer& viewer, const Core::TIConstValue<GUI::IWidgetBase::EWidgetState>& state)
    : TGUISkinParamLinearMeterGraphics(viewer, state) {
    // Called in this body because virtual calls reach this class's StateToImageIndex only once the
    // base constructor has finished.
    OnStateChanged();
    OnPositionChanged();
}

int CGUIImageParamLinearMeterGraphics::StateToImageIndex(
    GUI::IWidgetBase::EWidgetState state) const {
    return state == GUI::IWidgetBase::kStateDisabled ? InactiveWidget::kDisabled
                                                     : InactiveWidget::kNormal;
}

// The state comes from the base widget and m_viewer is declared before m_graphics, so both
// references name built objects.
CGUIImageParamLinearMeter::CGUIImageParamLinearMeter(IConstCaptureParam* param)
    : m_viewer(param)
    , m_graphics(m_viewer, GetState()) {
    SetMouseSensitive(false);
    ConnectGraphics();
}

CGUIImageParamLinearMeter::~CGUIImageParamLinearMeter() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
