/*
 * Draws the value labels of an axis by moving a single text drawer along it. For each label, a
 * private parameter is set to the value at a position, the text viewer turns it into text, and the
 * surface transform is shifted to the label's place. Drawing starts at the default position, then
 * goes up and down from there. Setters only store a change and invalidate.
 */
#include "datamodel/guiwidgets/GUIRulerGraphics.h"

#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/guiwidgets/AxisPixelWalk.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

// The configuration is kept by reference and must outlive this object, whose destructor still
// unsubscribes from it.
CGUIRulerGraphics::CGUIRulerGraphics(Controls::IParamViewerConfig& config, int orientation)
    : m_orientation(orientation)
    , m_config(config)
    , m_textViewer(&m_param)
    , m_textDrawer(m_textViewer, false)
    , m_redrawCommand(this, &CGUIRulerGraphics::Redraw) {
    m_textDrawer.SetTransparentBackground(true);
    m_config.GetChangedEvent().AddListener(&m_redrawCommand);
}

CGUIRulerGraphics::~CGUIRulerGraphics() {
    m_config.GetChangedEvent().RemoveListener(&m_redrawCommand);
}

// Resizes the drawer at once, because centring a horizontal label needs the width of this very
// text; call it before place().
void CGUIRulerGraphics::MakeLabel(double position) {
    m_param.SetValue(m_config.PositionToValue(position));
    m_textDrawer.UpdateSize();
}

void CGUIRulerGraphics::DrawLabel(Graphics::IDrawSurface& surface) {
    m_drawnLabels.emplace_back(m_textViewer.GetValue());
    m_textDrawer.Draw(surface);
}

void CGUIRulerGraphics::Draw(Graphics::IDrawSurface& surface) {
    // Cleared ahead of the early returns, so a draw without labels leaves the list empty.
    m_drawnLabels.clear();
    const Objects::IConstParamInfo* info = m_config.GetParamInfo();
    if (!info)
        return;
    const Core::C2DSize size = GetSize();
    const double visible = m_config.GetVisiblePositionsCount();
    const double count = visible < 0 ? size.width : visible;
    // One position or fewer would make the step 1 / (count - 1) infinite or negative.
    if (count <= 1)
        return;
    m_param.m_info.Set(*info);

    const bool vertical = m_orientation == kVertical;
    // Horizontal labels fit their width to the text and keep the widget's height; vertical ones do
    // the reverse.
    m_textDrawer.SetAutoSize(!vertical, vertical);
    m_textDrawer.SetSize(size);
    m_textDrawer.UpdateSize();
    const int length = vertical ? size.height : size.width;
    // With a length of 100 and a margin of 5 the scale is 89, so positions 0 to 1 span pixels 0 to
    // 89. A count of 11 gives a step of 0.1.
    const SAxisPixelWalk walk{length - 2.0 * m_margin - 1, m_config.GetDefaultPosition(false),
                              1.0 / (count - 1)};
    Graphics::IDrawTransform& transform = surface.GetTransform();
    // The label's place along the axis, its near edge when not centred.
    const auto place = [&](std::int64_t pixel) -> double {
        // Vertical axes grow upwards: with height 100 and margin 5, pixel 0 lies at y 95 and pixel
        // 89 at y 6.
        if (vertical)
            return size.height - static_cast<double>(pixel) - m_margin;
        const int half = m_centered ? m_textDrawer.GetSize().width / 2 : 0;
        return m_margin + static_cast<double>(pixel) - half;
    };
    // Translations add up on the surface, so each move applies only the difference from the
    // previous label's place.
    const auto move = [&](double from, double to) {
        if (vertical)
            transform.Translate(0, to - from);
        else
            transform.Translate(to - from, 0);
    };

    MakeLabel(walk.origin);
    m_textViewer.Update(); // a new parameter information shows even with an unchanged value
    m_textDrawer.UpdateSize();
    // One shift by half the first label's height serves all vertical labels, as it stays in the
    // transform; horizontal centring is worked out per label because widths differ.
    if (vertical && m_centered)
        transform.Translate(0, -(m_textDrawer.GetSize().height / 2));
    std::int64_t firstPixel = walk.Pixel(walk.origin);
    double at = place(firstPixel);
    move(0, at);
    DrawLabel(surface);
    if (!(walk.scale > 0))
        return; // every position falls on the one pixel already labelled

    // Only pixel and index restart for the downward pass. The variable at still holds the last
    // upward label's place, so the first move downwards also undoes the whole upward travel.
    for (int direction : {1, -1}) {
        std::int64_t pixel = firstPixel;
        std::int64_t k = walk.NextIndex(0, pixel, direction);
        for (;;) {
            const double position = walk.PositionOfIndex(k);
            // Half a step of slack keeps an end label whose position is slightly off through
            // rounding: with step 0.1 the passes stop beyond 1.05 and below -0.05.
            if (direction > 0 ? position > 1 + walk.step / 2 : position < -walk.step / 2)
                break;
            MakeLabel(position);
            pixel = walk.PixelOfIndex(k);
            const double next = place(pixel);
            move(at, next);
            at = next;
            DrawLabel(surface);
            k = walk.NextIndex(k, pixel, direction);
        }
    }
}

void CGUIRulerGraphics::SetOrientation(int orientation) {
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    Invalidate();
}

void CGUIRulerGraphics::SetMargin(int margin) {
    // A negative margin would lay labels out past the widget's ends: more labels than pixels.
    margin = std::max(margin, 0);
    // Compared after clamping, so passing -5 when the margin is already 0 redraws nothing.
    if (margin == m_margin)
        return;
    m_margin = margin;
    Invalidate();
}

void CGUIRulerGraphics::SetCentered(bool centered) {
    if (centered == m_centered)
        return;
    m_centered = centered;
    Invalidate();
}

// The drawer holds the only copy of the colour, so the comparison reads it from there.
void CGUIRulerGraphics::SetColor(const Core::CColor& color) {
    if (color == m_textDrawer.GetTextColor())
        return;
    m_textDrawer.SetTextColor(color);
    Invalidate();
}

void CGUIRulerGraphics::SetFont(const Graphics::IFont& font) {
    m_textDrawer.SetFont(font);
    Invalidate();
}

// Measures the text the drawer holds at the time of the call and keeps the widget's width.
void CGUIRulerGraphics::AdjustHeightToText() {
    m_textDrawer.SetAutoSize(true, true);
    m_textDrawer.UpdateSize();
    const int height = m_textDrawer.GetSize().height;
    // A zero height leaves the widget's size as it was instead of collapsing it.
    if (height != 0)
        SetSize(Core::C2DSize(GetSize().width, height));
    // Draw sets the auto-size flags again for its orientation, so switching them off here does not
    // affect the labels.
    m_textDrawer.SetAutoSize(false, false);
}

} // namespace Tovik::DataModel::GUIWidgets
