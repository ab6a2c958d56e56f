/*
 * Builds a Delaunay triangulation of a flat list of x, y pairs by growing a hull outwards from a
 * seed triangle. The constructor runs the whole job: Triangulate picks the seed, sorts the points
 * by distance from its circumcentre and joins each one to the hull edges it can see, while
 * Legalize flips edges that break the circle rule. Three consecutive entries of triangles form a
 * triangle, and halfedges holds the matching edge of the neighbour, or INVALID on the hull. The
 * hull is a circular linked list over point indices, with an angle hash to find a starting place
 * on it. Input that cannot be triangulated leaves both result arrays empty.
 */
#include "math/geometry/DelaunayTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Tovik::Math {

namespace {

constexpr double EPS = std::numeric_limits<double>::epsilon();
constexpr double MAX = std::numeric_limits<double>::max();
// Below this share of the squared bounding-box diagonal two points count as one.
constexpr double CLOSENESS = 1e-20;
// Above this ratio of squared side lengths to the cross product three points count as collinear
// when choosing the seed triangle.
constexpr double FLATNESS = 1e14;

// Stays squared because the callers only compare distances, or compare against a squared limit.
inline double Dist2(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    return dx * dx + dy * dy;
}

} // namespace

CDelaunayTriangulation::CDelaunayTriangulation(const std::vector<double>& coordinates)
    : coords(coordinates) {
    Triangulate();
}

// Returns the squared radius, not the radius. For (0,0), (2,0), (0,2): bl = cl = d = 4, the centre
// offset is (1,1) and the result is 2. Coincident or collinear points give MAX, which the strict
// comparison in the seed search can never select.
double CDelaunayTriangulation::Circumradius(SPoint a, SPoint b, SPoint c) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double ex = c.x - a.x;
    const double ey = c.y - a.y;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double d = dx * ey - dy * ex;
    if (bl == 0.0 || cl == 0.0 || d == 0.0) {
        return MAX;
    }
    const double x = (ey * bl - dy * cl) * 0.5 * (1.0 / d);
    const double y = (dx * cl - ex * bl) * 0.5 * (1.0 / d);
    return x * x + y * y;
}

bool CDelaunayTriangulation::Orient(SPoint p, SPoint q, SPoint r) {
    // A sign that rounding can flip would let a point see a hull edge that lies behind a nearly
    // collinear neighbour and fold the hull over itself.
    return OrientSign(p, q, r) > 0;
}

bool CDelaunayTriangulation::IsNearlyCollinear(SPoint p, SPoint q, SPoint r) {
    const double g = (r.y - p.y) * (q.x - p.x) - (r.x - p.x) * (q.y - p.y);
    if (OrientSign(p, q, r) == 0 || std::isnan(g)) {
        return true;
    }
    const double lengths = (r.y - p.y) * (r.y - p.y) + (r.x - p.x) * (r.x - p.x) +
                           (q.y - p.y) * (q.y - p.y) + (q.x - p.x) * (q.x - p.x);
    // The negated comparison also treats a NaN ratio as collinear. For (0,0), (1,0), (0,1) the
    // ratio is 2 / 1 and passes; moving the third point to (1, 1e-15) gives about 2e15, above the
    // limit.
    return !(std::fabs(lengths / g) <= FLATNESS);
}

bool CDelaunayTriangulation::InCircle(SPoint a, SPoint b, SPoint c, SPoint p) {
    // A flip decided by rounding could turn a triangle inside out, hence the exact sign.
    return InCircleSign(a, b, c, p) < 0;
}

std::size_t CDelaunayTriangulation::HashKey(SPoint p) const {
    const double dx = p.x - m_centreX;
    const double dy = p.y - m_centreY;
    // A pseudo-angle in [0, 4): monotonic in the true angle and cheap to compute.
    const double q = dx / (std::fabs(dx) + std::fabs(dy));
    // The two branches join into one turn: dy <= 0 covers 0 to 2 and dy > 0 covers 2 to 4. For dx
    // = dy = 1, q is 0.5 and a is 2.5, so a table of 8 slots yields slot 5.
    const double a = dy > 0.0 ? 3.0 - q : 1.0 + q;
    const double k = std::round(std::floor(static_cast<double>(m_hashSize) * a * 0.25));
    // A point exactly at the centre has no direction; any slot will do as a starting hint.
    if (!(k >= 0.0) || !std::isfinite(k)) {
        return 0;
    }
    const auto key = static_cast<std::size_t>(k);
    // Rounding can bring the pseudo-angle to exactly 4, for instance with dx = -1 and a tiny
    // positive dy; the key then equals m_hashSize and must wrap to 0.
    return key < m_hashSize ? key : key % m_hashSize;
}

