#pragma once

#include "core/EventProvider.h"

#include <atomic>

namespace Tovik::Core {

// Read-only view of an edit-gesture state (a knob drag, a curve-point move, a text entry): the
// begin event fires when a gesture starts, the end event when it ends. The events are reachable
// through a read-only view so that watchers can subscribe.
class IConstCapture {
public:
    virtual IEventProvider& GetBeginCaptureEvent() const = 0;
    virtual IEventProvider& GetEndCaptureEvent() const = 0;
    virtual bool IsCapturing() const = 0;
    virtual ~IConstCapture() = default;
};

// A gesture state that can be driven. A gesture is a flag, not a count: nested begins are
// absorbed, the first end closes the gesture, and an end without a gesture is ignored.
class ICapture : public virtual IConstCapture {
public:
    virtual void BeginCapture() = 0;
    virtual void EndCapture() = 0;
};

// The gesture flag with its two events, for the classes that implement ICapture. The flag
// changes before the listeners run, so a begin listener reads true and an end listener false.
// A gesture open at destruction is dropped without a notification.
//
// Not synchronised apart from the flag, which any thread may read; the owner serialises Begin
// and End (with its lock, if any). Listeners run on the calling thread.
template <class TEvent = CEventProvider>
class TCaptureState {
public:
    TCaptureState() = default;
    TCaptureState(const TCaptureState&) = delete;
    TCaptureState& operator=(const TCaptureState&) = delete;

    void Begin() {
        if (m_capturing.exchange(true))
            return;
        m_beginEvent.Notify();
    }
    void End() {
        if (!m_capturing.exchange(false))
            return;
        m_endEvent.Notify();
    }
    bool IsCapturing() const { return m_capturing.load(); }
    // Run the listeners without touching the flag: for an owner that reports the gestures of the
    // objects it is computed from as its own.
    void NotifyBegin() { m_beginEvent.Notify(); }
    void NotifyEnd() { m_endEvent.Notify(); }
    IEventProvider& GetBeginEvent() const { return m_beginEvent; }
    IEventProvider& GetEndEvent() const { return m_endEvent; }

private:
    mutable TEvent m_beginEvent;
    mutable TEvent m_endEvent;
    std::atomic<bool> m_capturing{false};
};

// A stand-alone gesture state, as a base class or a member of objects that have a gesture but no
// value of their own (property wrappers, action controls, drag sources and drop targets).
// One thread at a time; listeners run on the calling thread.
class CCapture : public virtual ICapture {
public:
    CCapture() = default;

    IEventProvider& GetBeginCaptureEvent() const override { return m_state.GetBeginEvent(); }
    IEventProvider& GetEndCaptureEvent() const override { return m_state.GetEndEvent(); }
    bool IsCapturing() const override { return m_state.IsCapturing(); }
    void BeginCapture() override { m_state.Begin(); }
    void EndCapture() override { m_state.End(); }

private:
    TCaptureState<> m_state;
};

} // namespace Tovik::Core
