#pragma once

#include "datamodel/controls/ParamControl.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// Writes the pointer's place over a rectangle into two param controls while it moves with no
// button held: x from 0 at the left column to 1 at the right one, y from 0 at the bottom row to 1
// at the top one. No gesture: hosts see plain value changes. Outside the rectangle, and on an
// axis one pixel long, nothing is written.
//
// Borrows the size source (the widget's graphics) and both controls, which outlive it. GUI
// thread only.
class CMouseCoordinatesMouseControl : public GUI::CMouseTarget {
public:
    CMouseCoordinatesMouseControl(GUI::IMouseTarget* next, const Graphics::IConst2DSize& size,
                                  Controls::IParamControl& x, Controls::IParamControl& y);

    void OnMouseMove(const GUI::IMouseEvent& event) override;

protected:
    Core::C2DSize GetSize() const { return m_size.GetSize(); }

private:
    const Graphics::IConst2DSize& m_size;
    Controls::IParamControl& m_x;
    Controls::IParamControl& m_y;
};

// The invisible pad of a skin's XY_PARAM_PAD: two parameters follow the pointer over it.
//
// Owns its param controls, empty graphics and mouse control; borrows the parameters (which must
// outlive the controls' connections; either may be null and connected later). The keyboard is
// not handled. GUI thread of its window only.
class CGUIParamMouseCoordinates : public GUI::CLightWidget {
public:
    explicit CGUIParamMouseCoordinates(ICaptureParam* xParam = nullptr,
                                       ICaptureParam* yParam = nullptr);
    ~CGUIParamMouseCoordinates() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    Controls::CParamControl& GetXParamControl() { return m_x; }
    Controls::CParamControl& GetYParamControl() { return m_y; }
    CMouseCoordinatesMouseControl& GetMouseControl() { return m_mouseControl; }

private:
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CMouseCoordinatesMouseControl m_mouseControl;
};

} // namespace Tovik::DataModel::GUIWidgets
