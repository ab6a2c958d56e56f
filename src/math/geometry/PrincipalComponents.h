#pragma once

#include "math/geometry/MatrixForward.h"

#include <memory>

namespace Tovik::Math {

// A set of samples (one row per sample, one value per variable) and its principal components:
// the eigen decomposition of the scatter matrix of the centred samples, eigenvalues ascending, so
// the last eigenvector is the main direction. Owns its matrices; copies are deep.
//
// No locks: the changing calls (SetVariablesCount, Clear, AddSample, Compute) must not overlap
// any other call on the same object; the const calls may run together. Not for the audio thread
// (it allocates).
//
// Bad input fails cleanly rather than producing numbers: a Compute over samples that hold a NaN
// or infinite value leaves the decomposition empty and the object dirty, and the projections
// leave their input alone while there is no decomposition.
class CPrincipalComponents {
public:
    explicit CPrincipalComponents(int variablesCount);
    CPrincipalComponents(const CPrincipalComponents& other);
    CPrincipalComponents& operator=(const CPrincipalComponents& other);
    CPrincipalComponents(CPrincipalComponents&& other) noexcept;
    CPrincipalComponents& operator=(CPrincipalComponents&& other) noexcept;
    ~CPrincipalComponents();

    // A new count (negative counts as 0) clears the samples and the decomposition.
    void SetVariablesCount(int n);
    void Clear();
    // Appends one sample made of the first variables-count values.
    void AddSample(const double* values);
    // Replaces the samples, in one step, by count samples stored column by column: all values of
    // variable 0 first (count times variables-count values).
    void SetSamples(const double* columns, long long count);
    // Decomposes the samples when they changed since the last decomposition.
    void Compute();

    // Share of the total variance carried by the k largest components (the plain sum of their
    // eigenvalues when the total is 0).
    double GetExplainedVariance(int k) const;
    // values (variables-count long) become their coordinates along the eigenvectors, in place.
    // The samples' mean is not subtracted.
    void Project(double* values) const;
    // The inverse of Project, in place.
    void Unproject(double* values) const;
    // The samples' coordinates along the eigenvectors (one row per sample), each column scaled to
    // [0, 1] when any column has a spread at all. Empty while there is no decomposition.
    void ProjectAll(CDoubleMatrix& out) const;

    int GetVariablesCount() const { return m_variablesCount; }
    bool IsDirty() const { return m_dirty; }
    const CDoubleMatrix& GetSamples() const;
    const CDoubleVector& GetEigenvalues() const;
    // Column k is the unit eigenvector of eigenvalue k.
    const CDoubleMatrix& GetEigenvectors() const;
    // True when a decomposition of the current variables count is at hand.
    bool HasDecomposition() const;

private:
    struct SMatrices;

    std::unique_ptr<SMatrices> m_matrices;
    int m_variablesCount = 0;
    bool m_dirty = true;
};

} // namespace Tovik::Math
