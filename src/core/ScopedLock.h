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

// CScopedLock for a lock that may be absent: a null lock takes nothing (an object whose owner
// gave it no lock is used from one thread only).
class CScopedOptionalLock {
public:
    explicit CScopedOptionalLock(Tovik::Core::ILock* lock)
        : m_lock(lock) {
        if (m_lock)
            m_lock->Lock();
    }
    ~CScopedOptionalLock() {
        if (m_lock)
            m_lock->Unlock();
    }

    CScopedOptionalLock(const CScopedOptionalLock&) = delete;
    CScopedOptionalLock& operator=(const CScopedOptionalLock&) = delete;

private:
    Tovik::Core::ILock* m_lock;
};

} // namespace Tovik::System
