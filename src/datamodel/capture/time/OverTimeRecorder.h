#pragma once

#include "core/EventProvider.h"
#include "core/RefreshTime.h"
#include "core/threads/PreciseCPUWatch.h"
#include "datamodel/capture/CaptureObjectWrapper.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/SweptCurvesFunction.h"
#include "math/functions/SweptValues.h"

namespace Tovik::System {
class ITimerProvider;
}

namespace Tovik::DataModel::Objects {

// What skins may ask of a recorder, kept within what a history can hold: durations from 0 to one
// hour, at most 65536 samples (the oldest part of a long duration at a short period then shows
// the default), sampling periods of at least 1 ms.
struct SOverTimeLimits {
    static constexpr int kMaxDurationMs = 3'600'000;
    static constexpr int kMaxPoints = 65536;
    static constexpr int kMinPeriodMs = 1;
};

// A model object that samples another one on a periodic timer and publishes its recent history
// as a function of time: x in seconds from minus the duration to 0 (the newest sample). TTraits
// says what is recorded and how (see SParamOverTime and SCurveOverTime below).
//
// Samples are stamped in double-precision seconds since construction on the process clock
// (system/Clock.h), so ticks keep their resolution however long the recorder runs. Pausing stops
// sampling and notifications; the clock keeps running. The value-changed event fires after each
// sample and whenever the history is reshaped or emptied (duration, period, disconnection).
// The gesture events never fire.
//
// Ownership: the recorder owns its history, description, events and timer command; it borrows
// its source (the source's owner disconnects it first) and the timer provider (which outlives
// it). The timer is registered from construction to destruction.
// Threads: no lock; the timer's thread is the one that changes the source's description, calls
// the setters and reads the value. Not for the audio thread.
template <class TTraits>
class TOverTimeRecorder
    : public virtual TIConstCaptureObjectWrapper<typename TTraits::Value, typename TTraits::Info>,
      public virtual Core::IRefreshTime {
public:
    using Source = typename TTraits::Source;
    using Value = typename TTraits::Value;
    using Info = typename TTraits::Info;

    // The source may be null (connected later). Starts with TTraits' period and 10 s.
    TOverTimeRecorder(const Source* source, System::ITimerProvider* timers);
    ~TOverTimeRecorder() override;

    TOverTimeRecorder(const TOverTimeRecorder&) = delete;
    TOverTimeRecorder& operator=(const TOverTimeRecorder&) = delete;

    // Follows the new source's description (null disconnects); keeps the recorded samples.
    void SetSource(const Source* source);
    // Bounded to 0 .. SOverTimeLimits::kMaxDurationMs; empties the history.
    void SetDuration(int ms);
    int GetDuration() const { return m_durationMs; }
    bool IsPaused() const { return !m_active; }
    void SetPaused(bool paused) { m_active = !paused; }

    // The same history object for the recorder's whole life; its content changes.
    Value GetValue() const override { return m_history; }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return false; }
    const Info& GetInfo() const override { return m_info; }
    const Info& GetInfo() override { return m_info; }
    // The description, for its creator to name; the source's axes replace the recorded ones.
    typename TTraits::InfoClass& GetEditableInfo() { return m_info; }
    // The description's name, as for every curve and surface.
    char* GetValueAsText() const override;

    // The period is raised to at least SOverTimeLimits::kMinPeriodMs; re-registers the timer and
    // empties the history, also when the period does not change.
    void SetRefreshTime(int ms) override;
    int GetRefreshTime() const override { return m_periodMs; }

    // Stops following the source; the samples stay and the default becomes 0.
    void Disconnect() override;

    // One sampling step, as the timer runs it.
    void Tick();

private:
    void OnSourceInfoChanged();
    void DetachSource();
    void Reshape();

    const Source* m_source = nullptr;
    System::ITimerProvider* m_timers;
    Core::TCommand<TOverTimeRecorder> m_tickCommand;
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    typename TTraits::History m_history;
    typename TTraits::InfoClass m_info;
    int m_periodMs = SOverTimeLimits::kMinPeriodMs;
    int m_durationMs = 0;
    bool m_active = true;
    System::CPreciseCPUWatch m_watch;
    Core::TCommand<TOverTimeRecorder> m_infoChangedCommand;
};

// A real-valued parameter over time, as a curve: y is the parameter's value (its description
// is the y axis), before the oldest sample the parameter's default. 50 ms period.
struct SParamOverTime {
    using Source = IConstCaptureParam;
    using Value = const Math::IFunction&;
    using Info = IConstCurveInfo;
    using InfoClass = CCurveInfo;
    using History = Math::CSweptValues;
    static constexpr int kInitialPeriodMs = 50;

    static void AddSample(History& history, double time, const Source& source);
    static void FollowSource(History& history, InfoClass& info, const Source& source);
    static void ResetDefault(History& history);
};

// A curve over time, as a surface: y is the curve's x, z its value (the curve's axes become y
// and z); before the oldest sample the constant of the curve's y-axis default. 100 ms period;
// each sample copies the curve.
struct SCurveOverTime {
    using Source = IConstCaptureCurve;
    using Value = const Math::IBinaryFunction&;
    using Info = IConstSurfaceInfo;
    using InfoClass = CSurfaceInfo;
    using History = Math::CSweptCurvesFunction;
    static constexpr int kInitialPeriodMs = 100;

    static void AddSample(History& history, double time, const Source& source);
    static void FollowSource(History& history, InfoClass& info, const Source& source);
    static void ResetDefault(History& history);
};

extern template class TOverTimeRecorder<SParamOverTime>;
extern template class TOverTimeRecorder<SCurveOverTime>;

// The recorders that skins declare ("CURVE_FROM_PARAM_OVER_TIME", "SURFACE_FROM_CURVE_OVER_TIME").
class CCurveFromParamOverTime : public TOverTimeRecorder<SParamOverTime> {
public:
    using TOverTimeRecorder::TOverTimeRecorder;
};

class CCaptureSurfaceFromCurveOverTime : public TOverTimeRecorder<SCurveOverTime> {
public:
    using TOverTimeRecorder::TOverTimeRecorder;
};

} // namespace Tovik::DataModel::Objects
