#pragma once

#include "math/geometry/ExactPredicates.h"

#include <cstddef>
#include <vector>

namespace Tovik::Math {

// Delaunay triangulation of a set of points of the plane, built by a sweep over a growing convex
// hull. The whole work happens in the constructor; afterwards the public lists are read-only
// results and the object never changes, so any number of threads may read it. Not for the audio
// thread (it allocates).
//
// The object keeps a reference to the caller's coordinate list (x0, y0, x1, y1, ...), which must
// outlive it and must not change while the constructor runs. Points that cannot be placed are left
// out: near-duplicates, points with a NaN or infinite coordinate, and points for which no visible
// hull edge is found. Fewer than three usable points, or points that all lie (nearly) on one line,
// give an empty triangle list. Nothing throws and nothing is reported.
//
// The orientation and in-circle decisions are exact for the given coordinates (see
// ExactPredicates.h), so nearly collinear or co-circular points cannot fold the triangulation over
// itself. Triangles are stored clockwise (y pointing up).
class CDelaunayTriangulation {
public:
    // The unset index: no opposite halfedge (an edge of the outer hull).
    static constexpr std::size_t INVALID = ~std::size_t(0);

    explicit CDelaunayTriangulation(const std::vector<double>& coordinates);
    // The object refers to the coordinate list: a temporary would dangle.
    explicit CDelaunayTriangulation(const std::vector<double>&& coordinates) = delete;

    CDelaunayTriangulation(const CDelaunayTriangulation&) = delete;
    CDelaunayTriangulation& operator=(const CDelaunayTriangulation&) = delete;

    const std::vector<double>& coords;
    // Point indices, three per triangle.
    std::vector<std::size_t> triangles;
    // For each position e of triangles (the edge from triangles[e] to the next point of its
    // triangle), the position of the opposite halfedge, or INVALID on the outer hull.
    std::vector<std::size_t> halfedges;
    // Neighbours of each point on the hull at the end of the sweep; hullNext[p] == p marks a point
    // that has left the hull.
    std::vector<std::size_t> hullPrev;
    std::vector<std::size_t> hullNext;
    // For each hull point, a halfedge of the triangle next to the hull edge that starts at it.
    std::vector<std::size_t> hullTri;
    std::size_t hullStart = INVALID;

private:
    using SPoint = SPlanePoint;

    SPoint Point(std::size_t i) const { return {coords[2 * i], coords[2 * i + 1]}; }

    static double Circumradius(SPoint a, SPoint b, SPoint c);
    // True when r lies strictly to the left of the line from p to q (y pointing up).
    static bool Orient(SPoint p, SPoint q, SPoint r);
    static bool IsNearlyCollinear(SPoint p, SPoint q, SPoint r);
    static bool InCircle(SPoint a, SPoint b, SPoint c, SPoint p);

    std::size_t HashKey(SPoint p) const;
    void Link(std::size_t a, std::size_t b);
    std::size_t AddTriangle(std::size_t i0, std::size_t i1, std::size_t i2, std::size_t a,
                            std::size_t b, std::size_t c);
    std::size_t Legalize(std::size_t a);
    void Triangulate();

    // Hull points filed by the pseudo-angle of their direction from the centre, so that the search
    // for a visible edge starts close to the right place.
    std::vector<std::size_t> m_hash;
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    std::size_t m_hashSize = 0;
    // Reused by Legalize instead of recursion.
    std::vector<std::size_t> edgeStack;
};

} // namespace Tovik::Math
