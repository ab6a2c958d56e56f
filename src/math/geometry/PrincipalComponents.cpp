/*
 * Keeps samples as matrix rows, decomposes their scatter matrix and carries vectors into and out
 * of the eigenvector basis. Sample changes only raise m_dirty; Compute does the decomposition and
 * lowers the flag. After AddSample the previous eigenvectors therefore stay in use until the next
 * Compute, whereas Clear, and with it SetSamples or a new variables count, drops them at once. The
 * projections ask HasDecomposition first, which looks at sizes and not at m_dirty.
 */
#include "math/geometry/PrincipalComponents.h"

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include <algorithm>
#include <utility>

namespace Tovik::Math {

namespace {

// Every projection goes through this one expression, so that a sample projected alone lands on
// exactly the coordinates it has among all samples.
Eigen::VectorXd ProjectVector(const Eigen::MatrixXd& eigenvectors,
                              const Eigen::Ref<const Eigen::VectorXd>& v) {
    return eigenvectors.transpose() * v;
}

} // namespace

struct CPrincipalComponents::SMatrices {
    Eigen::MatrixXd samples;
    Eigen::VectorXd eigenvalues;
    Eigen::MatrixXd eigenvectors;
    // Transposed copy of eigenvectors, refreshed together with it in Compute and read by
    // Unproject.
    Eigen::MatrixXd transpose;
};

CPrincipalComponents::CPrincipalComponents(int variablesCount)
    : m_matrices(std::make_unique<SMatrices>())
    , m_variablesCount(std::max(variablesCount, 0)) {}

CPrincipalComponents::CPrincipalComponents(const CPrincipalComponents& other)
    : m_matrices(std::make_unique<SMatrices>(*other.m_matrices))
    , m_variablesCount(other.m_variablesCount)
    , m_dirty(other.m_dirty) {}

CPrincipalComponents& CPrincipalComponents::operator=(const CPrincipalComponents& other) {
    if (this != &other) {
        *m_matrices = *other.m_matrices;
        m_variablesCount = other.m_variablesCount;
        m_dirty = other.m_dirty;
    }
    return *this;
}

// A moved-from object keeps a valid, empty set of matrices so that every call stays safe on it.
CPrincipalComponents::CPrincipalComponents(CPrincipalComponents&& other) noexcept
    : m_matrices(std::exchange(other.m_matrices, std::make_unique<SMatrices>()))
    , m_variablesCount(other.m_variablesCount)
    , m_dirty(other.m_dirty) {}

CPrincipalComponents& CPrincipalComponents::operator=(CPrincipalComponents&& other) noexcept {
    if (this != &other) {
        std::swap(m_matrices, other.m_matrices);
        m_variablesCount = other.m_variablesCount;
        m_dirty = other.m_dirty;
    }
    return *this;
}

// Defined here because unique_ptr needs the complete SMatrices to delete it, and the header only
// declares that type.
CPrincipalComponents::~CPrincipalComponents() = default;

void CPrincipalComponents::SetVariablesCount(int n) {
    n = std::max(n, 0);
    if (n != m_variablesCount) {
        m_variablesCount = n;
        Clear();
    }
}

void CPrincipalComponents::Clear() {
    m_matrices->samples.resize(0, 0);
    m_matrices->eigenvalues.resize(0);
    m_matrices->eigenvectors.resize(0, 0);
    m_matrices->transpose.resize(0, 0);
    m_dirty = true;
}

// Null is ignored. Growing the row count copies all earlier samples into a new matrix, so a large
// set loads far cheaper through SetSamples.
void CPrincipalComponents::AddSample(const double* values) {
    if (values == nullptr) {
        return;
    }
    Eigen::MatrixXd& samples = m_matrices->samples;
    const Eigen::Index rows = samples.rows();
    // After a change of the variables count the matrix is empty, so only the row count grows.
    samples.conservativeResize(rows + 1, m_variablesCount);
    samples.row(rows) = Eigen::Map<const Eigen::RowVectorXd>(values, m_variablesCount);
    m_dirty = true;
}

// Null columns or a count below 1 leave the set empty. With two variables and count 2, the values
// 1, 2, 3, 4 become the rows (1, 3) and (2, 4). The source must not be this object's own sample
// storage, since Clear releases that before the copy.
void CPrincipalComponents::SetSamples(const double* columns, long long count) {
    Clear();
    if (columns != nullptr && count > 0)
        m_matrices->samples = Eigen::Map<const Eigen::MatrixXd>(columns, count, m_variablesCount);
}

void CPrincipalComponents::Compute() {
    SMatrices& m = *m_matrices;
    if (!m_dirty || m.samples.size() == 0) {
        return;
    }
    // Stale results must not outlive a failed decomposition.
    m.eigenvalues.resize(0);
    m.eigenvectors.resize(0, 0);
    m.transpose.resize(0, 0);
    if (!m.samples.allFinite()) {
        return;
    }

    const Eigen::RowVectorXd mean = m.samples.colwise().sum() / double(m.samples.rows());
    const Eigen::MatrixXd centred = m.samples.rowwise() - mean;
    // The sum is not divided by the sample count; that would scale all eigenvalues alike and
    // change neither the directions nor the variance shares. One variable with samples 1 and 3 has
    // mean 2, centred values -1 and 1, and scatter 2.
    const Eigen::MatrixXd scatter = centred.transpose() * centred;
    // This solver returns its eigenvalues in increasing order; GetExplainedVariance depends on
    // that when it sums from the tail.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(scatter,
                                                                Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success || !solver.eigenvalues().allFinite() ||
        !solver.eigenvectors().allFinite()) {
        return;
    }
    m.eigenvalues = solver.eigenvalues();
    m.eigenvectors = solver.eigenvectors();
    m.transpose = m.eigenvectors.transpose();
    m_dirty = false;
}

