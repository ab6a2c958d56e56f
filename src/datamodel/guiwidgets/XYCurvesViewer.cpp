#include "datamodel/guiwidgets/XYCurvesViewer.h"

namespace Tovik::DataModel::GUIWidgets {

CXYCurvesViewer::CXYCurvesViewer()
    : m_graphics(m_xViewer, m_yViewer) {
    ConnectGraphics();
    SetMouseSensitive(false);
}

CXYCurvesViewer::~CXYCurvesViewer() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
