/*
 * Drives one parameter from another: settings, source movements and changes of the target's
 * description lead to Update, which reads the source, decides whether a write is due and passes
 * the value through MapLinkedParamValue. The source value seen last is shared state: it tells
 * whether the source moved and, in diff mode, is the point from which the next step is measured.
 */
#include "datamodel/capture/links/CaptureParamLink.h"

#include "datamodel/capture/ValueEquality.h"
#include "datamodel/info/ParamInfo.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::Objects {

double MapLinkedParamValue(double x, const IConstParamInfo& from, const IConstParamInfo& to,
                           const Math::IFunction& curve, bool normalized, bool reversed) {
    if (normalized) {
        double position = curve.Evaluate(from.GetPositionMapper()->ValueToPosition(x));
        // Reversal comes after the curve, and the order matters: a curve turning 0.5 into 0.25
        // gives 0.75 here, while reversing first would give 0.25.
        if (reversed)
            position = 1.0 - position;
        return to.GetPositionMapper()->PositionToValue(position);
    }
    const double y = curve.Evaluate(x);
    // Mirrors y inside the target's range: with a range of 2 to 10, y = 3 becomes 10 - 3 + 2 = 9.
    return reversed ? to.GetMax() - y + to.GetMin() : y;
}

double LimitLinkedValue(double value, double min, double max) {
    // The negated comparisons also catch NaN, which fails every comparison and so becomes max.
    if (!(value < max))
        value = max;
    if (!(value > min))
        value = min;
    return value;
}

CParamLinkSettings::CParamLinkSettings()
    : m_mapping(&Math::GetIdentityFunction(), false) {}

CParamLinkSettings::~CParamLinkSettings() = default;

void CParamLinkSettings::SetNormalized(bool normalized) {
    if (normalized == m_normalized)
        return;
    m_normalized = normalized;
    OnSettingChanged();
}

void CParamLinkSettings::SetResponseCurve(EParamValueCurve curve) {
    const Math::IFunction* function = nullptr;
    const Math::IFunction* inverse = nullptr;
    // The lookup delivers both directions, but this link only maps from source to target, so the
    // inverse is dropped.
    GetParamValueCurveFunctions(static_cast<std::uint32_t>(curve), function, inverse);
    m_mapping.Set(function, false);
    OnSettingChanged();
}

void CParamLinkSettings::SetMappingFunction(const Math::IFunction* function, bool owned) {
    if (function)
        m_mapping.Set(function, owned);
    else
        m_mapping.Set(&Math::GetIdentityFunction(), false);
    OnSettingChanged();
}

void CParamLinkSettings::SetReverse(bool reverse) {
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    // The link reacts before the event fires, so listeners find any resulting target write already
    // done.
    OnSettingChanged();
    m_reverseChangedEvent.Notify();
}

CCaptureParamLink::CCaptureParamLink(IConstCaptureParam* source, ICaptureParam* target)
    : TCaptureObjectLink(source, target) {
    // The base attached the target with its own (empty) hooks.
    OnTargetAttached();
}

// The info listener is a member of this class and is destroyed before the base, so it has to leave
// the target's event here.
CCaptureParamLink::~CCaptureParamLink() {
    OnTargetDetaching();
}

void CCaptureParamLink::SetDiffMode(bool diffMode) {
    if (diffMode == m_diffMode)
        return;
    m_diffMode = diffMode;
    if (!m_diffMode && !m_triggerOnModificationOnly)
        Update();
}

void CCaptureParamLink::Update() {
    if (!m_source)
        return;
    const double value = m_source->GetValue();
    const bool changed = !ParamFloatEquals()(value, m_lastSourceValue);
    // The source's movements while the link was inactive are not the link's to apply.
    const bool write =
        m_target && (!m_triggerOnModificationOnly || changed) && (!m_diffMode || IsActive());
    if (write && !m_diffMode) {
        m_target->SetValue(Map(value));
    } else if (write) {
        const IConstParamInfo& info = m_target->GetInfo();
        // Only the mapped movement is added: with the identity curve in value mode, a target at 5
        // and a source going from 2 to 3 give 5 + 3 - 2 = 6, or 4 when reversed.
        const double next = m_target->GetValue() + Map(value) - Map(m_lastSourceValue);
        m_target->SetValue(LimitLinkedValue(next, info.GetMin(), info.GetMax()));
    }
    // Remembered even when nothing was written; otherwise a later diff step would also apply the
    // movement skipped here.
    m_lastSourceValue = value;
}

void CCaptureParamLink::OnEnabled() {
    if (m_source)
        m_lastSourceValue = m_source->GetValue();
}

void CCaptureParamLink::OnTargetDetaching() {
    if (m_target)
        m_target->GetInfo().GetInfoChangedEvent().RemoveListener(&m_infoChangedCommand);
}

void CCaptureParamLink::OnTargetAttached() {
    if (m_target)
        m_target->GetInfo().GetInfoChangedEvent().AppendListener(&m_infoChangedCommand);
}

// Needs both ends set; Update calls it only after checking them.
double CCaptureParamLink::Map(double value) const {
    return MapLinkedParamValue(value, m_source->GetInfo(), m_target->GetInfo(), *m_mapping.Get(),
                               m_normalized, m_reverse);
}

void CCaptureParamLink::OnSettingChanged() {
    if (!m_triggerOnModificationOnly)
        Update();
}

void CCaptureParamLink::OnTargetInfoChanged() {
    if (!m_triggerOnModificationOnly)
        OnValueChanged();
}

} // namespace Tovik::DataModel::Objects
