#pragma once

#include <malloc.h>

#include <cstddef>

// The bytes the heap holds for the program now: the address sanitizer's count when it runs
// (which leaves out its quarantine of freed blocks), else the C library's. For tests that bound
// what an operation keeps.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace Tovik::Testing {

inline long long LiveHeapBytes() {
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

} // namespace Tovik::Testing
