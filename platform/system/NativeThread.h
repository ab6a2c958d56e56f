#pragma once

#include <atomic>
#include <memory>

namespace Tovik::System {

// Scheduling classes the framework asks for, lowest first. They map to nice values: lowering a
// thread's priority always works, raising it needs privileges the process may not have, in which
// case the request fails and the thread keeps running as it was.
enum class ENativeThreadPriority {
    Idle,
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest,
    TimeCritical
};

// One operating-system thread started by the framework.
//
// Destroying this object or starting it again neither stops nor waits for a running thread, it
// only drops the handle. Forced termination is not offered: every framework thread ends by
// returning from its procedure. Ended threads are joined behind the scenes (by later starts and
// when the library is unloaded), so that none still runs the library's code once it is unmapped.
//
// Start, Wait and SetPriority belong to the owning thread; GetId may be read from any thread and
// already holds the new thread's id when its procedure begins.
class CNativeThread {
public:
    using Procedure = void (*)(void* argument);

    CNativeThread() noexcept;
    ~CNativeThread();

    CNativeThread(const CNativeThread&) = delete;
    CNativeThread& operator=(const CNativeThread&) = delete;

    // Starts procedure(argument) on a new thread, dropping the handle of a previous one. False
    // when the system could not create the thread (the id is then 0).
    bool Start(Procedure procedure, void* argument);

    // Id of the thread last started; 0 before the first start or after a failed one.
    unsigned GetId() const noexcept { return m_id.load(std::memory_order_acquire); }

    bool HasThread() const noexcept { return m_state != nullptr; }

    // Waits at most ms milliseconds (negative: without limit) for the thread to finish its
    // procedure. True when it has; false on time-out or when no thread was started.
    bool Wait(int ms) const;

    // Applies the scheduling class to the thread; false when no thread runs or the system refused.
    bool SetPriority(ENativeThreadPriority priority) const;

    struct CState;

private:
    std::shared_ptr<CState> m_state;
    std::atomic<unsigned> m_id{0};
};

// Id of the calling thread: never 0, unique among the threads of the process. Threads started
// by CNativeThread carry the id their handle reports.
unsigned GetCurrentNativeThreadId() noexcept;

// Waits without limit until the framework thread with that id has finished its procedure.
// Returns at once for an unknown or finished id and when called by that thread itself.
void WaitForNativeThread(unsigned id);

// The number of logical processors this process may run on (at least 1).
unsigned GetNativeProcessorsCount() noexcept;

} // namespace Tovik::System
