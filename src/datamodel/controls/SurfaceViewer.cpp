/*
 * Maps a widget point to a colour position: two axis configurations turn it into values, the
 * surface is evaluated there, and the third configuration maps the result.
 */
#include "datamodel/controls/SurfaceViewer.h"

#include "math/functions/Function.h"

namespace Tovik::DataModel::Controls {

CSurfaceViewer::CSurfaceViewer(IConstCaptureSurface* surface)
    : TAxesViewer(false) {
    Connect(surface);
}

CSurfaceViewer::~CSurfaceViewer() {
    Connect(nullptr);
}

double CSurfaceViewer::EvaluatePosition(double xPosition, double yPosition, bool clip) const {
    if (!m_object)
        return 0.0;
    const double x = m_axes[0].PositionToValue(xPosition);
    const double y = m_axes[1].PositionToValue(yPosition);
    // clip limits only the colour result.
    return m_axes[2].ValueToPosition(m_object->GetValue().Evaluate(x, y), clip);
}

} // namespace Tovik::DataModel::Controls
