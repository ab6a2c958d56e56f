#include "datamodel/capture/time/CaptureObjectTimeLink.h"

#include "core/threads/TimerProvider.h"
#include "datamodel/capture/ValueEquality.h"

#include <algorithm>
#include <utility>

namespace Tovik::DataModel {

template <class TSource, class TTarget>
TCaptureObjectTimeLink<TSource, TTarget>::TCaptureObjectTimeLink(System::ITimerProvider* timers,
                                                                 TSource* source, TTarget* target)
    : TBaseCaptureObjectLink<TSource, TTarget>(source, target)
    , m_timers(timers) {
    SetRefreshTime(50);
}

template <class TSource, class TTarget>
TCaptureObjectTimeLink<TSource, TTarget>::~TCaptureObjectTimeLink() {
    if (m_timers)
        m_timers->RemoveTimer(&m_timerCommand, false);
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::Disconnect() {
    TBaseCaptureObjectLink<TSource, TTarget>::Disconnect();
    m_transitionRunning = false;
    if (m_timers)
        std::exchange(m_timers, nullptr)->RemoveTimer(&m_timerCommand, false);
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::SetDuration(int ms) {
    const double duration = ms;
    if (duration == m_duration)
        return;
    const double previous = m_duration;
    m_duration = duration;
    if (duration <= 0.0 && previous > 0.0 && !this->m_paused)
        Tick();
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::SetRefreshTime(int ms) {
    ms = std::max(ms, 1);
    if (ms == m_refreshTime)
        return;
    m_refreshTime = ms;
    if (m_timers) {
        m_timers->RemoveTimer(&m_timerCommand, false);
        m_timers->AddTimer(ms, &m_timerCommand);
    }
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::Update() {
    m_watch.Start();
    m_transitionRunning = StartTransition();
    if (!m_transitionRunning)
        DeliverPendingEndOfGesture();
    if (m_duration <= 0.0)
        Tick();
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::Tick() {
    if (!m_transitionRunning)
        return;
    double progress = 1.0;
    if (m_duration > 0.0)
        progress = m_watch.GetElapsedMs() / m_duration;
    progress = std::clamp(progress, 0.0, 1.0);
    const bool finished = progress == 1.0;
    if (finished)
        m_transitionRunning = false;

    m_inStep = true;
    const bool away = StepTransition(progress);
    m_inStep = false;

    if (!finished) {
        if (away)
            return; // the movement goes on with the next tick
    } else if (m_transitionRunning) {
        return; // a notification during the step started a new transition
    }
    // At full progress the transition is over even when the target could not take the goal
    // exactly (it rounds or limits values): otherwise the end of gesture would never come.
    m_transitionRunning = false;
    DeliverPendingEndOfGesture();
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::OnBeginCapture() {
    if (this->m_captureBegun)
        return;
    TBaseCaptureObjectLink<TSource, TTarget>::OnBeginCapture();
    m_endOfGesturePending = false;
}

template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::OnEndCapture() {
    if (!this->m_captureBegun)
        return;
    if (m_transitionRunning) {
        m_endOfGesturePending = true;
        return;
    }
    TBaseCaptureObjectLink<TSource, TTarget>::OnEndCapture();
}

// Ends the gesture the link opened on the target, if the target is still there.
template <class TSource, class TTarget>
void TCaptureObjectTimeLink<TSource, TTarget>::DeliverPendingEndOfGesture() {
    if (!m_endOfGesturePending)
        return;
    m_endOfGesturePending = false;
    this->m_captureBegun = false;
    this->EndTargetCapture();
}

template class TCaptureObjectTimeLink<IConstCaptureParam, ICaptureParam>;

} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {

bool CCaptureParamTimeLink::StartTransition() {
    if (!m_target || !m_source)
        return false;
    m_startValue = m_target->GetValue();
    m_goalValue = m_source->GetValue();
    // Unordered values (NaN) count as equal, so they start nothing.
    return !ParamFloatEquals()(m_goalValue, m_startValue);
}

bool CCaptureParamTimeLink::StepTransition(double progress) {
    if (!m_target)
        return true;
    if (ParamFloatEquals()(m_target->GetValue(), m_goalValue))
        return false;
    // The goal itself at the end: the interpolation may miss it by a rounding step.
    const double value =
        progress >= 1.0 ? m_goalValue : (m_goalValue - m_startValue) * progress + m_startValue;
    m_target->SetValue(value);
    // The write may have cut the link (its owner torn down by a listener): nothing left to move.
    return m_target && !ParamFloatEquals()(m_target->GetValue(), m_goalValue);
}

} // namespace Tovik::DataModel::Objects
