/*
 * Tests a Delaunay triangulation of a flat list of x, y pairs, whose result is two parallel
 * arrays: three point indices per triangle, and for each halfedge its partner in the neighbouring
 * triangle. One checker verifies index ranges, orientation, partner links, empty circumcircles and
 * total area, computing in long double. It runs over a table of generated point sets and over
 * single cases with repeated or non-finite points. Inputs that span no area must give two empty
 * arrays.
 */
#include "math/geometry/DelaunayTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Tovik::Math::CDelaunayTriangulation;

namespace {

// Marks a halfedge without a partner, that is, one on the outer boundary.
constexpr std::size_t INVALID = CDelaunayTriangulation::INVALID;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

struct SPt {
    long double x;
    long double y;
};

SPt At(const std::vector<double>& c, std::size_t i) {
    return {c[2 * i], c[2 * i + 1]};
}

long double Cross(SPt a, SPt b, SPt c) {
    // Twice the signed area of the triangle: positive when a, b, c run counter-clockwise, zero
    // when they are collinear. (0,0), (1,0), (0,1) gives 1.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool IsFinitePoint(const std::vector<double>& c, std::size_t i) {
    return std::isfinite(c[2 * i]) && std::isfinite(c[2 * i + 1]);
}

// Area of the convex hull of the finite points (monotone chain).
long double HullArea(const std::vector<double>& c) {
    std::vector<SPt> pts;
    for (std::size_t i = 0; i < c.size() / 2; ++i) {
        if (IsFinitePoint(c, i)) {
            pts.push_back(At(c, i));
        }
    }
    std::sort(pts.begin(), pts.end(),
              [](SPt a, SPt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) {
        return 0;
    }
    // The chain passes over the points twice, once for the lower and once for the upper side, so
    // twice the count is always enough.
    std::vector<SPt> hull(2 * pts.size());
    std::size_t k = 0;
    for (const SPt& p : pts) {
        // Also drops points on a straight edge, since the cross product is zero there; this leaves
        // the area unchanged.
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // The limit is one more than the length of the lower chain, so its last point, the rightmost,
    // cannot be popped. The walk back starts at the second last sorted point and ends at the first
    // one, which closes the polygon.
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) {
            --k;
        }
        hull[k++] = pts[i];
    }
    long double area = 0;
    // The first point is repeated at the end of the chain, so the sum covers each edge without
    // wrapping the index.
    for (std::size_t i = 0; i + 1 < k; ++i) {
        area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    }
    return std::fabs(area) / 2;
}

std::set<std::size_t> UsedPoints(const CDelaunayTriangulation& d) {
    return {d.triangles.begin(), d.triangles.end()};
}

// Checks everything a triangulation promises: valid indices, clockwise triangles, consistent
// halfedges, the empty-circumcircle property against every point it kept (with a relative
// tolerance for rounding), and that the triangles tile the convex hull exactly once.
void ExpectValidDelaunay(const std::vector<double>& c, const CDelaunayTriangulation& d) {
    const std::size_t n = c.size() / 2;
    // The fatal checks come first because the later loops index with these values. A failure
    // leaves this function only; the calling test goes on.
    ASSERT_EQ(d.triangles.size() % 3, 0u);
    ASSERT_EQ(d.halfedges.size(), d.triangles.size());
    ASSERT_FALSE(d.triangles.empty());
    for (const std::size_t i : d.triangles) {
        ASSERT_LT(i, n);
        ASSERT_TRUE(IsFinitePoint(c, i));
    }

    const std::set<std::size_t> used(d.triangles.begin(), d.triangles.end());
    long double area = 0;
    for (std::size_t e = 0; e < d.halfedges.size(); ++e) {
        // The next halfedge within the same triangle: 3 leads to 4, 4 to 5, and 5 back to 3.
        const std::size_t next = 3 * (e / 3) + (e + 1) % 3;
        const std::size_t opposite = d.halfedges[e];
        if (opposite != INVALID) {
            ASSERT_LT(opposite, d.halfedges.size());
            ASSERT_EQ(d.halfedges[opposite], e) << "halfedge " << e;
            const std::size_t oppositeNext = 3 * (opposite / 3) + (opposite + 1) % 3;
            // Partners run along the same edge in opposite directions, so each must start at the
            // point where the other ends.
            EXPECT_EQ(d.triangles[e], d.triangles[oppositeNext]);
            EXPECT_EQ(d.triangles[next], d.triangles[opposite]);
        }
    }

    for (std::size_t t = 0; t < d.triangles.size(); t += 3) {
        const SPt a = At(c, d.triangles[t]);
        const SPt b = At(c, d.triangles[t + 1]);
        const SPt p = At(c, d.triangles[t + 2]);
        const long double cross = Cross(a, b, p);
        EXPECT_LT(cross, 0) << "triangle " << t / 3 << " is not clockwise";
        // The cross product is negative for a clockwise triangle, so subtracting half of it adds a
        // positive area.
        area -= cross / 2;

        // Circumcircle in extended precision.
        const long double bx = b.x - a.x, by = b.y - a.y, cx = p.x - a.x, cy = p.y - a.y;
        const long double bl = bx * bx + by * by, cl = cx * cx + cy * cy;
        // The centre is worked out relative to a, which keeps the products small when the points
        // lie far from the origin. For a = (0,0), b = (0,3), p = (4,0) the divisor is -24, the
        // centre (2, 1.5) and the squared radius 6.25.
        const long double dd = 2 * (bx * cy - by * cx);
        const long double ux = a.x + (cy * bl - by * cl) / dd;
        const long double uy = a.y + (bx * cl - cx * bl) / dd;
        const long double r2 = (a.x - ux) * (a.x - ux) + (a.y - uy) * (a.y - uy);
        // Left-out points are not tested here, since a near-copy of a corner may well lie inside
        // the circle.
        for (const std::size_t i : used) {
            if (i == d.triangles[t] || i == d.triangles[t + 1] || i == d.triangles[t + 2]) {
                continue;
            }
            const SPt q = At(c, i);
            const long double d2 = (q.x - ux) * (q.x - ux) + (q.y - uy) * (q.y - uy);
            // Points on the circle itself are allowed. Grids and circles have many of them, and
            // rounding may put them slightly inside, hence the relative margin.
            ASSERT_GE(d2, r2 * (1 - 1e-9L))
                << "point " << i << " lies inside the circumcircle of triangle " << t / 3;
        }
    }
    // A gap between triangles would make their summed area smaller than the hull, and an overlap
    // would make it larger.
    const long double hull = HullArea(c);
    EXPECT_NEAR(static_cast<double>(area), static_cast<double>(hull),
                1e-9 * static_cast<double>(hull));
}

std::vector<double> RandomPoints(unsigned seed, int count, double scale = 1.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-scale, scale);
    std::vector<double> c;
    // Two draws per point, x and then y.
    for (int i = 0; i < 2 * count; ++i) {
        c.push_back(u(rng));
    }
    return c;
}

