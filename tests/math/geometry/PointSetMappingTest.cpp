/*
 * Checks a map that lays samples out in a unit square spanned by their two strongest principal
 * components, triangulates them, and turns a position in the square back into sample values.
 * Samples go into a CPrincipalComponents, Compute follows the last AddSample, and only then can
 * Build produce points and triangles. The mapping keeps using that same object, so changes made to
 * it after Build affect the mapping as well. Project leads from values to a position; Interpolate
 * leads from a position to values and the index of the nearest sample, or -1. Most checks play
 * these two directions against each other.
 */
#include "math/geometry/PointSetMapping.h"

#include "math/geometry/PrincipalComponents.h"

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Tovik::Math::CPointSetMapping;
using Tovik::Math::CPrincipalComponents;

namespace {

using Samples = std::vector<std::vector<double>>;

// Compute comes after the loop because each added sample makes an earlier decomposition stale.
// AddSample gets a bare pointer, so every inner vector must be as long as the variables count of
// pc. Samples already in pc are not cleared here.
void Fill(CPrincipalComponents& pc, const Samples& samples) {
    for (const auto& s : samples) {
        pc.AddSample(s.data());
    }
    pc.Compute();
}

Samples RandomSamples(unsigned seed, int count, int variables) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Samples samples(count, std::vector<double>(variables));
    for (auto& s : samples) {
        // The first variable has to be drawn first. While v is 0, s[0] on the right is still the 0
        // the vector was filled with, so s[0] is just the random number; each later variable then
        // adds 0.3 of it, which correlates the variables and turns the principal axes away from
        // the coordinate axes.
        for (int v = 0; v < variables; ++v) {
            // Distinct spreads, so that the plane is well defined.
            s[v] = u(rng) * (v + 1) + 0.3 * s[0];
        }
    }
    return samples;
}

// Four samples whose principal axes are the coordinate axes: X along the first variable (spread
// 20), Y along the second (spread 10), and the third variable with the least spread.
const Samples kRhombus = {{-10, 0, 1}, {10, 0, 1}, {0, -5, 3}, {0, 5, 3}};

// Gives each test a freshly built map of the same 30 samples with four variables; the fixed seed
// keeps failures repeatable.
class PointSetMappingOfRandomSamples : public testing::Test {
protected:
    static constexpr int kVariables = 4;
    static constexpr int kCount = 30;

    void SetUp() override {
        samples = RandomSamples(21, kCount, kVariables);
        Fill(pc, samples);
        mapping.Build();
    }

    // Projects a copy, so the fixture's samples stay as they are for later comparisons. The
    // position comes back through x and y, which the caller sets to recognisable values
    // beforehand.
    std::vector<double> Position(int sample, double& x, double& y) const {
        std::vector<double> v = samples[sample];
        mapping.Project(v.data(), x, y);
        return v;
    }

    Samples samples;
    // Must be declared before the mapping, which is constructed from it and must not outlive it.
    // It is still empty at that point; SetUp fills it before calling Build.
    CPrincipalComponents pc{kVariables};
    CPointSetMapping mapping{pc};
};

} // namespace

