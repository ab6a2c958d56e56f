#include "core/CriticalSection.h"

#include <pthread.h>

namespace Tovik::System {

// The standard library leaves a statically initialised mutex undestroyed. Destroying it here
// tells ThreadSanitizer that the address is free again, so that a lock later built at the same
// address is not taken for this one (which would report lock orders between unrelated objects).
CCriticalSection::~CCriticalSection() {
    pthread_mutex_destroy(m_mutex.native_handle());
}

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
