/*
 * Evaluates two curves side by side into m_points and draws that buffer twice, first as line
 * segments and then as a ribbon. Both passes read the same points, so the buffer is filled
 * completely before the first glBegin. The setters only store a value and ask for a redraw when it
 * differs; the evaluation itself happens in Draw.
 */
#include "datamodel/guiwidgets/3DXYZCurves.h"

#include "gl/GlHeaders.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

bool C3DXYZCurves::SPoint::IsFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

C3DXYZCurves::C3DXYZCurves() {
    m_xViewer.GetChangedEvent().AddListener(&GetRedrawCommand());
    m_yViewer.GetChangedEvent().AddListener(&GetRedrawCommand());
}

C3DXYZCurves::~C3DXYZCurves() {
    m_yViewer.GetChangedEvent().RemoveListener(&GetRedrawCommand());
    m_xViewer.GetChangedEvent().RemoveListener(&GetRedrawCommand());
}

void C3DXYZCurves::SetColor(const Core::CColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    NotifyChanged();
}

void C3DXYZCurves::SetPositionsCount(int count) {
    // Stored as given, so the getter returns the number asked for; only Draw limits it.
    if (count == m_positionsCount)
        return;
    m_positionsCount = count;
    NotifyChanged();
}

void C3DXYZCurves::Draw() {
    // The count is a published property: a skin or a script may ask for any number.
    const int count = std::min(m_positionsCount, kMaxPositions);
    // Also takes in zero and negative counts; with one sample the steps below would divide by
    // zero.
    if (count < 2)
        return;
    const Controls::IParamViewerConfig& xInputs = m_xViewer.GetXConfig();
    const Controls::IParamViewerConfig& yInputs = m_yViewer.GetXConfig();
    const double aStart = xInputs.GetMinPosition(false);
    // Dividing by count - 1 puts the last sample on the end: 5 samples over 0..1 step by 0.25, and
    // i = 4 lands on 1.
    const double aStep = (xInputs.GetMaxPosition(false) - aStart) / (count - 1);
    const double bStart = yInputs.GetMinPosition(false);
    const double bStep = (yInputs.GetMaxPosition(false) - bStart) / (count - 1);
    m_points.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = aStart + i * aStep;
        const double b = bStart + i * bStep;
        m_points[i] = {m_xViewer.EvaluatePosition(a, false), m_yViewer.EvaluatePosition(b, false),
                       (a + b) / 2};
    }
    const double red = m_color.r / 255.0;
    const double green = m_color.g / 255.0;
    const double blue = m_color.b / 255.0;
    const double opacity = GetOpacity();

    glColor4d(red, green, blue, opacity);
    glBegin(GL_LINES);
    for (int i = 0; i + 1 < count; ++i) {
        const SPoint& p = m_points[i];
        const SPoint& q = m_points[i + 1];
        // The segment is skipped whole, since a lone vertex would shift the pairing of the
        // GL_LINES vertices after it.
        if (!p.IsFinite() || !q.IsFinite())
            continue;
        glVertex3d(p.x, p.y, p.z);
        glVertex3d(q.x, q.y, q.z);
    }
    glEnd();

    const double baseX = m_xViewer.GetYConfig().GetDefaultPosition(false);
    const double baseY = m_yViewer.GetYConfig().GetDefaultPosition(false);
    glColor4d(red, green, blue, opacity / 2);
    glBegin(GL_QUADS);
    for (int i = 0; i + 1 < count; ++i) {
        const SPoint& p = m_points[i];
        const SPoint& q = m_points[i + 1];
        if (!p.IsFinite() || !q.IsFinite())
            continue;
        // The corners go round the edge, from the base to p, on to q and back to the base at q's
        // height; swapping two neighbours would make the quad cross itself.
        glVertex3d(baseX, baseY, p.z);
        glVertex3d(p.x, p.y, p.z);
        glVertex3d(q.x, q.y, q.z);
        glVertex3d(baseX, baseY, q.z);
    }
    glEnd();
}

} // namespace Tovik::DataModel::GUIWidgets
