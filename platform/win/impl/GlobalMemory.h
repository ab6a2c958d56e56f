#pragma once

#include "win/Types.h"

#include <cstdint>
#include <vector>

namespace Tovik::Platform::Win::Impl {

// Copies a live block's bytes (any lock state); false with ERROR_INVALID_HANDLE when the handle
// is not a live block.
bool CopyGlobalBlock(HGLOBAL handle, std::vector<std::uint8_t>& bytes);
// Copies the bytes from address to the end of the live block that holds it; false when no live
// block holds it.
bool CopyGlobalBytesFrom(const void* address, std::vector<std::uint8_t>& bytes);

} // namespace Tovik::Platform::Win::Impl
