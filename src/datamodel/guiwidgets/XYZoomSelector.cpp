#include "datamodel/guiwidgets/XYZoomSelector.h"

#include "graphics/drawing/DrawSurface.h"
#include "gui/input/Events.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

CGUIXYZoomSelectorGraphics::CGUIXYZoomSelectorGraphics()
    : m_forwarder(this, &CGUIXYZoomSelectorGraphics::ForwardInvalidate) {
    m_rectangle.GetInvalidateEvent().AppendListener(&m_forwarder);
}

CGUIXYZoomSelectorGraphics::~CGUIXYZoomSelectorGraphics() {
    m_rectangle.GetInvalidateEvent().RemoveListener(&m_forwarder);
}

void CGUIXYZoomSelectorGraphics::Draw(Graphics::IDrawSurface& surface) {
    surface.SaveState();
    surface.GetTransform().Translate(m_origin.x, m_origin.y);
    m_rectangle.Draw(surface);
    surface.RestoreState();
}

bool CGUIXYZoomSelectorGraphics::HitTest(const Core::C2DPoint&) {
    return true;
}

bool CGUIXYZoomSelectorGraphics::SetOpacity(double opacity) {
    return m_rectangle.SetOpacity(opacity);
}

void CGUIXYZoomSelectorGraphics::SetScale(double) {}

Core::C2DRectangle CGUIXYZoomSelectorGraphics::GetSelection() const {
    return {m_origin, m_rectangle.GetSize()};
}

void CGUIXYZoomSelectorGraphics::SetSelection(const Core::C2DRectangle& selection) {
    const Core::C2DRectangle old = GetSelection();
    if (old == selection)
        return;
    m_origin = selection.GetPosition();
    m_rectangle.SetSize(selection.GetSize());
    GetInvalidateEvent().Notify(old);
    GetInvalidateEvent().Notify(selection);
}

void CGUIXYZoomSelectorGraphics::ForwardInvalidate(const Core::C2DRectangle& rectangle) {
    // The outline's own coordinates, moved to where it is drawn.
    GetInvalidateEvent().Notify(Core::C2DRectangle(
        rectangle.x + m_origin.x, rectangle.y + m_origin.y, rectangle.width, rectangle.height));
}

CGUIXYZoomSelectorMouseControl::CGUIXYZoomSelectorMouseControl(GUI::IMouseTarget* next,
                                                               CGUIXYZoomSelectorGraphics& graphics,
                                                               const SControls& controls)
    : CMouseCoordinatesMouseControl(next, graphics, controls.x, controls.y)
    , m_graphics(graphics)
    , m_controls(controls) {}

void CGUIXYZoomSelectorMouseControl::BeginCaptures() {
    m_controls.xZoom.BeginCapture();
    m_controls.yZoom.BeginCapture();
    m_controls.xOffset.BeginCapture();
    m_controls.yOffset.BeginCapture();
}

void CGUIXYZoomSelectorMouseControl::EndCaptures() {
    m_controls.xZoom.EndCapture();
    m_controls.yZoom.EndCapture();
    m_controls.xOffset.EndCapture();
    m_controls.yOffset.EndCapture();
}

void CGUIXYZoomSelectorMouseControl::ResetZoom() {
    m_controls.xZoom.ResetToDefault();
    m_controls.yZoom.ResetToDefault();
    m_controls.xOffset.ResetToDefault();
    m_controls.yOffset.ResetToDefault();
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
    if (event.IsModifierKeyDown(m_resetModifierKey)) {
        BeginCaptures();
        ResetZoom();
        EndCaptures();
    } else {
        m_selecting = true;
        m_selectionStart = event.GetPosition();
        m_graphics.SetSelection(Core::C2DRectangle(m_selectionStart, {1, 1}));
        BeginCaptures();
    }
    CMouseTarget::OnLeftButtonDown(event);
}

