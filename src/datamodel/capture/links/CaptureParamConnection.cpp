/*
 * Keeps two parameters in step in both directions: a change of either is mapped and written to the
 * other, by value or, in diff mode, by difference. Attach registers the listeners and then lets
 * the first parameter set the second; later value events go through Transfer, which uses Map for
 * the conversion. Writing a parameter can raise its own event, so Transfer counts its nesting to
 * recognise echoes. Gestures are forwarded separately, with one flag for each direction, so that
 * the connection ends only what it began.
 */
#include "datamodel/capture/links/CaptureParamConnection.h"

#include "datamodel/capture/ValueEquality.h"
#include "datamodel/capture/links/CaptureParamLink.h"
#include "datamodel/info/ParamInfo.h"
#include "math/functions/Function.h"

namespace Tovik::DataModel::Objects {

CCaptureParamConnection::CCaptureParamConnection(ICaptureParam* second, ICaptureParam* first)
    : m_first(first)
    , m_second(second) {
    // Map dereferences both functions without a check, so they are set before any transfer can
    // run.
    GetParamValueCurveFunctions(kParamValueCurveLinear, m_function, m_inverse);
}

CCaptureParamConnection::~CCaptureParamConnection() {
    // Called directly instead of SetEnabled(false), so a forwarded gesture still ends but the
    // enabled-changed event stays silent. Attached parameters must still exist here.
    Detach();
    m_enabled = false;
}

void CCaptureParamConnection::SetFirstParam(ICaptureParam* param) {
    ReplaceParam(m_first, param);
}

void CCaptureParamConnection::SetSecondParam(ICaptureParam* param) {
    ReplaceParam(m_second, param);
}

void CCaptureParamConnection::ReplaceParam(ICaptureParam*& slot, ICaptureParam* param) {
    const bool wasEnabled = m_enabled;
    // Disabling comes before the assignment because Detach must remove the listeners from the old
    // parameter, which the slot still holds. An enabled connection notifies its enabled-changed
    // event twice here, a disabled one not at all.
    SetEnabled(false);
    slot = param;
    SetEnabled(wasEnabled);
}

// The enabled flag survives, and Attach does nothing while a parameter is missing, so the
// connection resumes once both are set again.
void CCaptureParamConnection::Disconnect() {
    SetFirstParam(nullptr);
    SetSecondParam(nullptr);
}

void CCaptureParamConnection::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        Attach();
    else
        Detach();
    m_enabledChangedEvent.Notify();
}

void CCaptureParamConnection::SetPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (m_paused || !m_enabled)
        return;
    // Attaching again synchronises the pair after the pause, with the first parameter leading
    // outside diff mode. The enabled-changed event fires twice.
    SetEnabled(false);
    SetEnabled(true);
}

void CCaptureParamConnection::Attach() {
    if (m_attached || !m_first || !m_second)
        return;
    m_attached = true;
    // Done before the second parameter has listeners, so the gesture opened on it cannot come
    // back. If both are already in a gesture, nothing is forwarded in either direction.
    if (m_first->IsCapturing())
        OnFirstBeginCapture();
    m_first->GetValueChangedEvent().AppendListener(&m_firstValueCommand);
    m_first->GetBeginCaptureEvent().AppendListener(&m_firstBeginCommand);
    m_first->GetEndCaptureEvent().AppendListener(&m_firstEndCommand);
    if (!m_first->IsCapturing() && m_second->IsCapturing())
        OnSecondBeginCapture();
    m_second->GetValueChangedEvent().AppendListener(&m_secondValueCommand);
    m_second->GetBeginCaptureEvent().AppendListener(&m_secondBeginCommand);
    m_second->GetEndCaptureEvent().AppendListener(&m_secondEndCommand);
    // Recorded before the first transfer, so in diff mode that transfer adds a difference of zero
    // instead of a jump.
    m_lastFirstValue = m_first->GetValue();
    m_lastSecondValue = m_second->GetValue();
    OnFirstValueChanged();
}

void CCaptureParamConnection::Detach() {
    if (!m_attached)
        return;
    m_attached = false;
    m_second->GetValueChangedEvent().RemoveListener(&m_secondValueCommand);
    m_second->GetBeginCaptureEvent().RemoveListener(&m_secondBeginCommand);
    m_second->GetEndCaptureEvent().RemoveListener(&m_secondEndCommand);
    m_first->GetValueChangedEvent().RemoveListener(&m_firstValueCommand);
    m_first->GetBeginCaptureEvent().RemoveListener(&m_firstBeginCommand);
    m_first->GetEndCaptureEvent().RemoveListener(&m_firstEndCommand);
    // The listeners are gone by now, so ending these gestures does not call back into the
    // connection.
    if (m_firstCaptureForwarded)
        OnFirstEndCapture();
    if (m_secondCaptureForwarded)
        OnSecondEndCapture();
}

