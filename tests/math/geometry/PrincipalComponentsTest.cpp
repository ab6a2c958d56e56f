/*
 * Checks a principal component analysis against hand-worked cases and an independent singular
 * value decomposition. Samples are added one at a time, Compute then derives eigenvalues and
 * eigenvectors, and the projections and explained variance read that result. IsDirty tells that
 * the result no longer fits the samples, and HasDecomposition whether there is one to use.
 * Eigenvector signs are arbitrary, so the comparisons here are written to hold for either sign.
 */
#include "math/geometry/PrincipalComponents.h"

#include <Eigen/Core>
#include <Eigen/SVD>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Tovik::Math::CPrincipalComponents;

namespace {

// The samples must each hold as many values as there are variables, because AddSample sees only a
// pointer.
CPrincipalComponents Computed(int variables, const std::vector<std::vector<double>>& samples) {
    CPrincipalComponents pc(variables);
    for (const auto& s : samples) {
        pc.AddSample(s.data());
    }
    pc.Compute();
    return pc;
}

} // namespace

// The mean is (1, 1/3). The squared deviations add up to 2 in x and 2/3 in y and the mixed
// products cancel, so the axes are the components. The eigenvalues are these plain sums, not
// divided by the number of samples, in ascending order. The strongest one explains 2 / (2 + 2/3) =
// 0.75.
TEST(PrincipalComponentsTest, ThreeSamplesInTheirPlane) {
    const CPrincipalComponents pc = Computed(2, {{0, 0}, {2, 0}, {1, 1}});
    EXPECT_FALSE(pc.IsDirty());
    ASSERT_EQ(pc.GetEigenvalues().size(), 2);
    EXPECT_NEAR(pc.GetEigenvalues()(0), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(pc.GetEigenvalues()(1), 2.0, 1e-12);
    EXPECT_NEAR(std::fabs(pc.GetEigenvectors()(0, 1)), 1.0, 1e-12);
    EXPECT_NEAR(pc.GetEigenvectors()(1, 1), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(pc.GetExplainedVariance(1), 0.75);
    EXPECT_DOUBLE_EQ(pc.GetExplainedVariance(2), 1.0);
}

TEST(PrincipalComponentsTest, MatchesSingularValueDecompositionOfCentredSamples) {
    constexpr int variables = 5;
    constexpr int count = 40;
    std::mt19937 rng(11);
    std::normal_distribution<double> normal;
    const double scales[variables] = {0.5, 3.0, 1.0, 7.0, 2.0};
    Eigen::MatrixXd samples(count, variables);
    CPrincipalComponents pc(variables);
    for (int r = 0; r < count; ++r) {
        std::vector<double> row(variables);
        for (int c = 0; c < variables; ++c) {
            // Correlated variables, so that the components are not the axes.
            row[c] = scales[c] * normal(rng) + (c > 0 ? 0.8 * row[c - 1] : 0.0) + 10.0;
            samples(r, c) = row[c];
        }
        pc.AddSample(row.data());
    }
    pc.Compute();

    // The added 10 moves the means well away from 0, so a decomposition that did not centre the
    // samples would disagree with this one.
    const Eigen::MatrixXd centred = samples.rowwise() - samples.colwise().mean();
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinV);
    const Eigen::VectorXd& eigenvalues = pc.GetEigenvalues();
    const Eigen::MatrixXd& eigenvectors = pc.GetEigenvectors();
    ASSERT_EQ(eigenvalues.size(), variables);
    for (int k = 0; k < variables; ++k) {
        // The singular values come in descending order, the eigenvalues in ascending order.
        const int j = variables - 1 - k;
        const double sigma = svd.singularValues()(j);
        // The squared singular values of the centred samples are the eigenvalues of their scatter
        // matrix. The tolerance is relative because the eigenvalues differ widely in size.
        EXPECT_NEAR(eigenvalues(k), sigma * sigma, 1e-9 * sigma * sigma) << k;
        // Two unit vectors along the same line have a dot product of 1 or -1, so the absolute
        // value ignores the sign.
        EXPECT_NEAR(std::fabs(eigenvectors.col(k).dot(svd.matrixV().col(j))), 1.0, 1e-9) << k;
        EXPECT_NEAR(eigenvectors.col(k).norm(), 1.0, 1e-12);
    }

    // Project gives the coordinates along the eigenvectors, without centring; Unproject undoes it.
    std::vector<double> v = {1.0, -2.0, 3.0, 0.5, 4.0};
    // This is a real copy of the numbers, needed because Project overwrites v in place.
    const Eigen::VectorXd original = Eigen::Map<Eigen::VectorXd>(v.data(), variables);
    pc.Project(v.data());
    const Eigen::VectorXd expected = eigenvectors.transpose() * original;
    for (int k = 0; k < variables; ++k) {
        EXPECT_NEAR(v[k], expected(k), 1e-12);
    }
    pc.Unproject(v.data());
    for (int k = 0; k < variables; ++k) {
        EXPECT_NEAR(v[k], original(k), 1e-12);
    }
}

// Without a decomposition the answer is 0. A count above the number of components is treated as
// all of them, and a count of 0 or less explains nothing.
TEST(PrincipalComponentsTest, ExplainedVarianceEdgeCases) {
    const CPrincipalComponents empty(3);
    EXPECT_EQ(empty.GetExplainedVariance(2), 0.0);

    const CPrincipalComponents spread = Computed(2, {{0, 0}, {2, 0}, {1, 1}});
    EXPECT_DOUBLE_EQ(spread.GetExplainedVariance(5), 1.0);
    EXPECT_EQ(spread.GetExplainedVariance(0), 0.0);
    EXPECT_EQ(spread.GetExplainedVariance(-1), 0.0);

    // No variance at all: the plain sum of the eigenvalues, which is 0.
    const CPrincipalComponents identical = Computed(2, {{1, 2}, {1, 2}});
    EXPECT_EQ(identical.GetExplainedVariance(2), 0.0);
}

// Along the first variable 0, 4 and 1 become 0, 1 and 0.25, or 1, 0 and 0.75 if the eigenvector
// points the other way. The eigenvalues ascend, so the component without spread is column 0.
TEST(PrincipalComponentsTest, ProjectAllScalesEachColumnToTheUnitRange) {
    // The second variable does not vary: its component has no spread and becomes all 0.
    const CPrincipalComponents pc = Computed(2, {{0, 1}, {4, 1}, {1, 1}});
    Eigen::MatrixXd out;
    pc.ProjectAll(out);
    ASSERT_EQ(out.rows(), 3);
    ASSERT_EQ(out.cols(), 2);
    EXPECT_EQ(out.col(0), Eigen::VectorXd::Zero(3));
    const Eigen::VectorXd x = out.col(1);
    EXPECT_DOUBLE_EQ(x.minCoeff(), 0.0);
    EXPECT_DOUBLE_EQ(x.maxCoeff(), 1.0);
    // The order along the main direction is kept (up to the eigenvector's sign).
    EXPECT_NEAR(std::fabs(x(2) - x(0)), 0.25, 1e-12);
}

// One sample has no range to scale by, so its projection stays unscaled. Orthonormal eigenvectors
// keep the length of (3, 4), which is 5 whatever axes were chosen.
TEST(PrincipalComponentsTest, ProjectAllOfOneSampleKeepsItsRawProjection) {
    const CPrincipalComponents pc = Computed(2, {{3, 4}});
    Eigen::MatrixXd out;
    pc.ProjectAll(out);
    ASSERT_EQ(out.rows(), 1);
    const Eigen::RowVectorXd expected = Eigen::RowVector2d(3, 4) * pc.GetEigenvectors();
    EXPECT_TRUE(out.row(0).isApprox(expected)) << out;
    EXPECT_NEAR(out.row(0).norm(), 5.0, 1e-12);
}

TEST(PrincipalComponentsTest, NonFiniteSamplesLeaveNoDecomposition) {
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // A good decomposition first, so that a stale one cannot survive the bad sample.
        CPrincipalComponents pc = Computed(2, {{0, 0}, {2, 0}, {1, 1}});
        ASSERT_TRUE(pc.HasDecomposition());
        const double sample[2] = {1.0, bad};
        pc.AddSample(sample);
        pc.Compute();

        // A Compute that fails leaves the object dirty, so IsDirty alone does not tell whether
        // Compute has been called.
        EXPECT_TRUE(pc.IsDirty());
        EXPECT_FALSE(pc.HasDecomposition());
        EXPECT_EQ(pc.GetExplainedVariance(2), 0.0);
        double v[2] = {1.0, 2.0};
        pc.Project(v);
        pc.Unproject(v);
        EXPECT_EQ(v[0], 1.0);
        EXPECT_EQ(v[1], 2.0);
        // Starts with a size of its own to show that ProjectAll empties the matrix instead of
        // leaving old contents in it.
        Eigen::MatrixXd out(2, 2);
        pc.ProjectAll(out);
        EXPECT_EQ(out.size(), 0);
    }
}

