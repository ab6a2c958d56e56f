#include "math/geometry/PointSetMapping.h"

#include "math/geometry/DelaunayTriangulation.h"
#include "math/geometry/PrincipalComponents.h"

#include <Eigen/Core>

#include <cmath>
#include <utility>

namespace Tovik::Math {

namespace {

// A third barycentric weight this close to 0 counts as 0, so that a position on an edge is not
// lost to rounding of the two weights it is computed from.
constexpr double EDGE_TOLERANCE = 1e-6;

inline bool IsUnitWeight(double w) {
    return w >= 0.0 && w <= 1.0;
}

} // namespace

struct CPointSetMapping::SPoints {
    Eigen::MatrixXd points;
};

CPointSetMapping::CPointSetMapping(const CPrincipalComponents& components)
    : m_components(components)
    , m_points(std::make_unique<SPoints>()) {}

CPointSetMapping::~CPointSetMapping() = default;

const CDoubleMatrix& CPointSetMapping::GetPoints() const {
    return m_points->points;
}

int CPointSetMapping::UsableColumns() const {
    const auto columns = static_cast<int>(m_points->points.cols());
    if (columns < 2 || !m_components.HasDecomposition() ||
        m_components.GetVariablesCount() != columns) {
        return 0;
    }
    return columns;
}

void CPointSetMapping::Build() {
    const Eigen::MatrixXd& samples = m_components.GetSamples();
    const int v = m_components.GetVariablesCount();
    // The plane needs two components, and the projection needs a decomposition of these samples.
    if (v < 2 || !m_components.HasDecomposition() || samples.rows() == 0 || samples.cols() != v) {
        return;
    }
    // Row by row through Project, so that a sample's own values later project exactly onto its
    // point.
    Eigen::MatrixXd projected(samples.rows(), v);
    std::vector<double> buffer(static_cast<std::size_t>(v));
    for (Eigen::Index r = 0; r < samples.rows(); ++r) {
        Eigen::Map<Eigen::RowVectorXd>(buffer.data(), v) = samples.row(r);
        m_components.Project(buffer.data());
        projected.row(r) = Eigen::Map<const Eigen::RowVectorXd>(buffer.data(), v);
    }
    if (!projected.allFinite()) {
        return;
    }
    const Eigen::Index s = projected.rows();
    const Eigen::Index xc = v - 1;
    const Eigen::Index yc = v - 2;

    m_minX = projected.col(xc).minCoeff();
    m_maxX = projected.col(xc).maxCoeff();
    m_minY = projected.col(yc).minCoeff();
    m_maxY = projected.col(yc).maxCoeff();

    Eigen::MatrixXd& points = m_points->points;
    points.resize(s + 4, v);
    points.topRows(s) = projected;

    // The samples that reach each bound; the last one wins.
    Eigen::Index xExtreme[2] = {0, 0};
    Eigen::Index yExtreme[2] = {0, 0};
    for (Eigen::Index r = 0; r < s; ++r) {
        if (projected(r, xc) == m_minX) {
            xExtreme[0] = r;
        }
        if (projected(r, xc) == m_maxX) {
            xExtreme[1] = r;
        }
        if (projected(r, yc) == m_minY) {
            yExtreme[0] = r;
        }
        if (projected(r, yc) == m_maxY) {
            yExtreme[1] = r;
        }
    }

    // Each corner takes its position from one X-extreme and one Y-extreme sample, and its other
    // components from a mix of the two in which the sample nearer to the corner counts more.
    for (int ix = 0; ix < 2; ++ix) {
        for (int iy = 0; iy < 2; ++iy) {
            const Eigen::Index a = xExtreme[ix];
            const Eigen::Index b = yExtreme[iy];
            const Eigen::Index row = s + ix + 2 * iy;
            const double f = projected(b, yc) - projected(a, yc);
            const double g = projected(a, xc) - projected(b, xc);
            const double h = f * f + g * g;
            const double wa = h != 0.0 ? g * g / h : 0.5;
            const double wb = h != 0.0 ? f * f / h : 0.5;
            for (Eigen::Index i = 0; i < yc; ++i) {
                points(row, i) = wa * projected(a, i) + wb * projected(b, i);
            }
            points(row, xc) = projected(a, xc);
            points(row, yc) = projected(b, yc);
        }
    }

    std::vector<double> coordinates;
    coordinates.reserve(2 * static_cast<std::size_t>(points.rows()));
    for (Eigen::Index r = 0; r < points.rows(); ++r) {
        coordinates.push_back(points(r, xc));
        coordinates.push_back(points(r, yc));
    }
    CDelaunayTriangulation triangulation(coordinates);
    m_triangles = std::move(triangulation.triangles);
}

void CPointSetMapping::Project(double* values, double& x, double& y) const {
    const int v = UsableColumns();
    if (v < 2 || values == nullptr) {
        return;
    }
    m_components.Project(values);
    x = 0.0;
    y = 0.0;
    if (m_maxX != m_minX && m_minY != m_maxY) {
        x = (values[v - 1] - m_minX) / (m_maxX - m_minX);
        y = (values[v - 2] - m_minY) / (m_maxY - m_minY);
    }
}

int CPointSetMapping::Interpolate(double x, double y, double* values) const {
    const int v = UsableColumns();
    if (v < 2 || values == nullptr) {
        return -1;
    }
    const Eigen::MatrixXd& points = m_points->points;
    const auto samples = static_cast<std::size_t>(points.rows() - 4);
    const Eigen::Index xc = v - 1;
    const Eigen::Index yc = v - 2;

    // Exact at both ends: a position on the border of the unit square lands exactly on the bounds,
    // where the corner triangles' edges lie, instead of a rounding step outside them.
    const double px = std::lerp(m_minX, m_maxX, x);
    const double py = std::lerp(m_minY, m_maxY, y);
    values[xc] = px;
    values[yc] = py;

    int result = -1;
    for (std::size_t t = 0; t + 2 < m_triangles.size(); t += 3) {
        const std::size_t a = m_triangles[t];
        const std::size_t b = m_triangles[t + 1];
        const std::size_t c = m_triangles[t + 2];
        const auto ra = static_cast<Eigen::Index>(a);
        const auto rb = static_cast<Eigen::Index>(b);
        const auto rc = static_cast<Eigen::Index>(c);
        const double xa = points(ra, xc);
        const double ya = points(ra, yc);
        const double xb = points(rb, xc);
        const double yb = points(rb, yc);
        const double xcv = points(rc, xc);
        const double ycv = points(rc, yc);

        const double d = (ya - ycv) * (xcv - xb) + (xa - xcv) * (yb - ycv);
        const double la = ((xcv - xb) * (py - ycv) + (yb - ycv) * (px - xcv)) / d;
        if (!IsUnitWeight(la)) {
            continue;
        }
        const double lb = ((ycv - ya) * (px - xcv) + (xa - xcv) * (py - ycv)) / d;
        if (!IsUnitWeight(lb)) {
            continue;
        }
        double lc = 1.0 - la - lb;
        if (std::fabs(lc) < EDGE_TOLERANCE) {
            lc = 0.0;
        } else if (!IsUnitWeight(lc)) {
            continue;
        }

        for (Eigen::Index i = 0; i < yc; ++i) {
            values[i] = lb * points(rb, i) + la * points(ra, i) + lc * points(rc, i);
        }

        // The nearest sample is the vertex with the greatest weight, corners aside.
        const bool sa = a < samples;
        const bool sb = b < samples;
        const bool sc = c < samples;
        if (sb && (lb > la || !sa) && (lb > lc || !sc)) {
            result = static_cast<int>(b);
        } else if (lc > la || !sa) {
            if (sc) {
                result = static_cast<int>(c);
            } else if (sa) {
                result = static_cast<int>(a);
            } else {
                result = samples > 0 ? 0 : -1;
            }
        } else {
            result = static_cast<int>(a);
        }
        break;
    }

    m_components.Unproject(values);
    return result;
}

} // namespace Tovik::Math
