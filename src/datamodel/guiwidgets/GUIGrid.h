#pragma once

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/guiwidgets/GridGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// A grid over two axes of its own, each bound by the skin loader to a parameter information.
// Not mouse sensitive unless the skin says so. GUI thread only.
class CGUIGrid : public GUI::CLightWidget {
public:
    CGUIGrid();
    ~CGUIGrid() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CParamViewerConfig& GetXConfig() { return m_xConfig; }
    Controls::CParamViewerConfig& GetYConfig() { return m_yConfig; }
    CGridGraphics& GetGridGraphics() { return m_graphics; }

private:
    Controls::CParamViewerConfig m_xConfig;
    Controls::CParamViewerConfig m_yConfig;
    CGridGraphics m_graphics;
};

// A grid over the axes of a curve viewer, so that it follows a curve's axes and zoom; drawn
// unrotated whatever the viewer's orientation. GUI thread only.
class CGUICurveGridViewer : public GUI::CLightWidget {
public:
    CGUICurveGridViewer();
    ~CGUICurveGridViewer() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CCurveViewer& GetCurveViewer() { return m_viewer; }
    CGridGraphics& GetGridGraphics() { return m_graphics; }

private:
    Controls::CCurveViewer m_viewer;
    CGridGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