// Setting the count it already has is a no-op, while a different count drops the samples and the
// eigenvalues. Compute without samples then has no result, so the object stays dirty.
TEST(PrincipalComponentsTest, ChangesMarkTheDecompositionStale) {
    CPrincipalComponents pc = Computed(2, {{0, 0}, {2, 0}, {1, 1}});
    pc.SetVariablesCount(2);
    EXPECT_FALSE(pc.IsDirty()) << "the same count keeps everything";
    EXPECT_EQ(pc.GetSamples().rows(), 3);

    const double more[2] = {5, 5};
    pc.AddSample(more);
    EXPECT_TRUE(pc.IsDirty());
    pc.Compute();
    EXPECT_FALSE(pc.IsDirty());

    pc.SetVariablesCount(3);
    EXPECT_TRUE(pc.IsDirty());
    EXPECT_EQ(pc.GetSamples().size(), 0);
    EXPECT_EQ(pc.GetEigenvalues().size(), 0);
    pc.Compute();
    EXPECT_TRUE(pc.IsDirty()) << "nothing to decompose";
}

// The new sample raises the scatter of the second variable to 70.75, so the largest eigenvalue of
// the original becomes at least that, while the copy must keep its 2 and its three samples.
TEST(PrincipalComponentsTest, CopiesAreIndependent) {
    CPrincipalComponents original = Computed(2, {{0, 0}, {2, 0}, {1, 1}});
    const CPrincipalComponents copy = original;
    const double more[2] = {0, 10};
    original.AddSample(more);
    original.Compute();
    EXPECT_EQ(copy.GetSamples().rows(), 3);
    EXPECT_NEAR(copy.GetEigenvalues()(1), 2.0, 1e-12);
    EXPECT_NE(original.GetEigenvalues()(1), copy.GetEigenvalues()(1));
}