TEST_F(PointSetMappingOfRandomSamples, SamplesFillTheUnitSquare) {
    // Build appends four corner points after the samples, so rows 0 to 29 are samples and rows 30
    // to 33 are corners. Other tests rely on this order when they take the top kCount rows.
    ASSERT_EQ(mapping.GetPoints().rows(), kCount + 4);
    // Each sample and each corner is a vertex of the triangulation.
    EXPECT_EQ(mapping.GetTriangles().size() % 3, 0u);
    std::vector<bool> used(kCount + 4, false);
    for (const std::size_t i : mapping.GetTriangles()) {
        // The checked access turns an index beyond the 34 points into a test failure instead of a
        // stray write.
        used.at(i) = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), true), kCount + 4);

    // The bounds start the wrong way round, so real positions have to move them. An output that
    // Project left at -1 would show up as a minimum of -1.
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    for (int s = 0; s < kCount; ++s) {
        double x = -1, y = -1;
        Position(s, x, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_DOUBLE_EQ(minX, 0.0);
    EXPECT_DOUBLE_EQ(maxX, 1.0);
    EXPECT_DOUBLE_EQ(minY, 0.0);
    EXPECT_DOUBLE_EQ(maxY, 1.0);
}

// At a sample's own position one vertex carries the whole weight, so the values must be that
// sample, including the variation outside the plane. The tolerance covers the way through the
// principal axes and back.
TEST_F(PointSetMappingOfRandomSamples, InterpolateAtASampleGivesThatSample) {
    for (int s = 0; s < kCount; ++s) {
        double x = 0, y = 0;
        Position(s, x, y);
        std::vector<double> values(kVariables, 0.0);
        EXPECT_EQ(mapping.Interpolate(x, y, values.data()), s);
        for (int v = 0; v < kVariables; ++v) {
            EXPECT_NEAR(values[v], samples[s][v], 1e-9) << "sample " << s << " variable " << v;
        }
    }
}

// Interpolation is linear: the plane coordinates of a weighted mix of vertices are the same mix of
// their plane coordinates. The round trip therefore holds in whichever triangle the position
// falls, also in those that use a corner.
TEST_F(PointSetMappingOfRandomSamples, InterpolatedValuesProjectBackToTheirPosition) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 50; ++i) {
        const double x = u(rng);
        const double y = u(rng);
        std::vector<double> values(kVariables, 0.0);
        const int nearest = mapping.Interpolate(x, y, values.data());
        EXPECT_GE(nearest, 0);
        // A corner is a vertex but not a sample, so its index, 30 or above, must not be reported
        // as the nearest one.
        EXPECT_LT(nearest, kCount);
        double px = -1, py = -1;
        mapping.Project(values.data(), px, py);
        EXPECT_NEAR(px, x, 1e-9);
        EXPECT_NEAR(py, y, 1e-9);
    }
}

TEST_F(PointSetMappingOfRandomSamples, PositionsOutsideTheSquareFindNoTriangle) {
    const std::vector<std::pair<double, double>> outside = {
        {1.5, 0.5}, {-0.5, 0.5}, {0.5, 1.01}, {0.5, -2.0}};
    for (const auto& [x, y] : outside) {
        std::vector<double> values(kVariables, 7.0);
        EXPECT_EQ(mapping.Interpolate(x, y, values.data()), -1) << x << ", " << y;
    }
    // The same map does answer inside the square, so the -1 results above come from the positions
    // and not from an empty map.
    std::vector<double> values(kVariables, 0.0);
    const int centre = mapping.Interpolate(0.5, 0.5, values.data());
    EXPECT_GE(centre, 0);
    EXPECT_LT(centre, kCount);
}

