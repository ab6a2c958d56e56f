#pragma once

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/guiwidgets/CurveGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The curve graph widget: a curve viewer (bound by the skin loader) and its curve graphics. Not
// mouse sensitive unless the skin says so. GUI thread only.
class CGUICurveViewer : public GUI::CLightWidget {
public:
    CGUICurveViewer();
    ~CGUICurveViewer() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CCurveViewer& GetCurveViewer() { return m_viewer; }
    CCurveGraphics& GetCurveGraphics() { return m_graphics; }

private:
    Controls::CCurveViewer m_viewer;
    CCurveGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
