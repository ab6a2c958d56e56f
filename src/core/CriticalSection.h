#pragma once

#include "core/Lock.h"

#include <mutex>

namespace Tovik::System {

// The framework's lock: a re-entrant mutual exclusion that a thread may enter again while it
// holds it (it then leaves as often as it entered). Nothing reports a failure.
//
// Any thread may lock it; only the holding thread unlocks it. Lock blocks, so the audio thread
// uses TryLock, which never waits. Not copyable: a lock is one object that its users share.
class CCriticalSection : public virtual Tovik::Core::ILock {
public:
    CCriticalSection() = default;
    ~CCriticalSection() override;

    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() override;
    void Unlock() override;

    // Enters only when no other thread holds the lock (or the caller already does); true when it
    // entered, in which case the caller unlocks as usual.
    virtual bool TryLock();

private:
    std::recursive_mutex m_mutex;
};

} // namespace Tovik::System
