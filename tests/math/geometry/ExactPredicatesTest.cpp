#include "math/geometry/ExactPredicates.h"

#include "support/AllocationCounter.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using Tovik::Math::InCircleSign;
using Tovik::Math::OrientSign;
using Tovik::Math::SPlanePoint;

namespace {

using Rational = boost::multiprecision::cpp_rational;

int ReferenceOrient(SPlanePoint p, SPlanePoint q, SPlanePoint r) {
    const Rational det = (Rational(q.x) - p.x) * (Rational(r.y) - p.y) -
                         (Rational(q.y) - p.y) * (Rational(r.x) - p.x);
    return det.sign();
}

// The determinant of the rows (x, y, x^2 + y^2, 1) of a, b, c and p.
int ReferenceInCircle(SPlanePoint a, SPlanePoint b, SPlanePoint c, SPlanePoint p) {
    const SPlanePoint pts[3] = {a, b, c};
    Rational m[3][3];
    for (int i = 0; i < 3; ++i) {
        const Rational x = Rational(pts[i].x) - p.x;
        const Rational y = Rational(pts[i].y) - p.y;
        m[i][0] = x;
        m[i][1] = y;
        m[i][2] = x * x + y * y;
    }
    const Rational det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det.sign();
}

double Ulps(double v, int steps) {
    const double towards = steps > 0 ? std::numeric_limits<double>::infinity()
                                     : -std::numeric_limits<double>::infinity();
    for (int i = 0; i < std::abs(steps); ++i) {
        v = std::nextafter(v, towards);
    }
    return v;
}

// Point sets in which the floating-point determinants cannot be trusted: points on a line or on a
// circle up to the rounding of their coordinates, moved by a few units in the last place. The
// scales and offsets cover the expansions (clustered far from the origin, around it, mixed
// magnitudes) and the magnitudes left to rational arithmetic (tiny, huge, 1e-300 next to 1).
struct SScale {
    std::string name;
    double scale;
    double offset;
    // Negative values are scaled by this as well, to mix magnitudes.
    double negatives;
    // Fewer cases where the reference works on numbers of a thousand bits.
    int cases;
    // Magnitudes beyond what the exact evaluation in doubles takes: it may allocate.
    bool rational;
};

const SScale kScales[] = {
    {"unit", 1.0, 0.0, 1.0, 150, false},
    {"far cluster", 1e-6, 1e4, 1.0, 150, false},
    {"large", 1e5, -3e5, 1.0, 150, false},
    {"around zero", 1e-3, 1e-4, 1.0, 150, false},
    {"tiny", 1e-80, 0.0, 1.0, 30, true},
    {"huge", 1e120, 0.0, 1.0, 30, true},
    {"1e-300 beside 1", 1.0, 0.0, 1e-300, 30, true},
};

} // namespace

