#include "core/CriticalSection.h"

namespace Tovik::System {

void CCriticalSection::Lock() {
    m_mutex.lock();
}

void CCriticalSection::Unlock() {
    m_mutex.unlock();
}

bool CCriticalSection::TryLock() {
    return m_mutex.try_lock();
}

} // namespace Tovik::System
