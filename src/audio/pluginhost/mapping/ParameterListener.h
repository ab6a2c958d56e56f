#pragma once

#include "core/Command.h"
#include "datamodel/capture/Forward.h"

#include <atomic>
#include <memory>

namespace Tovik::System {
class IThreadInvoker;
}

namespace Tovik::Audio::PluginHost {

// Watches one hosted parameter and moves its gestures and value changes to the GUI thread: the
// three event operations run on whatever thread fired the event (the audio thread among them),
// note the event and post one follow-up to the invoker. Every event that comes while that
// follow-up is queued is merged into it, edges of gestures as well as value changes: a thread
// reporting without pause queues one record per listener, not one per event. The follow-up hands
// what it took over to OnEvents, which by default runs OnBeginCapture, OnValueChanged and
// OnEndCapture in gesture order; the value is read as it is when it runs.
//
// A listener whose owner ticks it (SetTicked, then DeliverHeld from the owner's timer) posts no
// further follow-up once one found new events arriving while it ran: that thread reports at least
// as fast as the invoker's thread runs, and a follow-up posted again after every run would keep
// the invoker's queue from ever emptying. What comes then waits for the tick.
//
// Threads: construct, Disconnect, SetEnabled, SetTicked and DeliverHeld on the invoker's thread.
// A thread inside a never-wait scope (the audio thread) posts nothing, because a post locks and
// allocates: it hands the event to RecordUnposted instead, which must neither lock nor allocate.
// The enabled flag is tested when posting and again when the follow-up runs, so a follow-up queued
// before the listener was disabled does nothing. After Disconnect no event reaches the listener;
// commands already queued for it still run, so it must be deleted through PostListenerDeletion.
class CParameterListener {
public:
    CParameterListener(System::IThreadInvoker* invoker, DataModel::ICaptureParam* parameter);
    CParameterListener(const CParameterListener&) = delete;
    CParameterListener& operator=(const CParameterListener&) = delete;

    // Removes the listener from the parameter's three events and forgets the parameter.
    virtual void Disconnect();
    virtual ~CParameterListener();

    virtual void OnBeginCaptureEvent();
    virtual void OnValueChangedEvent();
    virtual void OnEndCaptureEvent();

    // On the invoker's thread, only while enabled; nothing in the base.
    virtual void OnBeginCapture() {}
    virtual void OnValueChanged() {}
    virtual void OnEndCapture() {}

    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }
    DataModel::ICaptureParam* GetParameter() const { return m_parameter; }

    // Whether the owner calls DeliverHeld from its timer; off, a follow-up is posted again
    // whenever events come after one ran.
    void SetTicked(bool ticked) { m_ticked = ticked; }
    // The owner's tick: delivers the events held since a follow-up found more arriving as it ran,
    // and lets events post again (or holds them again when they keep arriving).
    void DeliverHeld();

protected:
    enum class EEvent { kBeginCapture, kValueChanged, kEndCapture };
    // The events one follow-up took over, merged.
    struct SEvents {
        bool began = false;
        bool changed = false;
        bool ended = false;
    };
    // On the invoker's thread, only while enabled.
    virtual void OnEvents(const SEvents& events);
    // An event that came on a thread that must not wait; nothing in the base (the event is lost).
    virtual void RecordUnposted(EEvent /*event*/) {}

private:
    class CFollowUp;
    // What the posting threads and the follow-up share; the follow-up may outlive the listener
    // when its queue drops it unrun.
    struct SPending {
        std::atomic<unsigned> events{0}; // one bit per EEvent
        // A follow-up is queued or running, or the events are held for the tick: nothing posts.
        std::atomic<bool> queued{false};
        bool held = false; // the invoker's thread only
    };
    void OnEvent(EEvent event);
    void Post();
    // Runs the events noted so far, then lets events post again or holds them.
    void RunFollowUp();

    DataModel::ICaptureParam* m_parameter;
    std::atomic<bool> m_enabled{true};
    bool m_ticked = false;
    Core::TCommand<CParameterListener> m_beginCaptureEvent;
    Core::TCommand<CParameterListener> m_valueChangedEvent;
    Core::TCommand<CParameterListener> m_endCaptureEvent;
    const std::shared_ptr<SPending> m_pending = std::make_shared<SPending>();
    System::IThreadInvoker* m_invoker;
};

// Disconnects the listener and deletes it on the invoker's thread after every command already
// queued for it (at once without an invoker).
void PostListenerDeletion(System::IThreadInvoker* invoker,
                          std::unique_ptr<CParameterListener> listener);

} // namespace Tovik::Audio::PluginHost
