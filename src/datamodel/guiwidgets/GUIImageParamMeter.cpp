/*
 * Builds a viewer, a state and two-image film-strip graphics on one another, attaching the
 * graphics last and detaching them before they are destroyed.
 */
#include "datamodel/guiwidgets/GUIImageParamMeter.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIImageParamMeter::CGUIImageParamMeter(IConstCaptureParam* param)
    : m_viewer(param)
    , m_state(*this)
    , m_graphics(m_viewer, m_state) {
    m_graphics.SetImagesCount(2);
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIImageParamMeter::~CGUIImageParamMeter() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
