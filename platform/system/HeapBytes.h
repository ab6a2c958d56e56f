#pragma once

namespace Tovik::System {

// The bytes the process's heap holds now: the address sanitizer's count of live allocations when
// it runs (its quarantine of freed blocks left out), else the C library's in-use plus mapped bytes.
// It measures the whole process, every thread included.
long long HeapBytesInUse() noexcept;

} // namespace Tovik::System
