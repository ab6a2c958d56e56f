#pragma once

#include "core/Lock.h"

namespace Tovik::System {

// Holds a lock for the lifetime of a scope, so that every way out of the scope releases it.
class CScopedLock {
public:
    explicit CScopedLock(Tovik::Core::ILock& lock)
        : m_lock(lock) {
        m_lock.Lock();
    }
    ~CScopedLock() { m_lock.Unlock(); }

    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    Tovik::Core::ILock& m_lock;
};

} // namespace Tovik::System
