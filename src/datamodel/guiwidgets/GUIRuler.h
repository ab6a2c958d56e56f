#pragma once

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/guiwidgets/GUIRulerGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// A ruler over an axis of its own, bound by the skin loader to a parameter information;
// horizontal unless set otherwise. Not mouse sensitive. GUI thread only.
class CGUIRuler : public GUI::CLightWidget {
public:
    CGUIRuler();
    ~CGUIRuler() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CParamViewerConfig& GetConfig() { return m_config; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_graphics; }

private:
    Controls::CParamViewerConfig m_config;
    CGUIRulerGraphics m_graphics;
};

// The scale of one axis of a curve viewer: the x axis written horizontally (vertical false) or
// the y axis written vertically. Not mouse sensitive. GUI thread only.
class CGUICurveRuler : public GUI::CLightWidget {
public:
    explicit CGUICurveRuler(bool vertical);
    ~CGUICurveRuler() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    Controls::CCurveViewer& GetCurveViewer() { return m_viewer; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_graphics; }

private:
    Controls::CCurveViewer m_viewer;
    CGUIRulerGraphics m_graphics;
};

// The x scale of a curve.
class CGUIXCurveRuler : public CGUICurveRuler {
public:
    CGUIXCurveRuler()
        : CGUICurveRuler(false) {}
};

// The y scale of a curve.
class CGUIYCurveRuler : public CGUICurveRuler {
public:
    CGUIYCurveRuler()
        : CGUICurveRuler(true) {}
};

} // namespace Tovik::DataModel::GUIWidgets
