#pragma once

// The sizes every bitmap obeys, whether made by a caller or decoded from a file: checked in 64
// bits before anything is allocated.

#include <cstdint>

namespace Tovik::Platform::Win::Impl {

inline constexpr std::int64_t kMaxBitmapSide = 32768;
inline constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{1} << 30;

// Bytes in one DIB row of the given (positive) width and depth: rows are padded to 4 bytes.
constexpr std::uint64_t DibRowBytes(std::int64_t width, int bitCount) noexcept {
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
}

} // namespace Tovik::Platform::Win::Impl