std::vector<double> Grid(int nx, int ny, double step) {
    std::vector<double> c;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // Each cell has four corners on one circle, so both of its diagonals are valid and the
            // result is not unique.
            c.push_back(i * step);
            c.push_back(j * step);
        }
    }
    return c;
}

std::vector<double> Circle(int count, double radius, double cx, double cy) {
    std::vector<double> c;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        // The cosine and sine are rounded, so the points lie on the circle only up to the last
        // digits.
        c.push_back(cx + radius * std::cos(a));
        c.push_back(cy + radius * std::sin(a));
    }
    return c;
}

std::vector<double> Concat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Points on three parallel sloped lines: collinear up to the rounding of their coordinates.
std::vector<double> SlopedLines(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> c;
    for (int i = 0; i < count; ++i) {
        const double t = u(rng);
        c.push_back(t);
        // The three lines are y = 0.3 t plus 0, 0.5 or 1; consecutive points go to different
        // lines.
        c.push_back((i % 3) * 0.5 + 0.3 * t);
    }
    return c;
}

// Tight clusters of points around random centres, some closer than the closeness limit.
std::vector<double> Clusters(unsigned seed, int clusters, int size, double spread) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> c;
    for (int k = 0; k < clusters; ++k) {
        const double x = u(rng);
        const double y = u(rng);
        for (int i = 0; i < size; ++i) {
            // Each coordinate stays within half the spread of its centre: with 1e-9, at most 5e-10
            // away.
            c.push_back(x + (u(rng) - 0.5) * spread);
            c.push_back(y + (u(rng) - 0.5) * spread);
        }
    }
    return c;
}

