/*
 * Converts between parameter values and widget positions through one chain: normalise by the
 * range, apply the inverse curve, reverse, snap to the discrete grid, then apply the zoom window.
 * PositionToValue walks the chain backwards and ends by quantising to the parameter's type. The
 * range and zoom factors are cached; UpdateFromInfo and the zoom setters refresh them before
 * notifying, so a listener that maps a position inside its callback gets current results.
 */
#include "datamodel/controls/ParamViewerConfig.h"

#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/PositionMapper.h"
#include "datamodel/info/ValueRounding.h"
#include "math/functions/Function.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Tovik::DataModel::Controls {

namespace {

// Snaps x (a normalised position) to the nearest of the k positions 0, 1/(k-1), ..., 1; the
// steps extend beyond 0..1 for positions outside it. With one position everything is 0.
double SnapToPositions(double x, double k) {
    if (k <= 1.0)
        return 0.0;
    // Adding 0.5 before floor rounds to the nearest step: x = 0.3 with k = 5 gives floor(1.7) = 1,
    // so 0.25.
    return std::floor((k - 1.0) * x + 0.5) / (k - 1.0);
}

} // namespace

int TruncateToClampedCount(double count) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, where
    // converting it to int is undefined.
    if (std::isnan(count))
        return -1;
    const double whole = std::trunc(count);
    if (whole >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(whole);
}

CParamViewerConfig::CParamViewerConfig(const Objects::IConstParamInfo* info)
    : m_infoListener(this, &CParamViewerConfig::UpdateFromInfo) {
    // The mappings use both curve pointers unchecked and these start null, so the linear pair is
    // set first.
    Objects::GetParamValueCurveFunctions(Objects::kParamValueCurveLinear, m_curve, m_inverseCurve);
    Connect(info);
}

CParamViewerConfig::~CParamViewerConfig() {
    if (m_info)
        m_info->GetInfoChangedEvent().RemoveListener(&m_infoListener);
}

// The listener leaves the old description before the pointer changes, so connecting the same one
// again does not register it twice. The changed event from UpdateFromInfo comes before the
// description event.
void CParamViewerConfig::Connect(const Objects::IConstParamInfo* info) {
    const bool had = m_info != nullptr;
    if (m_info)
        m_info->GetInfoChangedEvent().RemoveListener(&m_infoListener);
    m_info = info;
    if (!m_info) {
        // Nothing is recomputed, but whoever follows the description learns that it went (an
        // open fine-edit dialog lets go of the parameter before the parameter goes).
        if (had)
            m_infoChanged.Notify();
        return;
    }
    m_info->GetInfoChangedEvent().AddListener(&m_infoListener);
    UpdateFromInfo();
    m_infoChanged.Notify();
}

// Unlike Connect(nullptr) this notifies nobody; the cached range and the positions count keep
// their last values.
void CParamViewerConfig::Disconnect() {
    if (m_info)
        m_info->GetInfoChangedEvent().RemoveListener(&m_infoListener);
    m_info = nullptr;
}

int CParamViewerConfig::GetNaturalPositionsCount() const {
    if (!m_info)
        return -1;
    switch (m_info->GetType()) {
    case 0:
    case 3:
        return 2;
    case 1:
        // In double: the range of a wide integer parameter does not fit an int.
        return TruncateToClampedCount(m_info->GetMax() - m_info->GetMin() + 1.0);
    default:
        return -1;
    }
}

// The count is free only for type 2 or without a description. Otherwise a negative or too large
// one becomes the natural count: for integers from 0 to 127, 200 and -1 both give 128, while 10
// stays.
void CParamViewerConfig::ClipPositionsCount(int count) {
    if (m_info && m_info->GetType() != 2) {
        const int natural = GetNaturalPositionsCount();
        if (count > natural || count < 0)
            count = natural;
    }
    if (count == m_positionsCount)
        return;
    // A count of 0 becomes 1, and a negative one becomes -1, the continuous marker that the
    // mappings test for.
    m_positionsCount = count < 0 ? -1 : std::max(count, 1);
}

