/*
 * Replaces the global operator new and delete so that tests can count allocations and make them
 * fail. The forms of new end in one of two allocators, which count first, then check for a forced
 * failure, then call malloc or aligned_alloc. Memory from both may be passed to free, so the
 * delete forms need nothing else. The state is thread local: a counter or failure set on one
 * thread does not touch the others, and its object must be destroyed on the same thread.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t t_allocations = 0;
thread_local int t_activeCounters = 0;
thread_local int t_failing = 0;
thread_local std::size_t t_failuresLeft = 0;

// A live CFailingAllocations wins and leaves the count of failures unused. Otherwise, after
// FailNextAllocations(2), two calls fail and the third succeeds.
bool FailsNow() {
    if (t_failing > 0)
        return true;
    if (t_failuresLeft == 0)
        return false;
    --t_failuresLeft;
    return true;
}

void* CountedAllocate(std::size_t size) {
    // Counted before the failure check, so refused attempts count too.
    if (t_activeCounters > 0)
        ++t_allocations;
    if (FailsNow())
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, while new must return a pointer.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (t_activeCounters > 0)
        ++t_allocations;
    if (FailsNow())
        throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc requires: 40 bytes at 32 give 71
    // / 32 * 32 = 64.
    const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace Tovik::Testing {

CAllocationCounter::CAllocationCounter() noexcept
    : m_start(t_allocations) {
    ++t_activeCounters;
}

CAllocationCounter::~CAllocationCounter() {
    --t_activeCounters;
}

// The total is never reset, so counters may nest and an outer one includes the allocations seen by
// an inner one.
std::size_t CAllocationCounter::GetCount() const noexcept {
    return t_allocations - m_start;
}

CFailingAllocations::CFailingAllocations() noexcept {
    ++t_failing;
}

CFailingAllocations::~CFailingAllocations() {
    --t_failing;
}

// Replaces the number left, and 0 cancels it.
void FailNextAllocations(std::size_t count) noexcept {
    t_failuresLeft = count;
}

} // namespace Tovik::Testing

// Replacement allocation functions: every form forwards to the two counted allocators above. All
// of them are replaced, so that no runtime linked after the tests (ThreadSanitizer's, as Clang
// links it here) brings a form of its own beside them.
void* operator new(std::size_t size) {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return CountedAllocateAligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return CountedAllocateAligned(size, al);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocateAligned(size, al);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t& tag) noexcept {
    return operator new(size, al, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
