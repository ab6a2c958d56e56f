#pragma once

#include "win/Types.h"

#include <cstdint>
#include <vector>

namespace Tovik::Platform::Win::Impl {

// Copies a live block's bytes (any lock state); false with ERROR_INVALID_HANDLE when the handle
// is not a live block.
bool CopyGlobalBlock(HGLOBAL handle, std::vector<std::uint8_t>& bytes);

} // namespace Tovik::Platform::Win::Impl
