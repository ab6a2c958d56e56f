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

// The next definition of the call, found on first use (a lock may be taken before static
// initialisation reaches this file): a sanitizer's interceptor where its runtime is linked into the
// program (Clang links ThreadSanitizer's so, and the program's own definitions here would hide the
// locks from it), else the next in the search order (the system's, or a shared sanitizer runtime's
// that hands on to it).
template <class Function>
Function Next(std::atomic<Function>& cached, Function intercepted, const char* name) {
    Function next = cached.load(std::memory_order_relaxed);
    if (!next) {
        next = intercepted ? intercepted : reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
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

// Defined only where a sanitizer's runtime is part of the program.
__attribute__((weak)) int __interceptor_pthread_mutex_lock(pthread_mutex_t*);
__attribute__((weak)) int __interceptor_pthread_rwlock_rdlock(pthread_rwlock_t*);
__attribute__((weak)) int __interceptor_pthread_rwlock_wrlock(pthread_rwlock_t*);

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    Count();
    const MutexCall next =
        Next(g_mutexLock, &__interceptor_pthread_mutex_lock, "pthread_mutex_lock");
    return next(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    Count();
    const ReadWriteCall next =
        Next(g_readLock, &__interceptor_pthread_rwlock_rdlock, "pthread_rwlock_rdlock");
    return next(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    Count();
    const ReadWriteCall next =
        Next(g_writeLock, &__interceptor_pthread_rwlock_wrlock, "pthread_rwlock_wrlock");
    return next(lock);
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
