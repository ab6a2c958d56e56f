/*
 * Turns a normalised x into a curve value and that value into a normalised height, and reports
 * changes of visibility or orientation, staying silent when the setting is already in place.
 */
#include "datamodel/controls/CurveViewer.h"

#include "math/functions/Function.h"

namespace Tovik::DataModel::Controls {

CCurveViewer::CCurveViewer(IConstCaptureCurve* curve)
    : TAxesViewer(true) {
    Connect(curve);
}

CCurveViewer::~CCurveViewer() {
    // Needed here because the base destructor does not detach from the curve.
    Connect(nullptr);
}

void CCurveViewer::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_events.NotifyDisplayChanged();
}

void CCurveViewer::SetOrientation(bool vertical) {
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    m_events.NotifyDisplayChanged();
}

double CCurveViewer::EvaluatePosition(double xPosition, bool clip) const {
    const double x = m_axes[0].PositionToValue(xPosition);
    if (!m_object)
        return m_axes[1].GetDefaultPosition(true);
    return m_axes[1].ValueToPosition(m_object->GetValue().Evaluate(x), clip);
}

} // namespace Tovik::DataModel::Controls