TEST(ExactPredicatesTest, SignsOfSimpleCases) {
    const SPlanePoint o{0, 0}, x{1, 0}, y{0, 1};
    EXPECT_EQ(OrientSign(o, x, y), 1);
    EXPECT_EQ(OrientSign(o, y, x), -1);
    EXPECT_EQ(OrientSign(o, x, {2, 0}), 0);
    // The circle through o, x and y has its centre at (0.5, 0.5) and passes through (1, 1).
    EXPECT_EQ(InCircleSign(o, x, y, {0.1, 0.1}), 1);
    EXPECT_EQ(InCircleSign(o, x, y, {1, 1}), 0);
    EXPECT_EQ(InCircleSign(o, x, y, {2, 2}), -1);
    EXPECT_EQ(InCircleSign(o, y, x, {0.1, 0.1}), -1);
    // One unit in the last place off the line or the circle is still decided right.
    EXPECT_EQ(OrientSign({0.1, 0.1}, {0.3, 0.3}, {0.7, Ulps(0.7, 1)}), 1);
    EXPECT_EQ(OrientSign({0.1, 0.1}, {0.3, 0.3}, {0.7, Ulps(0.7, -1)}), -1);
    EXPECT_EQ(InCircleSign(o, x, y, {1, Ulps(1, -1)}), 1);
    EXPECT_EQ(InCircleSign(o, x, y, {1, Ulps(1, 1)}), -1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(OrientSign(o, x, {nan, 1}), 0);
    EXPECT_EQ(OrientSign(o, x, {0, inf}), 0);
    EXPECT_EQ(InCircleSign(o, x, y, {-inf, 0.5}), 0);
}

TEST(ExactPredicatesTest, NearlyDegeneratePointsMatchRationalArithmetic) {
    // How often plain floating point gets the sign wrong: the cases must be hard ones.
    int roundingErrors = 0;
    for (const SScale& s : kScales) {
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::uniform_int_distribution<int> nudge(-3, 3);
        const auto coordinate = [&] {
            const double v = u(rng);
            return s.offset + s.scale * (v < 0 ? v * s.negatives : v);
        };
        const auto point = [&] {
            return SPlanePoint{coordinate(), coordinate()};
        };
        for (int i = 0; i < s.cases; ++i) {
            const SPlanePoint p = point();
            const SPlanePoint q = point();
            const double t = u(rng) * 3;
            const SPlanePoint r{Ulps(p.x + t * (q.x - p.x), nudge(rng)), p.y + t * (q.y - p.y)};
            const int orient = ReferenceOrient(p, q, r);
            std::size_t allocations = 0;
            int sign = 0;
            {
                Tovik::Testing::CAllocationCounter counter;
                sign = OrientSign(p, q, r);
                allocations += counter.GetCount();
            }
            ASSERT_EQ(sign, orient) << s.name << " case " << i;
            const double plain = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            roundingErrors += (plain > 0) - (plain < 0) != orient;

            // Four points on a circle around a point of the set, up to rounding.
            const SPlanePoint centre = point();
            const double radius = s.scale * (0.1 + std::fabs(u(rng)));
            SPlanePoint c[4];
            for (SPlanePoint& v : c) {
                const double angle = 3.2 * u(rng);
                v = {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
            }
            c[3].y = Ulps(c[3].y, nudge(rng));
            {
                Tovik::Testing::CAllocationCounter counter;
                sign = InCircleSign(c[0], c[1], c[2], c[3]);
                allocations += counter.GetCount();
            }
            ASSERT_EQ(sign, ReferenceInCircle(c[0], c[1], c[2], c[3])) << s.name << " case " << i;
            if (!s.rational) {
                ASSERT_EQ(allocations, 0u) << s.name << " case " << i;
            }
        }
    }
    EXPECT_GT(roundingErrors, 50);
}

TEST(ExactPredicatesTest, GridCasesAreExactWithoutAllocating) {
    // On a grid every row is collinear and every cell co-circular: the floating-point estimate
    // cannot decide, and the exact path must not need the heap for it either.
    int orient[3] = {};
    int inCircle[3] = {};
    Tovik::Testing::CAllocationCounter counter;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const SPlanePoint p{0.5 * i, 0.25 * j};
            ++orient[1 + OrientSign({0, 0}, {0.5, 0.25}, p)];
            ++inCircle[1 + InCircleSign({0, 0}, {0.5, 0}, {0.5, 0.25}, p)];
        }
    }
    EXPECT_EQ(counter.GetCount(), 0u);
    // The diagonal through (0, 0) and (0.5, 0.25) holds 4 of the 16 points, 6 lie on each side.
    EXPECT_EQ(orient[0], 6);
    EXPECT_EQ(orient[1], 4);
    EXPECT_EQ(orient[2], 6);
    // The circle through the counter-clockwise (0, 0), (0.5, 0), (0.5, 0.25) passes through
    // (0, 0.25) as well; every other grid point lies outside.
    EXPECT_EQ(inCircle[1], 4);
    EXPECT_EQ(inCircle[2], 0);
    EXPECT_EQ(inCircle[0], 12);
}