struct SPointSet {
    std::string name;
    // Called inside the test, so the points are built only when their case runs.
    std::function<std::vector<double>()> make;
    // False where some points are so close to others that they are meant to be left out.
    bool keepsAll = true;
};

const SPointSet kPointSets[] = {
    {"Random20",
     [] {
         return RandomPoints(1, 20);
     }},
    {"Random500",
     [] {
         return RandomPoints(2, 500);
     }},
    {"Random600Large",
     [] {
         return RandomPoints(3, 600, 1e6);
     }},
    {"Random600Tiny",
     [] {
         return RandomPoints(4, 600, 1e-6);
     }},
    {"Random300Offset",
     [] {
         std::vector<double> c = RandomPoints(5, 300);
         // A shift by 1e4 leaves fewer digits for the differences between points, which span only
         // about 2.
         for (double& v : c) {
             v += 1e4;
         }
         return c;
     }},
    {"IntegerGrid",
     [] {
         return Grid(20, 15, 1.0);
     }},
    {"FractionalGrid",
     [] {
         // Multiples of 0.1 are rounded, for example 3 * 0.1 is not 0.3 in double, so corners that
         // should share a circle do so only nearly.
         return Grid(13, 13, 0.1);
     }},
    // Magnitudes at which the exact decisions need more than double arithmetic can hold.
    {"GridWithTinyColumn",
     [] {
         std::vector<double> c = Grid(9, 9, 1.0);
         for (std::size_t i = 0; i < c.size(); i += 2) {
             // Moves only the x coordinates of the first column. Next to 1.0 the value 1e-70
             // vanishes in a double sum, yet it is not zero.
             c[i] = c[i] == 0.0 ? 1e-70 : c[i];
         }
         return c;
     }},
    {"HugeRandom",
     [] {
         // Squares reach 1e200 and still fit a double, but the fourth-degree products of an
         // in-circle test reach about 1e400 and do not.
         return RandomPoints(10, 50, 1e100);
     }},
    {"CircleWithCentre",
     [] {
         // The centre lies inside the circle through any three of the outer points, so every
         // triangle must have it as a corner.
         return Concat(Circle(100, 1.0, 0.0, 0.0), {0.0, 0.0});
     }},
    {"ConcentricCircles",
     [] {
         return Concat(Circle(64, 1.0, 0.5, 0.5), Circle(48, 2.0, 0.5, 0.5));
     }},
    {"RegularOctagon",
     [] {
         // All eight points share one circle, so each way of splitting the octagon is acceptable
         // within the margin.
         return Circle(8, 3.0, 1.0, -2.0);
     }},
    {"RandomAndGrid",
     [] {
         return Concat(RandomPoints(6, 200, 10.0), Grid(10, 10, 2.0));
     }},
    {"SlopedLines150",
     [] {
         return SlopedLines(16, 150);
     }},
    {"SlopedLines300",
     [] {
         return SlopedLines(39, 300);
     }},
    {"Clusters", [] { return Clusters(9, 60, 4, 1e-9); }, false},
};

// GoogleTest finds this overload through the namespace of SPointSet and prints the name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const SPointSet& set, std::ostream* os) {
    *os << set.name;
}

class DelaunayPointSetTest : public testing::TestWithParam<SPointSet> {};

} // namespace

