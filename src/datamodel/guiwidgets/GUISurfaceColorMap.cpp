/*
 * Joins a surface viewer to its drawer in a mouse-insensitive widget, disconnecting the drawer
 * before it is destroyed.
 */
#include "datamodel/guiwidgets/GUISurfaceColorMap.h"

namespace Tovik::DataModel::GUIWidgets {

CGUISurfaceColorMap::CGUISurfaceColorMap()
    : m_drawer(m_viewer) {
    m_drawer.SetShowingWidget(this);
    SetMouseSensitive(false);
    ConnectGraphics();
}

CGUISurfaceColorMap::~CGUISurfaceColorMap() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