// Keeps the pairing symmetric: if halfedges[a] is b, then halfedges[b] is a. An index equal to the
// current size appends, so new half-edges must be linked in ascending order without gaps. INVALID
// for b marks a as a hull edge and has no other side to update.
void CDelaunayTriangulation::Link(std::size_t a, std::size_t b) {
    if (a == halfedges.size()) {
        halfedges.push_back(b);
    } else {
        halfedges[a] = b;
    }
    if (b != INVALID) {
        if (b == halfedges.size()) {
            halfedges.push_back(a);
        } else {
            halfedges[b] = a;
        }
    }
}

// Half-edge t runs from i0 to i1, t + 1 from i1 to i2 and t + 2 from i2 back to i0; a, b and c are
// their opposite half-edges in that order. Returns the first of the three, which is a multiple of
// 3.
std::size_t CDelaunayTriangulation::AddTriangle(std::size_t i0, std::size_t i1, std::size_t i2,
                                                std::size_t a, std::size_t b, std::size_t c) {
    const std::size_t t = triangles.size();
    triangles.push_back(i0);
    triangles.push_back(i1);
    triangles.push_back(i2);
    Link(t, a);
    Link(t + 1, b);
    Link(t + 2, c);
    return t;
}

// Restores the circle rule around half-edge a after a new triangle is added, using an explicit
// stack instead of recursion. Returns the half-edge that leaves the new point towards the vertex
// where the original a started; the caller keeps it as the new point's hull edge. This relies on
// the stack order: the first edge pushed touches that vertex and is handled last.
std::size_t CDelaunayTriangulation::Legalize(std::size_t a) {
    edgeStack.clear();
    std::size_t i = 0;
    std::size_t ar = 0;
    for (;;) {
        const std::size_t b = halfedges[a];
        const std::size_t a0 = 3 * (a / 3);
        // ar is the half-edge before a in its triangle, so it starts at the vertex opposite the
        // edge under test. With a = 5, a0 is 3 and ar is 4.
        ar = a0 + (a + 2) % 3;

        if (b == INVALID) {
            if (i == 0) {
                break;
            }
            a = edgeStack[--i];
            continue;
        }

        const std::size_t b0 = 3 * (b / 3);
        const std::size_t al = a0 + (a + 1) % 3;
        const std::size_t bl = b0 + (b + 2) % 3;
        const std::size_t p0 = triangles[ar];
        const std::size_t pr = triangles[a];
        const std::size_t pl = triangles[al];
        const std::size_t p1 = triangles[bl];

        if (InCircle(Point(p0), Point(pr), Point(pl), Point(p1))) {
            // The shared edge pr-pl is replaced by p0-p1 by overwriting one corner in each
            // triangle. No triangle is added or removed, so indices held elsewhere stay in range.
            triangles[a] = p1;
            triangles[b] = p0;

            const std::size_t hbl = halfedges[bl];
            // The flipped edge was on the hull: the hull point that referred to it must now refer
            // to the triangle that took its place.
            if (hbl == INVALID) {
                std::size_t e = hullStart;
                do {
                    if (hullTri[e] == bl) {
                        hullTri[e] = a;
                        break;
                    }
                    e = hullPrev[e];
                } while (e != hullStart);
            }
            // The outer edges changed triangles with the flip: a takes over the old neighbour of
            // bl, b takes over that of ar, and ar and bl become the two sides of the new diagonal.
            // hbl was read beforehand because the last link overwrites halfedges[bl].
            Link(a, hbl);
            Link(b, halfedges[ar]);
            Link(ar, bl);

            // Two outer edges opposite p0 may now break the rule: a, tested in the next pass, and
            // br, saved for later.
            const std::size_t br = b0 + (b + 1) % 3;
            if (i < edgeStack.size()) {
                edgeStack[i] = br;
            } else {
                edgeStack.push_back(br);
            }
            ++i;
        } else {
            if (i == 0) {
                break;
            }
            a = edgeStack[--i];
        }
    }
    return ar;
}