void CParamViewerConfig::UpdateFromInfo() {
    // An integer or two-state parameter returns to its natural count at each update, even if a
    // smaller one was set.
    const int natural = GetNaturalPositionsCount();
    // A real parameter keeps a count that was chosen for it.
    ClipPositionsCount(m_positionsCount != -1 && natural == -1 ? m_positionsCount : natural);
    if (m_info) {
        m_min = m_info->GetMin();
        m_max = m_info->GetMax();
    }
    // Left at 0 when they cannot be formed, so an empty range normalises to 0 instead of dividing
    // by zero.
    m_inverseRange = 0.0;
    m_inverseLogRatio = 0.0;
    if (m_max - m_min != 0.0)
        m_inverseRange = 1.0 / (m_max - m_min);
    if (m_min != 0.0) {
        m_ratio = m_max / m_min;
        if (m_ratio != 1.0)
            m_inverseLogRatio = 1.0 / std::log(m_ratio);
    }
    m_changed.Notify();
}

void CParamViewerConfig::SetReverse(bool reverse) {
    if (reverse == m_reversed)
        return;
    m_reversed = reverse;
    m_reverseChanged.Notify();
    m_changed.Notify();
}

void CParamViewerConfig::SetValueCurveFunctions(const Math::IFunction* curve,
                                                const Math::IFunction* inverse) {
    // Positions are computed through both curves: a missing one stands for the identity.
    const Math::IFunction* linear = nullptr;
    const Math::IFunction* linearInverse = nullptr;
    Objects::GetParamValueCurveFunctions(Objects::kParamValueCurveLinear, linear, linearInverse);
    m_curve = curve ? curve : linear;
    m_inverseCurve = inverse ? inverse : linearInverse;
    m_changed.Notify();
}

void CParamViewerConfig::SetResponseCurve(Objects::EParamValueCurve curve) {
    Objects::GetParamValueCurveFunctions(curve, m_curve, m_inverseCurve);
    m_changed.Notify();
}

void CParamViewerConfig::SetFlag(bool& flag, bool value) {
    if (flag == value)
        return;
    flag = value;
    m_changed.Notify();
}

void CParamViewerConfig::SetLogScale(bool logScale) {
    SetFlag(m_logScale, logScale);
}

void CParamViewerConfig::SetUseParameterCurve(bool use) {
    SetFlag(m_useParameterCurve, use);
}

void CParamViewerConfig::EnablePositionsZoom(bool enable) {
    SetFlag(m_positionsZoomEnabled, enable);
}

void CParamViewerConfig::SetZoom(double zoom) {
    // A zoom that is not a finite number would make every position NaN ((inf - 1) * 0): it is
    // refused and the current zoom stays.
    if (zoom == m_zoom || !std::isfinite(zoom))
        return;
    m_zoom = zoom >= 1.0 ? zoom : 1.0;
    m_inverseZoom = 1.0 / m_zoom;
    // The term shifts the window: zoom 4 and offset 0.5 give 1.5, so range position 0.375 lands at
    // 0.375 * 4 - 1.5 = 0 and 0.625 at 1.
    m_zoomOffsetTerm = (m_zoom - 1.0) * m_zoomOffset;
    m_zoomChanged.Notify();
    m_changed.Notify();
}

void CParamViewerConfig::SetZoomOffset(double offset) {
    if (offset == m_zoomOffset)
        return;
    m_zoomOffset = offset;
    m_zoomOffsetTerm = (m_zoom - 1.0) * m_zoomOffset;
    m_zoomOffsetChanged.Notify();
    m_changed.Notify();
}

void CParamViewerConfig::SetPositionsZoomBaseFactor(int factor) {
    if (static_cast<double>(factor) == m_positionsZoomBaseFactor)
        return;
    m_positionsZoomBaseFactor = factor;
    m_changed.Notify();
}

void CParamViewerConfig::SetMaxPositionsZoom(int maxZoom) {
    if (static_cast<double>(maxZoom) == m_maxPositionsZoom)
        return;
    m_maxPositionsZoom = maxZoom;
    m_changed.Notify();
}

void CParamViewerConfig::SetPositionsCount(int count) {
    const int previous = m_positionsCount;
    ClipPositionsCount(count);
    if (m_positionsCount != previous)
        m_changed.Notify();
}

void CParamViewerConfig::ResetPositionsCount() {
    SetPositionsCount(GetNaturalPositionsCount());
}

double CParamViewerConfig::GetPositionsZoom() const {
    if (!m_positionsZoomEnabled)
        return 1.0;
    double zoom = m_zoom < 1.0 ? 1.0 : m_zoom;
    const double base = m_positionsZoomBaseFactor;
    // A base above 1 allows only its whole powers: base 2 at zoom 5 gives 2^floor(2.32) = 4.
    // Otherwise the zoom is cut to a whole factor, 5.7 to 5.
    if (base > 1.0)
        zoom = std::pow(base, std::floor(std::log(zoom) / std::log(base)));
    else
        zoom = std::floor(zoom);
    if (m_maxPositionsZoom != -1.0 && zoom > m_maxPositionsZoom)
        zoom = m_maxPositionsZoom;
    return std::max(zoom, 1.0);
}