// Eigenvalues 1, 3, 6 with k = 1 give 6 / 10 = 0.6. A negative k counts as 0 and a k beyond the
// count takes them all; without a decomposition both sums are 0 and so is the answer.
double CPrincipalComponents::GetExplainedVariance(int k) const {
    const Eigen::VectorXd& values = m_matrices->eigenvalues;
    const Eigen::Index count = values.size();
    const double total = values.sum();
    const Eigen::Index taken = std::clamp<Eigen::Index>(k, 0, count);
    const double part = values.tail(taken).sum();
    return total != 0.0 ? part / total : part;
}

// Comparing both dimensions with the current count guarantees that a vector of m_variablesCount
// values fits the matrix products in the projections.
bool CPrincipalComponents::HasDecomposition() const {
    const Eigen::MatrixXd& vectors = m_matrices->eigenvectors;
    return m_variablesCount > 0 && vectors.rows() == m_variablesCount &&
           vectors.cols() == m_variablesCount;
}

void CPrincipalComponents::Project(double* values) const {
    if (values == nullptr || !HasDecomposition()) {
        return;
    }
    Eigen::Map<Eigen::VectorXd> v(values, m_variablesCount);
    // ProjectVector returns a finished vector by value, so v is fully read before it is
    // overwritten.
    v = ProjectVector(m_matrices->eigenvectors, v);
}

void CPrincipalComponents::Unproject(double* values) const {
    if (values == nullptr || !HasDecomposition()) {
        return;
    }
    Eigen::Map<Eigen::VectorXd> v(values, m_variablesCount);
    // The eigenvectors are orthonormal, so multiplying by the matrix itself undoes the
    // multiplication by its transpose, up to rounding. The separate result keeps v intact while it
    // is being read.
    const Eigen::VectorXd unprojected = m_matrices->transpose.transpose() * v;
    v = unprojected;
}

void CPrincipalComponents::ProjectAll(CDoubleMatrix& out) const {
    const SMatrices& m = *m_matrices;
    if (!HasDecomposition() || m.samples.cols() != m_variablesCount) {
        out.resize(0, 0);
        return;
    }
    out.resize(m.samples.rows(), m_variablesCount);
    for (Eigen::Index r = 0; r < m.samples.rows(); ++r) {
        out.row(r) = ProjectVector(m.eigenvectors, m.samples.row(r).transpose()).transpose();
    }
    // minCoeff and maxCoeff need at least one element, so an empty result stops here.
    if (out.size() == 0) {
        return;
    }
    const Eigen::RowVectorXd minima = out.colwise().minCoeff();
    const Eigen::RowVectorXd maxima = out.colwise().maxCoeff();
    // Without any spread, as with a single sample, the raw coordinates stay unscaled. Otherwise a
    // column 2, 4, 6 becomes 0, 0.5, 1, and a constant column becomes 0 because its range cannot
    // be a divisor.
    if ((maxima.array() != minima.array()).any()) {
        for (Eigen::Index c = 0; c < out.cols(); ++c) {
            const double range = maxima(c) - minima(c);
            if (range != 0.0) {
                out.col(c) = (out.col(c).array() - minima(c)) / range;
            } else {
                out.col(c).setZero();
            }
        }
    }
}

const CDoubleMatrix& CPrincipalComponents::GetSamples() const {
    return m_matrices->samples;
}

// Empty until a Compute succeeds, and empty again after Clear.
const CDoubleVector& CPrincipalComponents::GetEigenvalues() const {
    return m_matrices->eigenvalues;
}

const CDoubleMatrix& CPrincipalComponents::GetEigenvectors() const {
    return m_matrices->eigenvectors;
}

} // namespace Tovik::Math
