#pragma once

#include "datamodel/controls/SurfaceViewer.h"
#include "datamodel/guiwidgets/SurfaceColorMapDrawer.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The surface colour map widget: a surface viewer (bound by the skin loader) shown through its
// colour-map drawer. It takes no mouse input. GUI thread only.
class CGUISurfaceColorMap : public GUI::CLightWidget {
public:
    CGUISurfaceColorMap();
    ~CGUISurfaceColorMap() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
    Controls::CSurfaceViewer& GetSurfaceViewer() { return m_viewer; }
    CGUISurfaceColorMapDrawer& GetDrawer() { return m_drawer; }

private:
    Controls::CSurfaceViewer m_viewer;
    CGUISurfaceColorMapDrawer m_drawer;
};

} // namespace Tovik::DataModel::GUIWidgets