TEST_P(DelaunayPointSetTest, KeepsEveryPointAndNoPointInsideACircumcircle) {
    const std::vector<double> c = GetParam().make();
    const CDelaunayTriangulation d(c);
    ExpectValidDelaunay(c, d);
    const std::set<std::size_t> used = UsedPoints(d);
    if (GetParam().keepsAll) {
        // With distinct, well separated points each index must occur, not merely each region be
        // covered.
        EXPECT_EQ(used.size(), c.size() / 2);
        return;
    }
    // Only points next to a kept one (within the closeness limit of the bounding box's diagonal)
    // may be left out.
    double minX = c[0], maxX = c[0], minY = c[1], maxY = c[1];
    for (std::size_t i = 0; i < c.size() / 2; ++i) {
        minX = std::min(minX, c[2 * i]);
        maxX = std::max(maxX, c[2 * i]);
        minY = std::min(minY, c[2 * i + 1]);
        maxY = std::max(maxY, c[2 * i + 1]);
    }
    // The limit is relative to the size of the whole set, so both sides are squared lengths and no
    // root is needed.
    const double diag2 = (maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY);
    for (std::size_t i = 0; i < c.size() / 2; ++i) {
        if (used.count(i) != 0) {
            continue;
        }
        double nearest = std::numeric_limits<double>::max();
        for (const std::size_t j : used) {
            const double dx = c[2 * i] - c[2 * j];
            const double dy = c[2 * i + 1] - c[2 * j + 1];
            nearest = std::min(nearest, dx * dx + dy * dy);
        }
        // The ratio is squared: 1e-19 corresponds to a distance of about 3.2e-10 of the diagonal.
        EXPECT_LT(nearest / diag2, 1e-19) << "point " << i << " was left out";
    }
    // There are two coordinates per point, so this asks for more than half of them: over 120 of
    // 240.
    EXPECT_GT(used.size(), c.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(PointSets, DelaunayPointSetTest, testing::ValuesIn(kPointSets),
                         [](const testing::TestParamInfo<SPointSet>& info) {
                             // GoogleTest uses this as part of the test name, so the names in the
                             // table must be unique and made of letters, digits and underscores.
                             return info.param.name;
                         });

TEST(DelaunayTriangulationTest, DegenerateInputGivesNoTriangles) {
    // Each entry spans no usable area. Five coordinates hold only two whole points, the six points
    // of "many collinear" lie on y = 2x + 1, and in the last case the width of 3.4e308 exceeds the
    // largest double.
    const std::vector<std::pair<std::string, std::vector<double>>> cases = {
        {"no points", {}},
        {"one point", {1, 2}},
        {"two points", {0, 0, 1, 1}},
        {"odd coordinate count", {0, 0, 1, 0, 0}},
        {"three collinear", {0, 0, 1, 1, 2, 2}},
        {"many collinear", {0, 1, 3, 7, 1, 3, -2, -3, 10, 21, 5, 11}},
        {"collinear up to rounding", {0.1, 0.3, 0.2, 0.6, 0.3, 0.9, 0.7, 2.1, 1.1, 3.3}},
        {"coincident", {2, 3, 2, 3, 2, 3, 2, 3}},
        {"two places repeated", {0, 0, 1, 1, 0, 0, 1, 1, 0, 0}},
        {"all NaN", {NaN, NaN, NaN, 0, 0, NaN}},
        {"two finite and non-finite", {0, 0, 1, 0, NaN, 1, Inf, 1, 0, -Inf}},
        {"overflowing coordinates", {-1.7e308, -1.7e308, 1.7e308, -1.7e308, 0, 1.7e308}},
    };
    for (const auto& [name, c] : cases) {
        const CDelaunayTriangulation d(c);
        EXPECT_TRUE(d.triangles.empty()) << name;
        EXPECT_TRUE(d.halfedges.empty()) << name;
    }
}

TEST(DelaunayTriangulationTest, SquareGivesTwoTrianglesSharingADiagonal) {
    // The corners share a circle, so either diagonal would do; the test counts edges and does not
    // fix which one is chosen.
    const std::vector<double> c = {0, 0, 1, 0, 1, 1, 0, 1};
    const CDelaunayTriangulation d(c);
    ASSERT_EQ(d.triangles.size(), 6u);
    int shared = 0;
    int hull = 0;
    for (std::size_t e = 0; e < 6; ++e) {
        if (d.halfedges[e] == INVALID) {
            ++hull;
        } else {
            ++shared;
            EXPECT_EQ(d.halfedges[d.halfedges[e]], e);
            EXPECT_GE(d.halfedges[e] / 3, 0u);
            EXPECT_NE(d.halfedges[e] / 3, e / 3) << "a diagonal joins two different triangles";
        }
    }
    // The six halfedges are the four sides and the diagonal, which counts twice because each
    // triangle holds its own half.
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(hull, 4);
    ExpectValidDelaunay(c, d);
}

TEST(DelaunayTriangulationTest, CounterClockwiseTriangleIsStoredClockwise) {
    // The input order has a cross product of 12, so it is counter-clockwise and must be reversed
    // in the result.
    const std::vector<double> c = {0, 0, 4, 0, 0, 3};
    const CDelaunayTriangulation d(c);
    ASSERT_EQ(d.triangles.size(), 3u);
    EXPECT_EQ(UsedPoints(d), (std::set<std::size_t>{0, 1, 2}));
    EXPECT_LT(Cross(At(c, d.triangles[0]), At(c, d.triangles[1]), At(c, d.triangles[2])), 0);
    // A lone triangle has no neighbour, so none of its three halfedges has a partner.
    EXPECT_EQ(d.halfedges, std::vector<std::size_t>(3, INVALID));
}

TEST(DelaunayTriangulationTest, RepeatedPointsOccurOnce) {
    std::vector<double> c = RandomPoints(7, 60);
    // Copies of some points (one of them three times) and a near-copy within rounding distance.
    for (const int k : {3, 17, 17, 42, 59}) {
        c.push_back(c[2 * k]);
        c.push_back(c[2 * k + 1]);
    }
    // One representable step up in x and the same y as point 8: a different place by value, but
    // far below any meaningful distance.
    c.push_back(std::nextafter(c[2 * 8], 1.0));
    c.push_back(c[2 * 8 + 1]);
    const CDelaunayTriangulation d(c);
    ExpectValidDelaunay(c, d);

    std::set<std::pair<double, double>> places;
    for (const std::size_t i : UsedPoints(d)) {
        // The insertion fails when another used index has the same coordinates, so exact copies
        // may appear under one index only.
        EXPECT_TRUE(places.insert({c[2 * i], c[2 * i + 1]}).second)
            << "point " << i << " repeats a place already in the triangulation";
    }
    std::set<std::pair<double, double>> distinct;
    for (std::size_t i = 0; i < c.size() / 2; ++i) {
        distinct.insert({c[2 * i], c[2 * i + 1]});
    }
    // There are 61 distinct places, the 60 random ones and the near-copy, so exactly 60 must
    // remain.
    EXPECT_EQ(places.size(), distinct.size() - 1) << "only the near-copy may be dropped";
}

TEST(DelaunayTriangulationTest, NonFinitePointsAreLeftOut) {
    std::vector<double> c = RandomPoints(8, 100);
    const std::vector<std::size_t> bad = {0, 10, 50, 99};
    // Points 0, 10 and 50 have just one bad coordinate, in x or in y, which is enough to exclude
    // the whole point.
    c[2 * 0] = NaN;
    c[2 * 10 + 1] = Inf;
    c[2 * 50] = -Inf;
    c[2 * 99] = NaN;
    c[2 * 99 + 1] = NaN;
    const CDelaunayTriangulation d(c);
    ExpectValidDelaunay(c, d);
    const std::set<std::size_t> used = UsedPoints(d);
    EXPECT_EQ(used.size(), 96u);
    // Indices refer to the input as given: leaving points out does not renumber the others.
    for (const std::size_t i : bad) {
        EXPECT_EQ(used.count(i), 0u) << i;
    }
}
