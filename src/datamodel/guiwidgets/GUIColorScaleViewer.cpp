/*
 * Keeps the colour-scale graphics connected for the widget's whole lifetime, drawing from a
 * configuration member built before them.
 */
#include "datamodel/guiwidgets/GUIColorScaleViewer.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIColorScaleViewer::CGUIColorScaleViewer()
    : m_graphics(m_config) {
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIColorScaleViewer::~CGUIColorScaleViewer() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
