/*
 * Keeps the curve graphics connected from construction to destruction, over a viewer member
 * declared before them.
 */
#include "datamodel/guiwidgets/GUICurveViewer.h"

namespace Tovik::DataModel::GUIWidgets {

CGUICurveViewer::CGUICurveViewer()
    : m_graphics(m_viewer) {
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUICurveViewer::~CGUICurveViewer() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
