#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/MouseCoordinatesPad.h"
#include "graphics/drawing/ColorDrawer.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The selection rectangle of a zoom selector: an outline at the selection's place, nothing
// elsewhere. Transparent, hit everywhere. Owns its rectangle graphics. GUI thread only.
class CGUIXYZoomSelectorGraphics : public Graphics::C2DGraphicsBase {
public:
    CGUIXYZoomSelectorGraphics();
    ~CGUIXYZoomSelectorGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }
    void SetScale(double scale) override;

    // Moves the outline there; asks for redraws of the old and the new place when it changed.
    void SetSelection(const Core::C2DRectangle& selection);
    Core::C2DRectangle GetSelection() const;
    Graphics::C2DRectangleGraphics& GetRectangleGraphics() { return m_rectangle; }

private:
    void ForwardInvalidate(const Core::C2DRectangle& rectangle);

    Graphics::C2DRectangleGraphics m_rectangle;
    Core::TArgCommand<CGUIXYZoomSelectorGraphics, const Core::C2DRectangle&> m_forwarder;
    Core::C2DPoint m_origin;
};

// The selector's mouse input: a left drag selects a rectangle that the release turns into zoom
// factors and offsets of x and y (the selection then fills the pad); a right click or a left
// click with the reset modifier returns them to their defaults. The four zoom and offset
// controls are in one gesture from press to release. x and y follow the pointer as on the
// mouse-coordinates pad, also while selecting.
//
// Borrows the graphics and the six controls, which outlive it. GUI thread only.
class CGUIXYZoomSelectorMouseControl : public CMouseCoordinatesMouseControl {
public:
    struct SControls {
        Controls::IParamControl& x;
        Controls::IParamControl& y;
        Controls::IParamControl& xZoom;
        Controls::IParamControl& yZoom;
        Controls::IParamControl& xOffset;
        Controls::IParamControl& yOffset;
    };

    CGUIXYZoomSelectorMouseControl(GUI::IMouseTarget* next, CGUIXYZoomSelectorGraphics& graphics,
                                   const SControls& controls);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;

    // Numbered as the events' modifier keys: 0 Alt, 1 Shift, 3 Control.
    void SetResetModifierKey(int key) { m_resetModifierKey = key; }

private:
    void BeginCaptures();
    void EndCaptures();
    void ResetZoom();
    void ApplySelection(Core::C2DPoint release);

    CGUIXYZoomSelectorGraphics& m_graphics;
    SControls m_controls;
    Core::C2DPoint m_selectionStart;
    bool m_selecting = false;
    int m_resetModifierKey = 0;
};

// The transparent pad of a skin's XY_ZOOM_SELECT_PAD, laid over a plot: a rectangle dragged on
// it zooms the plot's x and y axes onto the selection; x and y follow the pointer.
//
// Owns its six param controls (x, y, x zoom, y zoom, x offset, y offset; unconnected at
// construction, bound by the skin loader), graphics and mouse control; borrows the parameters,
// which must outlive the connections. GUI thread of its window only.
class CGUIXYZoomSelector : public GUI::CLightWidget {
public:
    CGUIXYZoomSelector();
    ~CGUIXYZoomSelector() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    Controls::CParamControl& GetXParamControl() { return m_x; }
    Controls::CParamControl& GetYParamControl() { return m_y; }
    Controls::CParamControl& GetXZoomParamControl() { return m_xZoom; }
    Controls::CParamControl& GetYZoomParamControl() { return m_yZoom; }
    Controls::CParamControl& GetXOffsetParamControl() { return m_xOffset; }
    Controls::CParamControl& GetYOffsetParamControl() { return m_yOffset; }
    CGUIXYZoomSelectorGraphics& GetSelectorGraphics() { return m_graphics; }
    CGUIXYZoomSelectorMouseControl& GetMouseControl() { return m_mouseControl; }

private:
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_xZoom;
    Controls::CParamControl m_yZoom;
    Controls::CParamControl m_xOffset;
    Controls::CParamControl m_yOffset;
    CGUIXYZoomSelectorGraphics m_graphics;
    CGUIXYZoomSelectorMouseControl m_mouseControl;
};

} // namespace Tovik::DataModel::GUIWidgets