void CCaptureParamConnection::SetDiffMode(bool diffMode) {
    if (diffMode == m_diffMode)
        return;
    m_diffMode = diffMode;
    // Entering diff mode writes nothing and keeps the present offset; leaving it restores the
    // direct mapping from the first parameter.
    if (!m_diffMode && m_enabled)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetNormalized(bool normalized) {
    if (normalized == m_normalized)
        return;
    m_normalized = normalized;
    // The connection can be enabled with a parameter missing; Transfer checks both pointers, so
    // this call then has no effect.
    if (m_enabled)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetResponseCurve(EParamValueCurve curve) {
    // Both functions are replaced together, because Map undoes with m_inverse what the forward
    // direction did with m_function.
    GetParamValueCurveFunctions(static_cast<std::uint32_t>(curve), m_function, m_inverse);
    if (m_enabled)
        OnFirstValueChanged();
}

void CCaptureParamConnection::SetReverse(bool reverse) {
    if (reverse == m_reverse)
        return;
    m_reverse = reverse;
    if (m_enabled)
        OnFirstValueChanged();
    m_reverseChangedEvent.Notify();
}

// A gesture is opened on the other side only when that side is not in one already (a user's
// drag, or the echo of the gesture the connection just opened).
void CCaptureParamConnection::OnFirstBeginCapture() {
    if (!m_second || m_firstCaptureForwarded || m_second->IsCapturing())
        return;
    m_firstCaptureForwarded = true;
    m_second->BeginCapture();
}

void CCaptureParamConnection::OnFirstValueChanged() {
    Transfer(m_first, m_second, m_lastFirstValue, true);
}

void CCaptureParamConnection::OnFirstEndCapture() {
    if (!m_firstCaptureForwarded)
        return;
    // Cleared before the call, so the flag no longer claims a gesture while the other side's
    // listeners run.
    m_firstCaptureForwarded = false;
    if (m_second)
        m_second->EndCapture();
}

void CCaptureParamConnection::OnSecondBeginCapture() {
    if (!m_first || m_secondCaptureForwarded || m_first->IsCapturing())
        return;
    m_secondCaptureForwarded = true;
    m_first->BeginCapture();
}

void CCaptureParamConnection::OnSecondValueChanged() {
    Transfer(m_second, m_first, m_lastSecondValue, false);
}

void CCaptureParamConnection::OnSecondEndCapture() {
    if (!m_secondCaptureForwarded)
        return;
    m_secondCaptureForwarded = false;
    if (m_first)
        m_first->EndCapture();
}

// Depth 1 is a change from outside, depth 2 the reaction to the connection's own write. With the
// constraint and outside diff mode, depth 2 still writes: if the mapping leaves values unchanged
// and a target given 8 keeps 5, the 5 goes back and the source becomes 5 too.
void CCaptureParamConnection::Transfer(ICaptureParam* from, ICaptureParam* to, double lastFromValue,
                                       bool forward) {
    // Changes made during a pause are not recorded; re-attaching on resume refreshes both last
    // values.
    if (m_paused)
        return;
    ++m_transferDepth;
    // Without the constraint (and in diff mode) a transfer caused by the connection's own
    // write is an echo.
    const bool echo = (!m_constraint || m_diffMode) && m_transferDepth >= 2;
    if (!echo && from && to) {
        const IConstParamInfo& info = to->GetInfo();
        if (m_diffMode) {
            // Only the movement of the source is applied. With an unchanged mapping, a source
            // going from 2 to 5 and a target at 10 with maximum 12, the sum is 13 and 12 is
            // written. Moving the source back to 2 then gives 9, as the part cut off is not
            // remembered.
            const double before = Map(lastFromValue, *from, *to, forward);
            const double after = Map(from->GetValue(), *from, *to, forward);
            if (m_normalized) {
                // Differences are added as positions here, so both parameters need a position
                // mapper. A target at 0.5 with a source step from 0.4 to 0.7 goes to 0.8.
                const IParamPositionMapper& mapper = *info.GetPositionMapper();
                const double position = mapper.ValueToPosition(to->GetValue()) +
                                        mapper.ValueToPosition(after) -
                                        mapper.ValueToPosition(before);
                to->SetValue(mapper.PositionToValue(LimitLinkedValue(position, 0.0, 1.0)));
            } else {
                to->SetValue(LimitLinkedValue(to->GetValue() + after - before, info.GetMin(),
                                              info.GetMax()));
            }
        } else {
            // Kept for comparison with what the target really stored. The 0.0 passed on below is
            // never read, since only diff mode uses the last value.
            const double mapped = Map(from->GetValue(), *from, *to, forward);
            to->SetValue(mapped);
            // A target that limited the value without notifying pushes what it took back.
            if (!ParamFloatEquals()(to->GetValue(), mapped) && m_constraint && m_transferDepth < 2)
                Transfer(to, from, 0.0, !forward);
        }
        // Tested again because a listener may have disconnected a parameter during the write. Both
        // values are recorded, or the next difference would count this write a second time.
        if (m_first && m_second) {
            m_lastFirstValue = m_first->GetValue();
            m_lastSecondValue = m_second->GetValue();
        }
    }
    --m_transferDepth;
}

double CCaptureParamConnection::Map(double value, const ICaptureParam& from,
                                    const ICaptureParam& to, bool forward) const {
    const IConstParamInfo& fromInfo = from.GetInfo();
    const IConstParamInfo& toInfo = to.GetInfo();
    if (forward)
        return MapLinkedParamValue(value, fromInfo, toInfo, *m_function, m_normalized, m_reverse);
    // The exact inverse of the forward mapping: the reverse is undone first, over the range it
    // was applied in (the second parameter's, which is `from` here).
    if (m_normalized) {
        double position = fromInfo.GetPositionMapper()->ValueToPosition(value);
        if (m_reverse)
            position = 1.0 - position;
        return toInfo.GetPositionMapper()->PositionToValue(m_inverse->Evaluate(position));
    }
    // Mirrors the value within the second parameter's range: with 2 to 10, a value of 3 becomes 10
    // - 3 + 2 = 9, and 9 becomes 3 again.
    if (m_reverse)
        value = fromInfo.GetMax() - value + fromInfo.GetMin();
    return m_inverse->Evaluate(value);
}

} // namespace Tovik::DataModel::Objects
