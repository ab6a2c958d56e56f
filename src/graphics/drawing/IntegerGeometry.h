#pragma once

namespace Tovik::Core {

// The integer geometry of the windowing, graphics and layout code: plain pairs of signed 32-bit
// ints in pixels, copied by value. No virtual operations, no allocation, no lock: safe anywhere.
// Negative sizes are legal values (layouts produce them when room runs out); every operation
// below stays defined for them and for sums that leave the int range.

struct C2DPoint {
    int x = 0;
    int y = 0;

    constexpr C2DPoint() = default;
    constexpr C2DPoint(int px, int py)
        : x(px)
        , y(py) {}

    constexpr bool operator==(const C2DPoint&) const = default;

    C2DPoint& operator+=(const C2DPoint& other);
    void Negate();
};

struct C2DSize {
    int width = 0;
    int height = 0;

    constexpr C2DSize() = default;
    constexpr C2DSize(int w, int h)
        : width(w)
        , height(h) {}

    constexpr bool operator==(const C2DSize&) const = default;
};

// A displacement, kept apart from positions so that an offset is never passed where a place is
// meant.
struct C2DVector {
    int x = 0;
    int y = 0;

    constexpr C2DVector() = default;
    constexpr C2DVector(int px, int py)
        : x(px)
        , y(py) {}

    constexpr bool operator==(const C2DVector&) const = default;
};

// A position and a size; the right edge (x + width) and the bottom edge (y + height) are
// exclusive.
struct C2DRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr C2DRectangle() = default;
    constexpr C2DRectangle(int px, int py, int w, int h)
        : x(px)
        , y(py)
        , width(w)
        , height(h) {}
    constexpr C2DRectangle(const C2DPoint& position, const C2DSize& size)
        : x(position.x)
        , y(position.y)
        , width(size.width)
        , height(size.height) {}

    constexpr bool operator==(const C2DRectangle&) const = default;

    C2DPoint GetPosition() const { return {x, y}; }
    C2DSize GetSize() const { return {width, height}; }

    // The rectangle that holds both corners: a last corner left of or above the first gives a
    // width or height of zero or less, which Normalize turns round.
    static C2DRectangle FromCorners(const C2DPoint& first, const C2DPoint& last);

    // Makes negative sides positive by moving the position to the other edge.
    void Normalize();

    // The common part of a and b. An empty result keeps the larger origin and has a width or a
    // height of 0, never a negative side.
    static C2DRectangle Intersection(const C2DRectangle& a, const C2DRectangle& b);

    // Removes the part covered by other when what remains is still one rectangle (other spans
    // this rectangle along one axis and covers one of its edges on the other); otherwise only
    // the final clamp of non-positive sides to 0 applies.
    void Subtract(const C2DRectangle& other);
};

// Pixel counts from doubles: half away from zero, as every conversion in the GUI rounds. Values
// beyond the int range saturate and NaN gives 0, so a degenerate layout stays defined.
int RoundToPixel(double value);
// Toward zero, with the same saturation.
int TruncateToPixel(double value);

// Lays fractional steps end to end: each step is rounded after adding the remainder the earlier
// steps left, so that steps of 2.5 give 3, 2, 3, 2 and the sum never drifts.
class CPixelCarry {
public:
    int Step(double step);
    double GetRemainder() const { return m_remainder; }

private:
    double m_remainder = 0.0;
};

} // namespace Tovik::Core
