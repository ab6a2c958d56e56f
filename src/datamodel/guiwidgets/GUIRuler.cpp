/*
 * Hosts ruler graphics over an axis configuration that the widget itself holds, directly or inside
 * a curve viewer.
 */
#include "datamodel/guiwidgets/GUIRuler.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIRuler::CGUIRuler()
    : m_graphics(m_config, CGUIRulerGraphics::kHorizontal) {
    SetMouseSensitive(false);
    ConnectGraphics();
}

CGUIRuler::~CGUIRuler() {
    DisconnectGraphics();
}

// The graphics keep a reference into m_viewer, which is declared first and therefore outlives
// them; the axis is fixed here for good.
CGUICurveRuler::CGUICurveRuler(bool vertical)
    : m_graphics(vertical ? m_viewer.GetYConfig() : m_viewer.GetXConfig(),
                 vertical ? CGUIRulerGraphics::kVertical : CGUIRulerGraphics::kHorizontal) {
    SetMouseSensitive(false);
    ConnectGraphics();
}

CGUICurveRuler::~CGUICurveRuler() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
