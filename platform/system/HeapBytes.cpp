/*
 * Chooses between two sources for the heap's size; the weak function's address is null when
 * nothing defines it.
 */
#include "system/HeapBytes.h"

#include <malloc.h>

#include <cstddef>

// Present only when a sanitizer's allocator runs.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace Tovik::System {

long long HeapBytesInUse() noexcept {
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = mallinfo2();
    // Blocks mapped on their own are counted only in hblkhd.
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

} // namespace Tovik::System
