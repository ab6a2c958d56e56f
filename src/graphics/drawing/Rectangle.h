#pragma once

namespace Tovik::Geometry {

// An origin and a size of two numbers each; the drawing surface reports clip and text extents
// as Rectangle<double>. A plain value: copy it freely, from any thread.
template <typename T>
struct Rectangle {
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr Rectangle() = default;
    constexpr Rectangle(T px, T py, T w, T h)
        : x(px)
        , y(py)
        , width(w)
        , height(h) {}

    constexpr bool operator==(const Rectangle&) const = default;
};

} // namespace Tovik::Geometry
