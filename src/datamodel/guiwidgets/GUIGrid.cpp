/*
 * Connects each grid's graphics on construction and disconnects them while they and their axes
 * still exist.
 */
#include "datamodel/guiwidgets/GUIGrid.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIGrid::CGUIGrid()
    : m_graphics(m_xConfig, m_yConfig) {
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIGrid::~CGUIGrid() {
    DisconnectGraphics();
}

// The axes belong to the viewer, so m_viewer must stay declared before m_graphics.
CGUICurveGridViewer::CGUICurveGridViewer()
    : m_graphics(m_viewer.GetXConfig(), m_viewer.GetYConfig()) {
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUICurveGridViewer::~CGUICurveGridViewer() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
