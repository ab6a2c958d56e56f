#pragma once

#include <chrono>
#include <time.h>

namespace Tovik::Testing {

// The processor time the calling thread has used. Bounds on the work a hostile input causes are
// read on it: other processes on a busy machine stretch the wall clock, not this.
inline std::chrono::nanoseconds ThreadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace Tovik::Testing
