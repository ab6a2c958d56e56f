#pragma once

#include <cstdint>

namespace Tovik::Graphics {

// How a text sits in its rectangle: alignment on both axes and a rotation. The flags travel with
// the format between the skin loaders, the property exposure and the drawers, but text is always
// measured and drawn as one line, whatever they say. A plain value: copy it freely.
struct CTextFormat {
    enum Flags : std::uint8_t { kSingleLine = 1, kWordBreak = 2 };
    enum VerticalAlign : std::int32_t { kTop = 0, kCenter = 1, kBottom = 2 };
    enum HorizontalAlign : std::int32_t { kLeft = 0, kHCenter = 1, kRight = 2 };

    std::uint8_t flags = kSingleLine;
    std::int32_t verticalAlign = kCenter;
    std::int32_t horizontalAlign = kHCenter;
    // Degrees, counter-clockwise on screen.
    double angle = 0.0;

    constexpr bool operator==(const CTextFormat&) const = default;
};

} // namespace Tovik::Graphics
