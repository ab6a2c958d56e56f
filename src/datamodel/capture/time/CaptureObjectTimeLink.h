#pragma once

#include "core/RefreshTime.h"
#include "core/threads/PreciseCPUWatch.h"
#include "datamodel/capture/links/CaptureObjectLink.h"

namespace Tovik::System {
class ITimerProvider;
}

namespace Tovik::DataModel {

// A link that moves its target to the source's new value over a duration instead of at once:
// each change of the source starts a transition from wherever the target is, which a periodic
// timer steps until the duration has passed. The end of a gesture forwarded from the source is
// held back until the transition has finished, so the target's gesture covers the whole glide.
// A change made during a transition starts a new one over the full duration. Disabling or
// pausing the link does not stop a running transition. A duration of 0 or less moves the
// target within the notification that changed the source.
//
// The derived class says how a transition starts and what one step does. Time is measured on
// the process clock (system/Clock.h) from the last source change.
//
// Ownership: as TBaseCaptureObjectLink; the timer provider is borrowed and outlives the link's
// connection: the link keeps its timer registered from construction until Disconnect (its owner
// cuts it as it goes, and may keep the link for a run still on the stack after the timers went)
// or destruction.
// Threads: no lock; the timer's thread is the one that changes the source. Not for the audio
// thread.
template <class TSource, class TTarget>
class TCaptureObjectTimeLink : public TBaseCaptureObjectLink<TSource, TTarget>,
                               public virtual Core::IRefreshTime {
public:
    // Registers the timer at 50 ms; 250 ms transitions. The link starts disabled.
    TCaptureObjectTimeLink(System::ITimerProvider* timers, TSource* source, TTarget* target);
    ~TCaptureObjectTimeLink() override;

    // Milliseconds; going from a positive duration to 0 or less (while not paused) finishes a
    // running transition at once.
    virtual void SetDuration(int ms);
    double GetDuration() const { return m_duration; }

    // Re-registers the timer when the period changes; periods below 1 ms count as 1 ms.
    void SetRefreshTime(int ms) override;
    int GetRefreshTime() const override { return m_refreshTime; }

    bool IsTransitionRunning() const { return m_transitionRunning; }
    // True while the link itself writes the target, so that a watcher of the target can tell
    // the glide's own steps from changes made by somebody else.
    bool IsInStep() const { return m_inStep; }

    // One timer step, as the timer runs it.
    void Tick();

    // Leaves source and target as every link does, and the timer provider too.
    void Disconnect() override;

protected:
    // Captures start and goal of a new transition; false when there is nothing to move.
    virtual bool StartTransition() = 0;
    // Moves the target to the point (0 to 1) of the transition; true while the target is still
    // away from the goal.
    virtual bool StepTransition(double progress) = 0;

    void Update() override;
    void OnBeginCapture() override;
    void OnEndCapture() override;

private:
    void DeliverPendingEndOfGesture();

    System::CPreciseCPUWatch m_watch;
    bool m_transitionRunning = false;
    bool m_inStep = false;
    bool m_endOfGesturePending = false;
    System::ITimerProvider* m_timers;
    double m_duration = 250.0;
    int m_refreshTime = 0;
    TLinkListener<Core::TCommand<TCaptureObjectTimeLink>> m_timerCommand{
        this, &TCaptureObjectTimeLink::Tick};
};

extern template class TCaptureObjectTimeLink<IConstCaptureParam, ICaptureParam>;

} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {

// The time link of real-valued parameters (skin element "PARAM_ANIMATED_LINK"): the target
// moves linearly from its value at the start of the transition to the source's value then, and
// takes the goal exactly at the end. A target that rounds or limits values, and so never equals
// the goal, still finishes its transition at the end of the duration.
class CCaptureParamTimeLink : public TCaptureObjectTimeLink<IConstCaptureParam, ICaptureParam> {
public:
    using TCaptureObjectTimeLink::TCaptureObjectTimeLink;

protected:
    bool StartTransition() override;
    bool StepTransition(double progress) override;

private:
    double m_startValue = 0.0;
    double m_goalValue = 0.0;
};

} // namespace Tovik::DataModel::Objects
