#pragma once

#include "math/geometry/MatrixForward.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Tovik::Math {

class CPrincipalComponents;

// A two-dimensional map of a sample set: the samples projected onto the plane of their two main
// principal components, four corner points that close the samples' bounding box, and a Delaunay
// triangulation of the plane. Turns a vector into a normalised position (the samples fill the unit
// square) and a position back into a vector by barycentric interpolation between the samples.
//
// Borrows the principal components it maps (not owned; they must outlive the mapping) and owns its
// points. No locks: Build must not overlap any other call on the mapping or its components;
// Project and Interpolate only read them and may run together. Not for the audio thread.
//
// Nothing is reported. Without a usable map (fewer than two variables, no decomposition, or a
// decomposition that no longer matches the built points) Project leaves its outputs alone and
// Interpolate answers -1; samples that do not span the plane give no triangles, and Interpolate
// then answers -1 as well.
class CPointSetMapping {
public:
    explicit CPointSetMapping(const CPrincipalComponents& components);
    CPointSetMapping(const CPointSetMapping&) = delete;
    CPointSetMapping& operator=(const CPointSetMapping&) = delete;
    ~CPointSetMapping();

    // Rebuilds points, bounds and triangles from the components' current decomposition. Needs at
    // least two variables and a decomposition; otherwise the previous map stays.
    void Build();
    // Position of a vector (variables-count long; it is projected in place) in the plane.
    void Project(double* values, double& x, double& y) const;
    // The vector at a position (values, variables-count long, receives it) and the index of the
    // sample nearest to it in the containing triangle, or -1.
    int Interpolate(double x, double y, double* values) const;

    // One row per sample followed by the four corners, one column per component.
    const CDoubleMatrix& GetPoints() const;
    // Point indices (rows of GetPoints), three per triangle.
    const std::vector<std::size_t>& GetTriangles() const { return m_triangles; }

private:
    struct SPoints;

    // The number of components of the built map, when it can be used with the current
    // decomposition; 0 otherwise.
    int UsableColumns() const;

    const CPrincipalComponents& m_components;
    std::unique_ptr<SPoints> m_points;
    double m_minX = 0.0;
    double m_maxX = 0.0;
    double m_minY = 0.0;
    double m_maxY = 0.0;
    std::vector<std::size_t> m_triangles;
};

} // namespace Tovik::Math