TEST_F(PointSetMappingOfRandomSamples, OnlyTheThirdWeightToleratesRounding) {
    // Positions just outside a hull edge: the triangle with that edge is the only candidate. A
    // third weight of -1e-9 is taken as 0 (and the values mix the edge's two ends); -1e-4 is not,
    // and neither is -1e-9 as the first or second weight.
    const Eigen::MatrixXd& points = mapping.GetPoints();
    const std::vector<std::size_t>& t = mapping.GetTriangles();
    const Eigen::Index xc = kVariables - 1;
    const Eigen::Index yc = kVariables - 2;
    // Counts the triangles that have u and v as an edge, in either direction. An inner edge is
    // shared by two triangles and a hull edge belongs to one, so a count of 1 picks out the hull.
    const auto edges = [&](std::size_t u, std::size_t v) {
        int count = 0;
        for (std::size_t k = 0; k < t.size(); k += 3) {
            for (int e = 0; e < 3; ++e) {
                const std::size_t p = t[k + e];
                const std::size_t q = t[k + (e + 1) % 3];
                count += (p == u && q == v) || (p == v && q == u);
            }
        }
        return count;
    };
    // The range is taken over the samples alone, since it is the samples that span 0 to 1 in the
    // square. The same range converts plane coordinates to positions below.
    const double minX = points.topRows(kCount).col(xc).minCoeff();
    const double maxX = points.topRows(kCount).col(xc).maxCoeff();
    const double minY = points.topRows(kCount).col(yc).minCoeff();
    const double maxY = points.topRows(kCount).col(yc).maxCoeff();

    int checked[3] = {};
    for (std::size_t k = 0; k < t.size(); k += 3) {
        for (int opposite = 0; opposite < 3; ++opposite) {
            // Weights in the order of the triangle's vertices; the vertex `opposite` gets the
            // negative one.
            const std::size_t a = t[k + (opposite + 1) % 3];
            const std::size_t b = t[k + (opposite + 2) % 3];
            if (edges(a, b) != 1) {
                continue;
            }
            for (const double outside : {-1e-9, -1e-4}) {
                double w[3];
                for (int v = 0; v < 3; ++v) {
                    // The three weights add up to 1. With -1e-4 for the opposite vertex the other
                    // two get 0.50005 each, which puts the position just beyond the middle of the
                    // edge.
                    w[v] = v == opposite ? outside : (1 - outside) / 2;
                }
                Eigen::RowVectorXd at = Eigen::RowVectorXd::Zero(kVariables);
                for (int v = 0; v < 3; ++v) {
                    at += w[v] * points.row(static_cast<Eigen::Index>(t[k + v]));
                }
                const double x = (at(xc) - minX) / (maxX - minX);
                const double y = (at(yc) - minY) / (maxY - minY);
                std::vector<double> values(kVariables, 0.0);
                const int result = mapping.Interpolate(x, y, values.data());
                // Only the combination of the third vertex and -1e-9 gets past this branch; the
                // other combinations must find no triangle.
                if (opposite != 2 || outside < -1e-6) {
                    EXPECT_EQ(result, -1) << "triangle " << k / 3 << " weight " << opposite;
                    continue;
                }
                EXPECT_GE(result, 0) << "triangle " << k / 3;
                // Brings the values back to principal coordinates, the form in which the points
                // are stored. The loop then compares the columns below the two plane axes, which
                // the position alone does not determine. Half of each end is close enough because
                // the third weight is almost nothing.
                pc.Project(values.data());
                for (Eigen::Index i = 0; i < yc; ++i) {
                    const double mix = (points(static_cast<Eigen::Index>(a), i) +
                                        points(static_cast<Eigen::Index>(b), i)) /
                                       2;
                    EXPECT_NEAR(values[i], mix, 1e-6) << "triangle " << k / 3;
                }
            }
            ++checked[opposite];
        }
    }
    // Without these counts the test would pass even if no hull edge had been found for one of the
    // two kinds of weight.
    EXPECT_GT(checked[0] + checked[1], 0);
    EXPECT_GT(checked[2], 0);
}

// Samples 2 and 4 coincide, and the triangulation can use only one of them as a vertex. Which one
// is left open, so the test reads it from the triangles and expects Interpolate to report that
// index.
TEST(PointSetMappingTest, RepeatedSampleAnswersWithTheCopyThatWasKept) {
    Samples samples = kRhombus;
    samples.push_back(kRhombus[2]);
    CPrincipalComponents pc(3);
    Fill(pc, samples);
    CPointSetMapping mapping(pc);
    mapping.Build();
    const std::vector<std::size_t>& t = mapping.GetTriangles();
    const bool kept2 = std::find(t.begin(), t.end(), 2u) != t.end();
    const bool kept4 = std::find(t.begin(), t.end(), 4u) != t.end();
    ASSERT_NE(kept2, kept4) << "exactly one copy is a vertex";

    std::vector<double> values = kRhombus[2];
    double x = -1, y = -1;
    mapping.Project(values.data(), x, y);
    EXPECT_EQ(mapping.Interpolate(x, y, values.data()), kept2 ? 2 : 4);
    for (int v = 0; v < 3; ++v) {
        EXPECT_NEAR(values[v], kRhombus[2][v], 1e-12);
    }
}

