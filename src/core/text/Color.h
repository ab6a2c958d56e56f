#pragma once

#include <cstdint>

namespace Tovik::Core {

// An opaque RGB colour, one byte per channel, as skins write it ("#RRGGBB").
struct CColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr CColor() = default;
    constexpr CColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
        : r(red)
        , g(green)
        , b(blue) {}

    constexpr bool operator==(const CColor&) const = default;
};

} // namespace Tovik::Core
