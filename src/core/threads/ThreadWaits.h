#pragma once

namespace Tovik::System {

// The process-wide record of which framework thread waits on which, kept so that a synchronous
// call never waits for a thread that itself waits, directly or through a chain of waits, on the
// caller: such a call fails at once instead of deadlocking both threads.
//
// A thread enters a wait with CScopedThreadWait before it blocks on another thread (a
// synchronous invocation, waiting for a thread to end) and leaves it when the wait is over.
// Any thread; the record is guarded by its own lock, held only for the check and the entry.
//
// A thread blocked in a window send (a synchronous call through a window) still serves the sends
// made to its own windows, so a send towards a thread that waits in a send is allowed; every other
// wait serves nothing while it lasts.
class CScopedThreadWait {
public:
    enum class EWaitKind { Blocking, WindowSend };

    // Records that the calling thread waits on the thread with that id, unless that thread waits
    // (through any chain) on the caller and cannot serve this wait: then nothing is recorded and
    // IsAllowed answers false. An id of 0 (no thread yet) is always allowed and recorded as such.
    explicit CScopedThreadWait(unsigned targetThreadId, EWaitKind kind = EWaitKind::Blocking);
    ~CScopedThreadWait();

    CScopedThreadWait(const CScopedThreadWait&) = delete;
    CScopedThreadWait& operator=(const CScopedThreadWait&) = delete;

    bool IsAllowed() const { return m_allowed; }

private:
    unsigned m_thread;
    unsigned m_previousTarget;
    EWaitKind m_previousKind;
    bool m_allowed;
};

} // namespace Tovik::System
