#include "support/LockCounter.h"

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>

namespace {

thread_local std::size_t t_locks = 0;
thread_local int t_activeCounters = 0;

void Count() {
    if (t_activeCounters > 0)
        ++t_locks;
}

// The next definition of the call (the system's, or a sanitizer's that hands on to it), found on
// first use: a lock may be taken before static initialisation reaches this file.
template <class Function>
Function Next(std::atomic<Function>& cached, const char* name) {
    Function next = cached.load(std::memory_order_relaxed);
    if (!next) {
        next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cached.store(next, std::memory_order_relaxed);
    }
    return next;
}

using MutexCall = int (*)(pthread_mutex_t*);
using ReadWriteCall = int (*)(pthread_rwlock_t*);

std::atomic<MutexCall> g_mutexLock{nullptr};
std::atomic<ReadWriteCall> g_readLock{nullptr};
std::atomic<ReadWriteCall> g_writeLock{nullptr};

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    Count();
    return Next(g_mutexLock, "pthread_mutex_lock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    Count();
    return Next(g_readLock, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    Count();
    return Next(g_writeLock, "pthread_rwlock_wrlock")(lock);
}

} // extern "C"

namespace Tovik::Testing {

CLockCounter::CLockCounter() noexcept
    : m_start(t_locks) {
    ++t_activeCounters;
}

CLockCounter::~CLockCounter() {
    --t_activeCounters;
}

std::size_t CLockCounter::GetCount() const noexcept {
    return t_locks - m_start;
}

} // namespace Tovik::Testing
