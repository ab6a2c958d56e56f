#pragma once

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/guiwidgets/XYCurvesGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The XY curves graph widget: two curve viewers (bound by the skin loader) and the graphics
// plotting one curve against the other. Not mouse sensitive unless the skin says so. GUI thread
// only.
class CXYCurvesViewer : public GUI::CLightWidget {
public:
    CXYCurvesViewer();
    ~CXYCurvesViewer() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CCurveViewer& GetXCurveViewer() { return m_xViewer; }
    Controls::CCurveViewer& GetYCurveViewer() { return m_yViewer; }
    CXYCurvesGraphics& GetXYGraphics() { return m_graphics; }

private:
    Controls::CCurveViewer m_xViewer;
    Controls::CCurveViewer m_yViewer;
    CXYCurvesGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
