#pragma once

namespace Tovik::Core {

// A lock that guarded code takes before and releases after each guarded operation. Callers rely
// on implementations being re-entrant for the owning thread (the same thread may take the lock
// again and must release it as often), because guarded operations call one another.
//
// Thread safety is the point: Lock and Unlock may be called from any thread; Unlock only on the
// thread that holds the lock. Lock may block, so it is not for the audio thread (which tries locks
// through the implementation's TryLock instead).
class ILock {
public:
    virtual void Lock() = 0;   // waits as long as another thread holds the lock
    virtual void Unlock() = 0; // leaves one level of the calling thread's hold

    virtual ~ILock() = default;
};

} // namespace Tovik::Core
