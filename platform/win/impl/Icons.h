#pragma once

#include "win/Types.h"

#include <optional>

namespace Tovik::Platform::Win::Impl {

// What DrawIcon needs of an icon record: its standard id (0 for an extracted icon) and size.
struct SIconFace {
    WORD standardId = 0;
    SIZE size{};
};

// Takes the desktop mutex; nothing for a handle that is not a live icon.
std::optional<SIconFace> IconFaceOf(HICON icon) noexcept;

} // namespace Tovik::Platform::Win::Impl
