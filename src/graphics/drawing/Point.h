#pragma once

namespace Tovik::Geometry {

// A point of two numbers; the layout tree passes scaled (device) origins down as Point<double>.
// A plain value: copy it freely, from any thread.
template <typename T>
struct Point {
    T x{};
    T y{};

    constexpr Point() = default;
    constexpr Point(T px, T py)
        : x(px)
        , y(py) {}

    constexpr bool operator==(const Point&) const = default;
};

} // namespace Tovik::Geometry
