#pragma once

#include "core/CriticalSection.h"

#include <atomic>

namespace Tovik::System {

// A critical section with one guarded flag: whoever holds the lock owns the meaning of the flag
// (the plug-in's processing lock: the audio thread holds it around a block, a watchdog tries it).
// The flag itself is atomic, so it may also be read without the lock.
// Lock and TryLock as CCriticalSection (recursive for the holding thread).
class CLockableBool : public CCriticalSection {
public:
    explicit CLockableBool(bool value)
        : m_value(value) {}

    bool GetValue() const { return m_value.load(std::memory_order_acquire); }
    void SetValue(bool value) { m_value.store(value, std::memory_order_release); }

private:
    std::atomic<bool> m_value;
};

} // namespace Tovik::System