bool CGUIXYZoomSelectorMouseControl::OnMouseDrag(const GUI::IMouseEvent& event) {
    if (m_selecting) {
        Core::C2DRectangle selection =
            Core::C2DRectangle::FromCorners(m_selectionStart, event.GetPosition());
        selection.Normalize();
        m_graphics.SetSelection(selection);
    }
    OnMouseMove(event);
    return true;
}

void CGUIXYZoomSelectorMouseControl::ApplySelection(Core::C2DPoint p) {
    const Core::C2DSize size = GetSize();
    if (size.width <= 1 || size.height <= 1)
        return;
    const double w1 = size.width - 1;
    const double h1 = size.height - 1;
    const double zx = m_controls.x.GetZoom();
    const double ox = m_controls.x.GetZoomOffset();
    const double zy = m_controls.y.GetZoom();
    const double oy = m_controls.y.GetZoomOffset();

    // Only the pixels that show the parameters' full range can be selected.
    const int xLow = Core::TruncateToPixel(0.5 - w1 * (zx - 1) * ox);
    const int xHigh = Core::TruncateToPixel((zx - (zx - 1) * ox) * w1 + 0.5);
    const int yLow = Core::TruncateToPixel(0.5 - h1 * (1 - oy) * (zy - 1));
    const int yHigh = Core::TruncateToPixel((zy - (1 - oy) * (zy - 1)) * h1 + 0.5);
    p.x = std::max(xLow, std::min(p.x, xHigh));
    p.y = std::max(yLow, std::min(p.y, yHigh));

    Core::C2DRectangle r = Core::C2DRectangle::FromCorners(m_selectionStart, p);
    r.Normalize();
    m_graphics.SetSelection(r);
    const double x0 = r.x, x1 = double(r.x) + r.width;
    const double y0 = r.y, y1 = double(r.y) + r.height;

    // The selection's centre in unzoomed positions (y runs upward).
    const double cx = ((x0 + x1) * 0.5 / w1 + (zx - 1) * ox) / zx;
    const double cy = (1 - (y0 + y1) * 0.5 / h1 + (zy - 1) * oy) / zy;
    double nx = zx * (r.width > 1 ? size.width / double(r.width) : 1.0);
    double ny = zy * (r.height > 1 ? size.height / double(r.height) : 1.0);

    // The parameters limit the zooms (a maximum zoom); the offsets follow what they took.
    if (ICaptureParam* param = m_controls.xZoom.GetWritableParam()) {
        param->SetValue(nx);
        nx = param->GetValue();
    }
    if (ICaptureParam* param = m_controls.yZoom.GetWritableParam()) {
        param->SetValue(ny);
        ny = param->GetValue();
    }
    // The offset that puts the selection's centre in the middle of the zoomed view.
    if (ICaptureParam* param = m_controls.xOffset.GetWritableParam(); param && nx != 1)
        param->SetValue((nx * cx - 0.5) / (nx - 1));
    if (ICaptureParam* param = m_controls.yOffset.GetWritableParam(); param && ny != 1)
        param->SetValue((ny * cy - 0.5) / (ny - 1));
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
    if (m_selecting) {
        m_selecting = false;
        ApplySelection(event.GetPosition());
        EndCaptures();
        m_graphics.SetSelection(Core::C2DRectangle(event.GetPosition(), {0, 0}));
    }
    CMouseTarget::OnLeftButtonUp(event);
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonDown(const GUI::IMouseEvent&) {
    BeginCaptures();
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonUp(const GUI::IMouseEvent&) {
    ResetZoom();
    EndCaptures();
}

CGUIXYZoomSelector::CGUIXYZoomSelector()
    : m_mouseControl(&CLightWidget::GetMouseTargetChain(), m_graphics,
                     {m_x, m_y, m_xZoom, m_yZoom, m_xOffset, m_yOffset}) {
    ConnectGraphics();
}

CGUIXYZoomSelector::~CGUIXYZoomSelector() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
