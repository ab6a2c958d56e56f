/*
 * Paints a colour legend as a strip one pixel thick that is stretched over the graphics. Draw
 * takes the number of colours from GetColorCount, turns each place along the strip into a
 * parameter value and that value into a colour, then hands the bitmap to the surface.
 * Configuration changes arrive through the redraw command, registered from construction to
 * destruction; the strip is recomputed at each Draw.
 */
#include "datamodel/guiwidgets/ColorScaleGraphics.h"

#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/guiwidgets/ColorMapPixels.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/DrawSurface.h"

namespace Tovik::DataModel::GUIWidgets {

CColorScaleGraphics::CColorScaleGraphics(Controls::IParamViewerConfig& config)
    : m_redrawCommand(this, &CColorScaleGraphics::Redraw)
    , m_config(config) {
    m_config.GetChangedEvent().AddListener(&m_redrawCommand);
}

CColorScaleGraphics::~CColorScaleGraphics() {
    m_config.GetChangedEvent().RemoveListener(&m_redrawCommand);
}

bool CColorScaleGraphics::SetOpacity(double opacity) {
    // Draw puts the opacity into the alpha of the pixels and gives the surface 1.0, so that it is
    // not applied twice.
    m_opacity = opacity;
    return true;
}

void CColorScaleGraphics::SetLowColor(const Core::CColor& color) {
    m_colorRange.SetLowColor(color);
    Invalidate();
}

void CColorScaleGraphics::SetHighColor(const Core::CColor& color) {
    m_colorRange.SetHighColor(color);
    Invalidate();
}

void CColorScaleGraphics::SetOrientation(int orientation) {
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    Invalidate();
}

// A wide integer parameter gets one colour per pixel, not one per position.
int CColorScaleGraphics::GetColorCount() const {
    if (!m_config.GetParamInfo())
        return 0;
    const Core::C2DSize size = GetSize();
    // Along 300 pixels, 11 visible positions give 11 colours, 1000 positions give 300, and a
    // continuous axis (negative count) gives 300.
    return AxisSampleCount(m_config.GetVisiblePositionsCount(),
                           m_orientation == 1 ? size.height : size.width, 1.0);
}

bool CColorScaleGraphics::IsTransparent() {
    return GetColorCount() < 1 || OpacityToAlpha(m_opacity) < 255;
}

void CColorScaleGraphics::Draw(Graphics::IDrawSurface& surface) {
    const int count = GetColorCount();
    const bool vertical = m_orientation == 1;
    // Without a parameter the count is 0, and the dereference of the parameter info below relies
    // on this call giving null for an empty strip.
    std::uint32_t* pixels = vertical ? PrepareColorMapBitmap(m_bitmap, 1, count)
                                     : PrepareColorMapBitmap(m_bitmap, count, 1);
    if (!pixels)
        return;
    const Objects::IConstParamInfo& info = *m_config.GetParamInfo();
    const double min = info.GetMin();
    const double range = info.GetMax() - min;
    const std::uint32_t alpha = OpacityToAlpha(m_opacity);
    for (int i = 0; i < count; ++i) {
        // The top row of a vertical scale is the highest position.
        const double position = SamplePosition(vertical ? count - 1 - i : i, count);
        const double offset = m_config.PositionToValue(position) - min;
        // With a minimum of 10 and a maximum of 30, the value 15 gives 5 / 20 = 0.25. When both
        // are equal the offset stays undivided, which avoids a division by zero.
        const double x = range == 0 ? offset : offset / range;
        pixels[i] = ColorRangePixel(m_colorRange, x, alpha);
    }
    const Core::C2DSize size = GetSize();
    const Core::C2DRectangle source =
        vertical ? Core::C2DRectangle(0, 0, 1, count) : Core::C2DRectangle(0, 0, count, 1);
    // Pad extension: the strip keeps its colours up to its edges and across its whole thickness.
    surface.DrawBitmapScaled(m_bitmap, source, Core::C2DRectangle(0, 0, size.width, size.height),
                             Graphics::kFilterBilinear, 1.0, true);
}

} // namespace Tovik::DataModel::GUIWidgets