double CParamViewerConfig::GetZoomedCount() const {
    if (m_positionsCount <= 0)
        return m_positionsCount;
    // Splits the intervals: 5 positions at factor 4 give 4 * 4 + 1 = 17, so the 5 original ones
    // stay on the grid.
    const double count = std::trunc(GetPositionsZoom()) * (m_positionsCount - 1.0) + 1.0;
    return static_cast<double>(TruncateToClampedCount(count));
}

int CParamViewerConfig::GetZoomedPositionsCount() const {
    return static_cast<int>(GetZoomedCount());
}

double CParamViewerConfig::GetVisiblePositionsCount() const {
    if (m_positionsCount <= 0)
        return m_positionsCount;
    // Intervals inside the window plus one, possibly fractional: 5 positions with factor 4 at zoom
    // 5 give 4 * 4 / 5 + 1 = 4.2.
    return GetPositionsZoom() * (m_positionsCount - 1.0) * m_inverseZoom + 1.0;
}

double CParamViewerConfig::GetDefaultPosition(bool clip) const {
    return m_info ? ValueToPosition(m_info->GetDefault(), clip) : 0.0;
}

double CParamViewerConfig::GetMinPosition(bool clip) const {
    if (!m_info)
        return 0.0;
    return ValueToPosition(m_reversed ? m_info->GetMax() : m_info->GetMin(), clip);
}

double CParamViewerConfig::GetMaxPosition(bool clip) const {
    if (!m_info)
        return 0.0;
    return ValueToPosition(m_reversed ? m_info->GetMin() : m_info->GetMax(), clip);
}

double CParamViewerConfig::ToNormalized(double value) const {
    // The log scale takes precedence over the parameter's own mapper, and FromNormalized tests in
    // the same order so that the two stay inverse. In a range of 20 to 20000, 200 gives log(10) /
    // log(1000) = 1/3.
    if (m_logScale)
        return m_min == 0.0 ? 0.0 : std::log(value / m_min) * m_inverseLogRatio;
    if (m_info && m_useParameterCurve)
        return m_info->GetPositionMapper()->ValueToPosition(value);
    return (value - m_min) * m_inverseRange;
}

double CParamViewerConfig::FromNormalized(double normalized) const {
    if (m_logScale)
        return std::pow(m_ratio, normalized) * m_min;
    if (m_info && m_useParameterCurve)
        return m_info->GetPositionMapper()->PositionToValue(normalized);
    return m_min + (m_max - m_min) * normalized;
}

double CParamViewerConfig::ValueToPosition(double value, bool clip) const {
    const double normalized = ToNormalized(value);
    double position = m_inverseCurve->Evaluate(normalized);
    if (m_reversed)
        position = 1.0 - position;
    // Snapping precedes the zoom, so the grid belongs to the whole range and does not move with
    // the window. With 5 positions 0.3 snaps to 0.25; zoom 2 with offset 0.5 then shows it at 0.25
    // * 2 - 0.5 = 0.
    if (m_positionsCount != -1)
        position = SnapToPositions(position, GetZoomedCount());
    position = position * m_zoom - m_zoomOffsetTerm;
    if (clip)
        position = std::clamp(position, 0.0, 1.0);
    return position;
}

double CParamViewerConfig::PositionToValue(double position) const {
    if (!m_info)
        return 0.0;
    // Undoes the zoom first: position 0 at zoom 2 with offset 0.5 is (0 + 0.5) * 0.5 = 0.25.
    // Snapping comes before the reversal because ValueToPosition snaps after it, which keeps both
    // on the same grid.
    double x = (position + m_zoomOffsetTerm) * m_inverseZoom;
    if (m_positionsCount != -1)
        x = SnapToPositions(x, GetZoomedCount());
    const double normalized = m_curve->Evaluate(m_reversed ? 1.0 - x : x);
    const double value = FromNormalized(normalized);
    // A position only lands on a continuum for real parameters: unknown type codes snap to
    // whole numbers like integers.
    int type = m_info->GetType();
    if (type != 0 && type != 2 && type != 3)
        type = 1;
    return Objects::QuantizeParamValue(value, m_info->GetMin(), m_info->GetMax(), type);
}

} // namespace Tovik::DataModel::Controls
