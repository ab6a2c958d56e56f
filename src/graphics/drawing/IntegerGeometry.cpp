/*
 * Implements pixel arithmetic that stays defined at the limits of int. Sums and edges are formed
 * in 64 bits and narrowed by saturation, while doubles pass through one clamp that also handles
 * NaN. The rectangle operations build on these helpers, and the fractional carry builds on the
 * rounding.
 */
#include "graphics/drawing/IntegerGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Tovik::Core {

namespace {

// Edges and sums in 64 bits, narrowed back with saturation: a rectangle near the int limits
// must not overflow.
int Saturate(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<int>::min();
    constexpr std::int64_t highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lowest, highest));
}

std::int64_t End(int start, int length) {
    return static_cast<std::int64_t>(start) + length;
}

int SaturatedPixel(double value) {
    // Tested first because clamp would pass NaN through, and converting that to int is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lowest, highest));
}

} // namespace

C2DPoint& C2DPoint::operator+=(const C2DPoint& other) {
    x = Saturate(End(x, other.x));
    y = Saturate(End(y, other.y));
    return *this;
}

void C2DPoint::Negate() {
    // The lowest int has no positive counterpart and becomes the highest int.
    x = Saturate(-static_cast<std::int64_t>(x));
    y = Saturate(-static_cast<std::int64_t>(y));
}

// Both corners are inside, hence the + 1: from 2 to 5 the width is 4.
C2DRectangle C2DRectangle::FromCorners(const C2DPoint& first, const C2DPoint& last) {
    return {first.x, first.y, Saturate(static_cast<std::int64_t>(last.x) - first.x + 1),
            Saturate(static_cast<std::int64_t>(last.y) - first.y + 1)};
}

void C2DRectangle::Normalize() {
    if (width < 0) {
        // The position moves while the width is still negative: x 10 with width -4 becomes x 6
        // with width 4.
        x = Saturate(End(x, width));
        width = Saturate(-static_cast<std::int64_t>(width));
    }
    if (height < 0) {
        y = Saturate(End(y, height));
        height = Saturate(-static_cast<std::int64_t>(height));
    }
}

C2DRectangle C2DRectangle::Intersection(const C2DRectangle& a, const C2DRectangle& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const std::int64_t right = std::min(End(a.x, a.width), End(b.x, b.width));
    const std::int64_t bottom = std::min(End(a.y, a.height), End(b.y, b.height));
    // Disjoint inputs put right before left, as do negative sides; the difference is raised to 0.
    return {left, top, Saturate(std::max<std::int64_t>(right - left, 0)),
            Saturate(std::max<std::int64_t>(bottom - top, 0))};
}

namespace {

// One axis of Subtract: this band [start, start + length) loses the part that [cutStart,
// cutStart + cutLength) covers at one of its ends; a cut across the middle changes nothing.
void CutBand(int& start, int& length, int cutStart, int cutLength) {
    const std::int64_t end = End(start, length);
    const std::int64_t cutEnd = End(cutStart, cutLength);
    if (cutStart <= start) {
        // Cut at the start: [0, 10) less [0, 4) leaves [4, 10). A cut past the far end leaves a
        // negative length, which Subtract clamps to 0.
        const std::int64_t covered = cutEnd - start;
        if (covered > 0) {
            start = Saturate(start + covered);
            length = Saturate(length - covered);
        }
    } else if (cutEnd >= end) {
        // Cut at the end: [0, 10) less [8, 20) leaves length 8. A cut starting at or beyond the
        // end covers nothing.
        const std::int64_t covered = end - cutStart;
        if (covered > 0)
            length = Saturate(length - covered);
    }
}

} // namespace

void C2DRectangle::Subtract(const C2DRectangle& other) {
    const bool spansHorizontally = other.x <= x && End(other.x, other.width) >= End(x, width);
    const bool spansVertically = other.y <= y && End(other.y, other.height) >= End(y, height);
    // When other spans both axes, cutting the height alone empties the rectangle and the width is
    // kept.
    if (spansHorizontally)
        CutBand(y, height, other.y, other.height);
    else if (spansVertically)
        CutBand(x, width, other.x, other.width);
    width = std::max(width, 0);
    height = std::max(height, 0);
}

int RoundToPixel(double value) {
    // Each sign needs its own branch: floor(value + 0.5) alone would turn -2.5 into -2 instead of
    // -3.
    return SaturatedPixel(value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

int TruncateToPixel(double value) {
    return SaturatedPixel(std::trunc(value));
}

int CPixelCarry::Step(double step) {
    m_remainder += step;
    const int pixels = RoundToPixel(m_remainder);
    // Rounding up leaves a negative remainder: 2.5 gives 3 and carries -0.5, so the next 2.5 gives
    // 2 and carries 0.
    m_remainder -= pixels;
    // An infinite or NaN step would otherwise spoil all later steps.
    if (!std::isfinite(m_remainder))
        m_remainder = 0.0;
    return pixels;
}

} // namespace Tovik::Core
