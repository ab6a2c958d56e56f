/*
 * Samples a source on each timer tick into a history of time-stamped values, then notifies
 * listeners. The shared template handles the timer, the clock and the listener on the source's
 * description, while the two traits structs at the end decide how a sample is stored and how axes
 * and defaults are taken over. The setters for duration and period both end in Reshape, which
 * sizes the history from the two values together.
 */
#include "datamodel/capture/time/OverTimeRecorder.h"

#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureKinds.h"
#include "math/functions/ConstantFunction.h"

#include <algorithm>

namespace Tovik::DataModel::Objects {

template <class TTraits>
TOverTimeRecorder<TTraits>::TOverTimeRecorder(const Source* source, System::ITimerProvider* timers)
    : m_timers(timers)
    , m_tickCommand(this, &TOverTimeRecorder::Tick)
    , m_infoChangedCommand(this, &TOverTimeRecorder::OnSourceInfoChanged) {
    if (source)
        SetSource(source);
    // The history gets its working size only once both calls have run: the first reshapes with a
    // duration of 0, the second gives 10000 / 50 = 200 points for a parameter or 10000 / 100 = 100
    // for a curve.
    SetRefreshTime(TTraits::kInitialPeriodMs);
    SetDuration(10000);
    m_watch.Start();
}

template <class TTraits>
TOverTimeRecorder<TTraits>::~TOverTimeRecorder() {
    // Detaches directly instead of through Disconnect, so a recorder being destroyed notifies
    // nobody.
    DetachSource();
    if (m_timers)
        m_timers->RemoveTimer(&m_tickCommand, false);
}

template <class TTraits>
char* TOverTimeRecorder<TTraits>::GetValueAsText() const {
    return TCaptureKind<Info>::ValueToText(m_history, m_info);
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::SetSource(const Source* source) {
    // Must run before m_source changes, because the listener has to come off the old source. It
    // also resets the default to 0, which the new source's description then replaces.
    Disconnect();
    m_source = source;
    if (!source)
        return;
    OnSourceInfoChanged();
    source->GetInfo().GetInfoChangedEvent().AddListener(&m_infoChangedCommand);
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::SetDuration(int ms) {
    m_durationMs = std::clamp(ms, 0, SOverTimeLimits::kMaxDurationMs);
    const double seconds = m_durationMs * 0.001;
    m_history.SetDuration(seconds);
    m_info.SetXInfo(CParamInfo(2, -seconds, 0.0, 0.0, "time", "s"));
    Reshape();
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::SetRefreshTime(int ms) {
    m_periodMs = std::max(ms, SOverTimeLimits::kMinPeriodMs);
    if (m_timers) {
        m_timers->RemoveTimer(&m_tickCommand, false);
        m_timers->AddTimer(m_periodMs, &m_tickCommand);
    }
    Reshape();
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::Disconnect() {
    DetachSource();
    TTraits::ResetDefault(m_history);
    m_valueChangedEvent.Notify();
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::Tick() {
    if (!m_active || !m_source)
        return;
    // Double precision: a single-precision stamp would lose 50 ms ticks after a few days.
    const double seconds = m_watch.GetElapsedMs() * 0.001;
    TTraits::AddSample(m_history, seconds, *m_source);
    m_valueChangedEvent.Notify();
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::OnSourceInfoChanged() {
    if (m_source)
        TTraits::FollowSource(m_history, m_info, *m_source);
}

template <class TTraits>
void TOverTimeRecorder<TTraits>::DetachSource() {
    if (m_source)
        m_source->GetInfo().GetInfoChangedEvent().RemoveListener(&m_infoChangedCommand);
    m_source = nullptr;
}

// Enough samples for the duration at the period, within the limits; the history rounds the
// count up to a power of two and drops every sample.
template <class TTraits>
void TOverTimeRecorder<TTraits>::Reshape() {
    // The period is at least 1, so the division is defined. One hour at 50 ms would need 72000
    // points and is cut to 65536, about 3277 seconds; a duration shorter than the period gives 0.
    const int points = std::min(m_durationMs / m_periodMs, SOverTimeLimits::kMaxPoints);
    m_history.SetBufferSize(static_cast<unsigned>(points));
    m_valueChangedEvent.Notify();
}

void SParamOverTime::AddSample(History& history, double time, const Source& source) {
    history.AddPoint(time, source.GetValue());
}

void SParamOverTime::FollowSource(History& history, InfoClass& info, const Source& source) {
    info.SetYInfo(source.GetInfo());
    history.SetDefaultValue(source.GetInfo().GetDefault());
}

void SParamOverTime::ResetDefault(History& history) {
    history.SetDefaultValue(0.0);
}

void SCurveOverTime::AddSample(History& history, double time, const Source& source) {
    history.AddCurve(time, source.GetValue());
}

void SCurveOverTime::FollowSource(History& history, InfoClass& info, const Source& source) {
    const IConstCurveInfo& curveInfo = source.GetInfo();
    history.SetDefaultCurve(Math::CConstantFunction(curveInfo.GetYAxis().GetDefault()));
    // Time occupies the surface's x axis, so the curve's axes each move up by one.
    info.SetYInfo(curveInfo.GetXAxis());
    info.SetZInfo(curveInfo.GetYAxis());
}

void SCurveOverTime::ResetDefault(History& history) {
    history.SetDefaultCurve(Math::CConstantFunction(0.0));
}

// The member templates are defined only in this file, so a recorder for another traits struct
// needs its own instantiation here.
template class TOverTimeRecorder<SParamOverTime>;
template class TOverTimeRecorder<SCurveOverTime>;

} // namespace Tovik::DataModel::Objects
