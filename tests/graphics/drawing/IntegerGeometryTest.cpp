/*
 * Pins down the integer points, sizes and rectangles and the rounding to pixels, mostly with
 * tables of inputs and exact results. The tables concentrate on the edges: reversed corners,
 * negative and empty sides, touching rectangles, and values next to or beyond the range of int.
 */
#include "graphics/drawing/IntegerGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>

namespace Tovik::Core {
namespace {

TEST(IntegerGeometryTest, FromCornersThenNormalizeHoldsBothCorners) {
    struct Case {
        C2DPoint first, last;
        C2DRectangle built, normalized;
    };
    // A side is last - first + 1, so equal corners give 1 and (2, 8) to (6, 3) gives 5 and -4.
    // Normalize then moves the origin by a negative side and flips its sign: y = 8 - 4 = 4 with
    // height 4.
    const Case cases[] = {
        {{10, 10}, {10, 10}, {10, 10, 1, 1}, {10, 10, 1, 1}},
        {{10, 10}, {5, 5}, {10, 10, -4, -4}, {6, 6, 4, 4}},
        {{2, 8}, {6, 3}, {2, 8, 5, -4}, {2, 4, 5, 4}},
        {{0, 0}, {-1, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        C2DRectangle r = C2DRectangle::FromCorners(c.first, c.last);
        EXPECT_EQ(r, c.built);
        r.Normalize();
        EXPECT_EQ(r, c.normalized);
    }
}

TEST(IntegerGeometryTest, IntersectionNeverHasANegativeSide) {
    struct Case {
        C2DRectangle a, b, expected;
    };
    // Negative sides count as empty. In the last row INT_MAX - 1 + 10 does not fit an int, yet the
    // right edge must still be cut at INT_MAX, leaving a width of 1.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},   // touching: width 0 at b.x
        {{0, 0, 10, 10}, {20, 30, 5, 5}, {20, 30, 0, 0}}, // disjoint: the larger origin
        {{5, 5, 2, 2}, {0, 0, 100, 100}, {5, 5, 2, 2}},
        {{0, 0, -5, 10}, {0, 0, 10, 10}, {0, 0, 0, 10}},
        {{INT_MAX - 1, 0, 10, 10}, {0, 0, INT_MAX, 10}, {INT_MAX - 1, 0, 1, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C2DRectangle::Intersection(c.a, c.b), c.expected);
}

TEST(IntegerGeometryTest, SubtractCutsOnlyWhenOneRectangleRemains) {
    struct Case {
        C2DRectangle r, cut, expected;
    };
    // A cut takes effect only if it spans the rectangle fully in one direction and reaches over an
    // edge in the other. The first cut covers y from -1 to 5, so 5 to 10 remains. Full cover
    // leaves height 0 at the bottom edge, y = 10, and a negative side becomes 0 even when the cut
    // lies elsewhere.
    const Case cases[] = {
        {{0, 0, 10, 10}, {-1, -1, 12, 6}, {0, 5, 10, 5}}, // upper half
        {{0, 0, 10, 10}, {-1, 4, 12, 20}, {0, 0, 10, 4}}, // lower part
        {{0, 0, 10, 10}, {-2, -2, 5, 20}, {3, 0, 7, 10}}, // left part
        {{0, 0, 10, 10}, {8, 0, 5, 10}, {0, 0, 8, 10}},   // right part
        {{0, 0, 10, 10}, {2, 2, 4, 4}, {0, 0, 10, 10}},   // inside: no single remainder
        {{0, 0, 10, 10}, {-1, 3, 12, 2}, {0, 0, 10, 10}}, // band across the middle
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 10, 10, 0}}, // covered entirely
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 10, 10}}, // apart
        {{0, 0, -3, 10}, {50, 50, 1, 1}, {0, 0, 0, 10}},  // only the clamp
    };
    for (const Case& c : cases) {
        C2DRectangle r = c.r;
        r.Subtract(c.cut);
        EXPECT_EQ(r, c.expected) << c.cut.x << "," << c.cut.y << " " << c.cut.width << "x"
                                 << c.cut.height;
    }
}

TEST(IntegerGeometryTest, PointsAndSizesCompareAndMoveMemberwise) {
    EXPECT_FALSE(C2DSize(3, 4) != C2DSize(3, 4));
    EXPECT_TRUE(C2DSize(3, 4) != C2DSize(3, 5));
    EXPECT_TRUE(C2DPoint(1, 2) != C2DPoint(2, 2));
    C2DPoint p(3, -4);
    p += C2DPoint(10, 20);
    EXPECT_EQ(p, C2DPoint(13, 16));
    p.Negate();
    EXPECT_EQ(p, C2DPoint(-13, -16));
    EXPECT_EQ(C2DRectangle(C2DPoint(1, 2), C2DSize(3, 4)), C2DRectangle(1, 2, 3, 4));
}

TEST(IntegerGeometryTest, PixelsRoundHalfAwayFromZeroAndCarryTheRest) {
    // Values beyond int are clamped to its limit, and NaN, which has no nearest pixel, becomes 0.
    const std::pair<double, int> rounded[] = {{2.5, 3},   {-2.5, -3},       {2.49, 2},
                                              {-0.5, -1}, {1e300, INT_MAX}, {NAN, 0}};
    for (const auto& [value, pixels] : rounded)
        EXPECT_EQ(RoundToPixel(value), pixels) << value;
    EXPECT_EQ(TruncateToPixel(-2.9), -2);

    // Each step adds what the previous rounding left: 2.5 gives 3 and leaves -0.5, then 2.5 - 0.5
    // gives exactly 2 and leaves 0. Four steps add up to 10 = 4 * 2.5, so no error builds up.
    CPixelCarry carry;
    int steps[4];
    for (int& step : steps)
        step = carry.Step(2.5);
    EXPECT_EQ(steps[0], 3);
    EXPECT_EQ(steps[1], 2);
    EXPECT_EQ(steps[2], 3);
    EXPECT_EQ(steps[3], 2);
    EXPECT_EQ(carry.GetRemainder(), 0.0);
}

} // namespace
} // namespace Tovik::Core