// Border positions lie on hull edges, where a weight that should be 0 can come out slightly
// negative. Twelve seeds vary the shape: seed 7, for example, gives 15 samples with 5 variables.
// The steps of 1/8 are exact in binary and include the corners.
TEST(PointSetMappingTest, EveryPositionOnTheBorderOfTheSquareFindsATriangle) {
    for (unsigned seed = 0; seed < 12; ++seed) {
        const int variables = 2 + static_cast<int>(seed % 4);
        CPrincipalComponents pc(variables);
        Fill(pc, RandomSamples(seed, 8 + static_cast<int>(seed), variables));
        CPointSetMapping mapping(pc);
        mapping.Build();
        for (int k = 0; k <= 8; ++k) {
            const double t = k / 8.0;
            for (const auto& [x, y] : {std::pair{t, 0.0}, {t, 1.0}, {0.0, t}, {1.0, t}}) {
                std::vector<double> values(variables, 0.0);
                EXPECT_GE(mapping.Interpolate(x, y, values.data()), 0)
                    << "seed " << seed << " at " << x << ", " << y;
            }
        }
    }
}

TEST(PointSetMappingTest, InterpolatesBetweenSamplesAndCornerMixes) {
    CPrincipalComponents pc(3);
    Fill(pc, kRhombus);
    CPointSetMapping mapping(pc);
    mapping.Build();

    struct SCase {
        double x, y;
        double third; // expected value of the third variable
        std::vector<int> nearest;
    };
    // At the centre the position lies on the short diagonal between the two samples with 3; a
    // quarter of the way across it takes half of an X-extreme sample (1) and a quarter of each
    // Y-extreme one (3). A corner mixes its two extreme samples 0.8 : 0.2, the one at distance 5
    // (squared 25) counting for the squared distance 100 of the other: 0.8 * 1 + 0.2 * 3.
    const std::vector<SCase> cases = {
        {0.5, 0.5, 3.0, {2, 3}},       {0.25, 0.5, 2.0, {0, 1}},      {0.75, 0.5, 2.0, {0, 1}},
        {0.0, 0.0, 1.4, {0, 1, 2, 3}}, {1.0, 1.0, 1.4, {0, 1, 2, 3}},
    };
    // Several indices are accepted where the answer is a tie or depends on the sign of an
    // eigenvector, which is arbitrary: a flipped X axis swaps samples 0 and 1.
    for (const SCase& c : cases) {
        std::vector<double> values(3, 0.0);
        const int nearest = mapping.Interpolate(c.x, c.y, values.data());
        EXPECT_NE(std::find(c.nearest.begin(), c.nearest.end(), nearest), c.nearest.end())
            << c.x << ", " << c.y << " gave " << nearest;
        EXPECT_NEAR(values[2], c.third, 1e-12) << c.x << ", " << c.y;
        double x = -1, y = -1;
        mapping.Project(values.data(), x, y);
        EXPECT_NEAR(x, c.x, 1e-12);
        EXPECT_NEAR(y, c.y, 1e-12);
    }

    // A quarter of the way across, the nearest sample is the X-extreme one on that side.
    std::vector<double> values(3, 0.0);
    const int nearest = mapping.Interpolate(0.25, 0.5, values.data());
    ASSERT_GE(nearest, 0);
    std::vector<double> own = kRhombus[nearest];
    double x = -1, y = -1;
    // Projecting the reported sample makes the check independent of the axis signs. Sample 0, at X
    // = -10 in a range from -10 to 10, lands on x = 0, and its Y of 0 between -5 and 5 on y = 0.5;
    // with X flipped, sample 1 lands there.
    mapping.Project(own.data(), x, y);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 0.5);
}

