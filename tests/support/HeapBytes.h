#pragma once

#include "system/HeapBytes.h"

// The bytes the heap holds for the program now, for tests that bound what an operation keeps.
namespace Tovik::Testing {

inline long long LiveHeapBytes() {
    return System::HeapBytesInUse();
}

} // namespace Tovik::Testing
