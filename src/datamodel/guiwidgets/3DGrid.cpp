/*
 * Draws the grid as immediate-mode GL lines. Draw turns each axis into a first, last, origin and
 * step; WalkLines then calls back once per line position, and the callback emits two segments, one
 * in each plane the line belongs to. The constructor hooks the redraw command to the three axis
 * configurations and the destructor unhooks it. Draw reads the axes afresh each time and keeps
 * nothing between calls.
 */
#include "datamodel/guiwidgets/3DGrid.h"

#include "datamodel/guiwidgets/3DAxisSampling.h"
#include "gl/GlHeaders.h"

#include <cmath>
#include <cstdint>

namespace Tovik::DataModel::GUIWidgets {

namespace {

constexpr int kDefaultGridSamples = 11;

struct SAxisLines {
    double first, last, origin, step;
};

// Runs draw at the origin and at every step from it out to both ends (a quarter step of
// tolerance keeps the last line); at most maxLines calls.
template <class TDraw>
void WalkLines(const SAxisLines& axis, int maxLines, TDraw draw) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones; a
    // zero step would repeat the origin until maxLines ran out.
    if (!(axis.step > 0.0) || !std::isfinite(axis.origin))
        return;
    // With last at 1 and a step of 0.1, positions below 1.025 pass, so rounding in 10 * 0.1 cannot
    // lose the end line.
    const double tolerance = axis.step / 4;
    std::int64_t drawn = 0;
    for (std::int64_t i = 0; drawn < maxLines; ++i, ++drawn) {
        const double at = axis.origin + static_cast<double>(i) * axis.step;
        if (!(at < axis.last + tolerance))
            break;
        draw(at);
    }
    // Starts at 1 because the origin belongs to the first loop; drawn carries over, so the cap
    // covers both directions together.
    for (std::int64_t i = 1; drawn < maxLines; ++i, ++drawn) {
        const double at = axis.origin - static_cast<double>(i) * axis.step;
        if (!(at > axis.first - tolerance))
            break;
        draw(at);
    }
}

} // namespace

C3DGrid::C3DGrid() {
    for (Controls::CParamViewerConfig& axis : m_axes)
        axis.GetChangedEvent().AddListener(&GetRedrawCommand());
}

C3DGrid::~C3DGrid() {
    for (Controls::CParamViewerConfig& axis : m_axes)
        axis.GetChangedEvent().RemoveListener(&GetRedrawCommand());
}

void C3DGrid::Draw() {
    SAxisLines lines[3];
    for (int i = 0; i < 3; ++i) {
        const S3DAxisSampling sampling =
            Sample3DAxis(m_axes[i], kDefaultGridSamples, kMaxLinesPerAxis);
        // One axis with fewer than two samples drops the whole grid; leaving here, before glBegin,
        // keeps the GL calls paired.
        if (sampling.count <= 1)
            return;
        lines[i] = {sampling.first, sampling.last, m_axes[i].GetDefaultPosition(false),
                    Bound3DStep(sampling.last - sampling.first, sampling.step, kMaxLinesPerAxis)};
    }
    const SAxisLines& x = lines[0];
    const SAxisLines& y = lines[1];
    const SAxisLines& z = lines[2];
    glColor4f(m_gridColor.r / 255.0f, m_gridColor.g / 255.0f, m_gridColor.b / 255.0f, GetOpacity());
    glBegin(GL_LINES);
    auto segment = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        glVertex3d(x0, y0, z0);
        glVertex3d(x1, y1, z1);
    };
    WalkLines(x, kMaxLinesPerAxis, [&](double at) {
        segment(at, y.first, z.origin, at, y.last, z.origin);
        segment(at, y.origin, z.first, at, y.origin, z.last);
    });
    WalkLines(y, kMaxLinesPerAxis, [&](double at) {
        segment(x.first, at, z.origin, x.last, at, z.origin);
        segment(x.origin, at, z.first, x.origin, at, z.last);
    });
    WalkLines(z, kMaxLinesPerAxis, [&](double at) {
        segment(x.origin, y.first, at, x.origin, y.last, at);
        segment(x.first, y.origin, at, x.last, y.origin, at);
    });
    glEnd();
}

} // namespace Tovik::DataModel::GUIWidgets
