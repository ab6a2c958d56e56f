#pragma once

#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/guiwidgets/ColorScaleGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The colour scale widget: a parameter viewer configuration (connected by the skin loader to the
// parameter information that a neighbouring colour map shows) and its colour-scale graphics. It
// takes no mouse input. GUI thread only.
class CGUIColorScaleViewer : public GUI::CLightWidget {
public:
    CGUIColorScaleViewer();
    ~CGUIColorScaleViewer() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CParamViewerConfig& GetViewerConfig() { return m_config; }
    CColorScaleGraphics& GetColorScaleGraphics() { return m_graphics; }

private:
    Controls::CParamViewerConfig m_config;
    CColorScaleGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