void CDelaunayTriangulation::Triangulate() {
    // Integer division ignores a trailing unpaired value: 7 numbers give 3 points.
    const std::size_t n = coords.size() / 2;

    // A point with a NaN or infinite coordinate has no place in the plane; leaving it out here
    // keeps every later comparison (and the sort) well defined.
    std::vector<std::size_t> usable;
    usable.reserve(n);
    double minX = MAX;
    double minY = MAX;
    double maxX = -MAX;
    double maxY = -MAX;
    for (std::size_t i = 0; i < n; ++i) {
        const SPoint p = Point(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            continue;
        }
        usable.push_back(i);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    if (usable.size() < 3) {
        return;
    }
    const double diag2 = (maxY - minY) * (maxY - minY) + (maxX - minX) * (maxX - minX);
    const double midX = (minX + maxX) * 0.5;
    const double midY = (minY + maxY) * 0.5;

    // Seed triangle: the point nearest the middle, its nearest neighbour, and the third point
    // that makes the smallest circumcircle with them.
    std::size_t i0 = INVALID;
    double minDist = MAX;
    for (const std::size_t i : usable) {
        const SPoint p = Point(i);
        const double d = Dist2(midX, midY, p.x, p.y);
        if (d < minDist) {
            i0 = i;
            minDist = d;
        }
    }
    if (i0 == INVALID) {
        return;
    }
    const SPoint s0 = Point(i0);

    std::size_t i1 = INVALID;
    minDist = MAX;
    for (const std::size_t i : usable) {
        if (i == i0) {
            continue;
        }
        const SPoint p = Point(i);
        const double d = Dist2(s0.x, s0.y, p.x, p.y);
        // Requiring a positive distance passes over exact duplicates of the first seed point,
        // which could not span an edge.
        if (d < minDist && d > 0.0) {
            i1 = i;
            minDist = d;
        }
    }
    if (i1 == INVALID) {
        return;
    }

    std::size_t i2 = INVALID;
    double minRadius = MAX;
    for (const std::size_t i : usable) {
        if (i == i0 || i == i1) {
            continue;
        }
        const double r = Circumradius(s0, Point(i1), Point(i));
        if (r < minRadius) {
            i2 = i;
            minRadius = r;
        }
    }
    if (i2 == INVALID) {
        return;
    }
    // The seed has the smallest circumcircle there is: when even it is this flat, every point
    // lies on one line up to rounding, and there is nothing to triangulate.
    if (IsNearlyCollinear(s0, Point(i1), Point(i2))) {
        return;
    }
    // Fixes the winding of the seed. The visibility and circle tests depend on the sign it gives,
    // and later triangles inherit the same winding from the hull.
    if (Orient(s0, Point(i1), Point(i2))) {
        std::swap(i1, i2);
    }

    {
        const SPoint b = Point(i1);
        const SPoint c = Point(i2);
        const double dx = b.x - s0.x;
        const double dy = b.y - s0.y;
        const double ex = c.x - s0.x;
        const double ey = c.y - s0.y;
        const double bl = dx * dx + dy * dy;
        const double cl = ex * ex + ey * ey;
        const double d = dx * ey - dy * ex;
        m_centreX = s0.x + (ey * bl - dy * cl) * 0.5 * (1.0 / d);
        m_centreY = s0.y + (dx * cl - ex * bl) * 0.5 * (1.0 / d);
    }
    // Coordinates so large that the centre overflows cannot be ordered by distance.
    if (!std::isfinite(m_centreX) || !std::isfinite(m_centreY)) {
        return;
    }

    std::vector<double> dists(n, 0.0);
    for (const std::size_t i : usable) {
        const SPoint p = Point(i);
        dists[i] = Dist2(p.x, p.y, m_centreX, m_centreY);
    }
    // Taking the points from the centre outwards lets each be attached to the outside of the hull
    // built so far. The index breaks ties, so equal distances still give a repeatable order.
    std::sort(usable.begin(), usable.end(), [&dists](std::size_t a, std::size_t b) {
        return dists[a] < dists[b] || (dists[a] == dists[b] && a < b);
    });

    m_hashSize = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    m_hash.assign(m_hashSize, INVALID);

    // These arrays are indexed by point, not by hull position. hullTri[e] is the half-edge from e
    // to hullNext[e], and a point that leaves the hull is marked by making hullNext point to
    // itself.
    hullPrev.assign(n, 0);
    hullNext.assign(n, 0);
    hullTri.assign(n, 0);
    hullStart = i0;
    hullNext[i0] = hullPrev[i2] = i1;
    hullNext[i1] = hullPrev[i0] = i2;
    hullNext[i2] = hullPrev[i1] = i0;
    hullTri[i0] = 0;
    hullTri[i1] = 1;
    hullTri[i2] = 2;
    m_hash[HashKey(Point(i0))] = i0;
    m_hash[HashKey(Point(i1))] = i1;
    m_hash[HashKey(Point(i2))] = i2;

    // A triangulation of n points with h of them on the hull has 2n - 2 - h triangles, and h is at
    // least 3. Ten points therefore need room for at most 15 triangles, or 45 half-edges.
    const std::size_t maxTriangles = n < 3 ? 1 : 2 * n - 5;
    triangles.reserve(3 * maxTriangles);
    halfedges.reserve(3 * maxTriangles);

    AddTriangle(i0, i1, i2, INVALID, INVALID, INVALID);

    const SPoint seeds[3] = {Point(i0), Point(i1), Point(i2)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double xp = nan;
    double yp = nan;
    for (std::size_t k = 0; k < usable.size(); ++k) {
        const std::size_t i = usable[k];
        const SPoint p = Point(i);

        if (k > 0 && std::fabs(p.x - xp) <= EPS && std::fabs(p.y - yp) <= EPS) {
            continue;
        }
        xp = p.x;
        yp = p.y;

        bool isSeed = false;
        for (const SPoint& s : seeds) {
            if (std::fabs(p.x - s.x) <= EPS && std::fabs(p.y - s.y) <= EPS) {
                isSeed = true;
            }
        }
        if (isSeed) {
            continue;
        }

        std::size_t start = INVALID;
        const std::size_t key = HashKey(p);
        // Probes onwards from the point's own angle, wrapping round, and passes over empty slots
        // and points that have left the hull. Starting one step before the hit lets the walk begin
        // just ahead of the likely visible edge.
        for (std::size_t j = 0; j < m_hashSize; ++j) {
            const std::size_t s = m_hash[(key + j) % m_hashSize];
            if (s != INVALID && s != hullNext[s]) {
                start = hullPrev[s];
                break;
            }
        }
        if (start == INVALID) {
            continue;
        }

        std::size_t e = start;
        {
            const SPoint pe = Point(e);
            // The limit applies to squared lengths: with a box diagonal of 1, a point nearer than
            // 1e-10 to this hull point is skipped.
            if (Dist2(p.x, p.y, pe.x, pe.y) / diag2 < CLOSENESS) {
                continue;
            }
        }
        bool visible = false;
        for (;;) {
            const std::size_t q = hullNext[e];
            const SPoint pq = Point(q);
            if (Dist2(p.x, p.y, pq.x, pq.y) / diag2 < CLOSENESS) {
                // Leaves visible false, so a point that nearly coincides with a hull point is
                // dropped by the check after the loop.
                break;
            }
            if (Orient(p, Point(e), pq)) {
                visible = true;
                break;
            }
            e = q;
            if (e == start) {
                break;
            }
        }
        if (!visible) {
            continue;
        }

        // Joins the point to the first visible edge. The sides e to i and i to next are new hull
        // edges; the third is glued to the triangle behind the old edge.
        std::size_t t = AddTriangle(e, i, hullNext[e], INVALID, INVALID, hullTri[e]);
        hullTri[i] = Legalize(t + 2);
        hullTri[e] = t;

        std::size_t next = hullNext[e];
        // Walks forward while the following hull edges are visible too. Each pass fills one more
        // triangle and takes next off the hull, since it is now enclosed.
        for (std::size_t q = hullNext[next]; Orient(p, Point(next), Point(q)); q = hullNext[next]) {
            t = AddTriangle(next, i, q, hullTri[i], INVALID, hullTri[next]);
            hullTri[i] = Legalize(t + 2);
            hullNext[next] = next;
            next = q;
        }

        // Only when the very first edge tested was visible can edges behind it be visible as well;
        // otherwise the walk has already seen the edge before e and rejected it.
        if (e == start) {
            for (std::size_t q = hullPrev[e]; Orient(p, Point(q), Point(e)); q = hullPrev[e]) {
                t = AddTriangle(q, i, e, INVALID, hullTri[e], hullTri[q]);
                Legalize(t + 2);
                hullTri[q] = t;
                hullNext[e] = e;
                e = q;
            }
        }

        // Splices i between e and next, the two ends of the visible stretch. hullStart moves to e,
        // which is certain to be on the hull, whereas the old start may have been enclosed.
        hullPrev[i] = e;
        hullStart = e;
        hullPrev[next] = i;
        hullNext[e] = i;
        hullNext[i] = next;

        // Refreshes the slots of the new point and of e. Slots of enclosed points are not cleared;
        // the self-link test during probing filters them out.
        m_hash[HashKey(p)] = i;
        m_hash[HashKey(Point(e))] = e;
    }
}

} // namespace Tovik::Math