// One variable offers no second axis for a plane. Project and Interpolate must then leave the
// caller's value and position as they were, which the 9 and the -1 make visible.
TEST(PointSetMappingTest, OneVariableBuildsNothing) {
    CPrincipalComponents pc(1);
    Fill(pc, {{1}, {2}, {4}});
    CPointSetMapping mapping(pc);
    mapping.Build();
    EXPECT_EQ(mapping.GetPoints().size(), 0);
    EXPECT_TRUE(mapping.GetTriangles().empty());

    double value = 9.0;
    double x = -1, y = -1;
    mapping.Project(&value, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(mapping.Interpolate(0.5, 0.5, &value), -1);
    EXPECT_EQ(value, 9.0);
}

// The three samples do not lie on a line, so the absent Compute is the only reason for the empty
// map.
TEST(PointSetMappingTest, BuildBeforeComputeBuildsNothing) {
    CPrincipalComponents pc(2);
    const double a[2] = {0, 0}, b[2] = {1, 2}, c[2] = {3, 1};
    pc.AddSample(a);
    pc.AddSample(b);
    pc.AddSample(c);
    CPointSetMapping mapping(pc);
    mapping.Build();
    EXPECT_EQ(mapping.GetPoints().size(), 0);
    double values[2] = {5, 6};
    EXPECT_EQ(mapping.Interpolate(0.5, 0.5, values), -1);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 6);
}

// None of these sets spans a plane with usable coordinates: they have no extent, extent along one
// line only, or a NaN that prevents the decomposition. The finite check would reveal a division by
// a zero range leaking into the caller's values.
TEST(PointSetMappingTest, DegenerateSamplesGiveNoTriangles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::string, Samples>> cases = {
        {"one sample", {{1, 2, 3}}},
        {"identical samples", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"two samples", {{1, 2, 3}, {4, 0, 1}}},
        {"samples on a line", {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {-1, -2, -3}, {0.5, 1, 1.5}}},
        {"a NaN sample", {{0, 0, 0}, {1, 0, 2}, {0, 3, 1}, {nan, 1, 1}}},
    };
    for (const auto& [name, samples] : cases) {
        CPrincipalComponents pc(3);
        Fill(pc, samples);
        CPointSetMapping mapping(pc);
        mapping.Build();
        EXPECT_TRUE(mapping.GetTriangles().empty()) << name;
        double values[3] = {0, 0, 0};
        EXPECT_EQ(mapping.Interpolate(0.5, 0.5, values), -1) << name;
        for (const double v : values) {
            EXPECT_TRUE(std::isfinite(v)) << name;
        }
    }

    // Without any spread, every vector lies at the origin of the plane.
    CPrincipalComponents pc(3);
    // Picks the identical samples by their place in the table, so the order of the cases matters.
    // Project does write here, giving 0 instead of leaving the -1.
    Fill(pc, cases[1].second);
    CPointSetMapping mapping(pc);
    mapping.Build();
    double values[3] = {7, 8, 9};
    double x = -1, y = -1;
    mapping.Project(values, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST(PointSetMappingTest, StaleMapIsNotUsedWithANewVariablesCount) {
    CPrincipalComponents pc(4);
    Fill(pc, RandomSamples(3, 10, 4));
    CPointSetMapping mapping(pc);
    mapping.Build();
    // There must be a real map first, otherwise the -1 further down would prove nothing about
    // staleness.
    ASSERT_FALSE(mapping.GetTriangles().empty());

    // Two variables now, but the map still holds four columns: the caller's arrays are only two
    // long, so the old map must not be read.
    pc.SetVariablesCount(2);
    Fill(pc, {{0, 0}, {1, 0}, {0, 1}});
    double values[2] = {0.25, 0.75};
    double x = -1, y = -1;
    mapping.Project(values, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(mapping.Interpolate(0.5, 0.5, values), -1);
    EXPECT_EQ(values[0], 0.25);
    EXPECT_EQ(values[1], 0.75);

    // A new Build makes the map usable again.
    mapping.Build();
    EXPECT_GE(mapping.Interpolate(0.5, 0.5, values), 0);
}
