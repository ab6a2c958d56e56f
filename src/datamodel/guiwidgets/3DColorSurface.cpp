/*
 * Draws the viewed surface as a grid of coloured quads, one column along x after another. The
 * heights and colours of the previous column are cached, so each grid point is evaluated once
 * although up to four quads share it. The setters notify only real changes, and the viewer's
 * changed event is tied to the redraw command.
 */
#include "datamodel/guiwidgets/3DColorSurface.h"

#include "datamodel/guiwidgets/3DAxisSampling.h"
#include "gl/GlHeaders.h"

#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

namespace {

constexpr int kDefaultSamples = 128;

GLenum PolygonModeOf(int style) {
    switch (style) {
    case k3DDrawPoints:
        return GL_POINT;
    case k3DDrawWireframe:
        return GL_LINE;
    default:
        return GL_FILL;
    }
}

} // namespace

C3DColorSurface::C3DColorSurface() {
    // The range gets its initial colours here because the setters return early for a colour that
    // is already stored.
    m_range.SetLowColor(m_lowColor);
    m_range.SetHighColor(m_highColor);
    m_viewer.GetChangedEvent().AddListener(&GetRedrawCommand());
}

C3DColorSurface::~C3DColorSurface() {
    m_viewer.GetChangedEvent().RemoveListener(&GetRedrawCommand());
}

void C3DColorSurface::SetLowColor(const Core::CColor& color) {
    if (color == m_lowColor)
        return;
    m_lowColor = color;
    m_range.SetLowColor(color);
    NotifyChanged();
}

void C3DColorSurface::SetHighColor(const Core::CColor& color) {
    if (color == m_highColor)
        return;
    m_highColor = color;
    m_range.SetHighColor(color);
    NotifyChanged();
}

void C3DColorSurface::SetDrawStyle(int style) {
    if (style == m_drawStyle)
        return;
    m_drawStyle = style;
    NotifyChanged();
}

C3DColorSurface::SRGB C3DColorSurface::ColorAt(double z) const {
    SRGB color{};
    m_range.GetColorValues(z, color.red, color.green, color.blue);
    return color;
}

void C3DColorSurface::Draw() {
    const S3DAxisSampling xs =
        Sample3DAxis(m_viewer.GetXConfig(), kDefaultSamples, kMaxSamplesPerAxis);
    const S3DAxisSampling ys =
        Sample3DAxis(m_viewer.GetYConfig(), kDefaultSamples, kMaxSamplesPerAxis);
    // A quad needs two samples each way; returning here, before glBegin, also keeps rows - 1 valid
    // below.
    if (xs.count < 2 || ys.count < 2)
        return;
    const double opacity = GetOpacity();
    // Has to come before glBegin: OpenGL does not allow changing the polygon mode until glEnd.
    glPolygonMode(GL_FRONT_AND_BACK, PolygonModeOf(m_drawStyle));
    glBegin(GL_QUADS);
    const auto rows = static_cast<std::size_t>(ys.count);
    m_zCache.resize(rows);
    m_colorCache.resize(rows);
    auto rowY = [&](std::size_t k) {
        return ys.first + static_cast<double>(k) * ys.step;
    };
    for (std::size_t k = 0; k < rows; ++k) {
        // Unclipped, so heights outside 0..1 keep their shape instead of flattening at the limits.
        m_zCache[k] = m_viewer.EvaluatePosition(xs.first, rowY(k), false);
        m_colorCache[k] = ColorAt(m_zCache[k]);
    }
    auto vertex = [opacity](double x, double y, double z, const SRGB& color) {
        glColor4d(color.red, color.green, color.blue, opacity);
        glVertex3d(x, y, z);
    };
    for (int j = 0; j + 1 < xs.count; ++j) {
        const double x = xs.first + j * xs.step;
        const double nextX = x + xs.step;
        // The new column replaces the cached one row by row, once each row is used.
        double z = m_viewer.EvaluatePosition(nextX, rowY(0), false);
        SRGB color = ColorAt(z);
        for (std::size_t k = 0; k + 1 < rows; ++k) {
            const double aboveZ = m_viewer.EvaluatePosition(nextX, rowY(k + 1), false);
            const SRGB aboveColor = ColorAt(aboveZ);
            // One non-finite corner drops the whole quad and leaves a hole; the caches below still
            // advance for the next quads.
            if (std::isfinite(m_zCache[k]) && std::isfinite(z) && std::isfinite(aboveZ) &&
                std::isfinite(m_zCache[k + 1])) {
                vertex(x, rowY(k), m_zCache[k], m_colorCache[k]);
                vertex(nextX, rowY(k), z, color);
                vertex(nextX, rowY(k + 1), aboveZ, aboveColor);
                vertex(x, rowY(k + 1), m_zCache[k + 1], m_colorCache[k + 1]);
            }
            // Row k is free once its quad is done, while row k + 1 still holds the old column that
            // the next quad needs.
            m_zCache[k] = z;
            m_colorCache[k] = color;
            z = aboveZ;
            color = aboveColor;
        }
        // The top row starts no quad, so the loop leaves it out; without this the next column
        // would use an outdated height there.
        m_zCache[rows - 1] = z;
        m_colorCache[rows - 1] = color;
    }
    glEnd();
}

} // namespace Tovik::DataModel::GUIWidgets
