/*
 * Draws surfaces, grids and curves through Capture and checks the points, lines and triangles that
 * come back. Small holder structs connect the capture objects to the drawn object and disconnect
 * them again before either is destroyed. Coordinates come back scaled to the axes, so an axis runs
 * from 0 to 1 whatever its parameter range. The tests mostly compare primitive counts, which
 * follow from the number of positions on an axis, and then look at single vertices for place,
 * colour and opacity.
 */
#include "GlFeedback.h"
#include "GraphTestSupport.h"

#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/guiwidgets/3DColorSurface.h"
#include "datamodel/guiwidgets/3DGrid.h"
#include "datamodel/guiwidgets/3DXYZCurves.h"
#include "math/functions/BinaryFunctions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

// The surface, grid and curves objects of the 3D views, read back through OpenGL's feedback.
namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Objects = Tovik::DataModel::Objects;
using GlFeedback::SPrimitives;
using GlFeedback::SVertex;
using Objects::CParamInfo;
using ThreeDObjects = GlFeedback::CFixture;

// The renderer splits every quad into two triangles.
int Quads(const SPrimitives& p) {
    for (int size : p.polygonSizes)
        EXPECT_EQ(size, 3);
    // Four triangles make 2 quads; an odd count would be rounded down.
    return static_cast<int>(p.polygonSizes.size()) / 2;
}

// A surface over the given function, connected to its drawn object. The infos are set before
// connecting. The function is passed on by address, so it has to outlive this struct.
struct SSurface {
    explicit SSurface(const Tovik::Math::IBinaryFunction& function, const CParamInfo& x,
                      const CParamInfo& y, const CParamInfo& z = CParamInfo(2, 0, 1))
        : surface(&function, false) {
        surface.m_info.SetXInfo(x);
        surface.m_info.SetYInfo(y);
        surface.m_info.SetZInfo(z);
        object.GetSurfaceViewer().Connect(&surface);
    }
    // Disconnects while both members are still alive; after this body they go in reverse order,
    // the object before the surface.
    ~SSurface() { object.GetSurfaceViewer().Disconnect(); }
    Objects::CCaptureSurface surface;
    GUIWidgets::C3DColorSurface object;
};

TEST_F(ThreeDObjects, SurfaceSamplesContinuousAndDiscreteAxesWithinBounds) {
    const CParamInfo continuous(2, 0, 1);
    struct SCase {
        const char* what;
        CParamInfo x;
        int quads;
        double lastX;
    };
    // n samples along an axis give n - 1 quads. 5 positions therefore give 4, a billion are cut
    // down to 511, and a single position leaves no quad at all. The expected last x is 1 wherever
    // something is drawn, so cutting down the samples must not cut off the end of the axis.
    const SCase cases[] = {
        {"two continuous axes", continuous, 127 * 127, 1},
        {"5 positions", CParamInfo(1, 0, 4), 4 * 127, 1},
        {"a billion positions", CParamInfo(1, 0, 1e9), 511 * 127, 1},
        {"one position", CParamInfo(1, 3, 3), 0, 0},
    };
    // The z axis ends at the largest product, since y goes up to 1: 4 for the 5 positions, 1e9 for
    // the billion.
    for (const SCase& c : cases) {
        // Heights x · y within 0..1.
        SSurface s(Tovik::Math::GetProductBinaryFunction(), c.x, continuous,
                   CParamInfo(2, 0, std::max(c.x.GetMax(), 1.0)));
        const SPrimitives p = Capture(s.object);
        EXPECT_EQ(Quads(p), c.quads) << c.what;
        // Stays 0 when there are no vertices, which is what the one-position case expects.
        double lastX = 0;
        for (const SVertex& v : p.polygons)
            lastX = std::max(lastX, v.x);
        EXPECT_NEAR(lastX, c.lastX, 1e-5) << c.what;
    }
}

TEST_F(ThreeDObjects, SurfaceDrawStylesAndHeightsOutsideTheColourRange) {
    // x ∈ {0, 1, 2}, y ∈ {0, 1}: two quads; x · y at (2, 1) is 1.3 times the z axis' top.
    SSurface s(Tovik::Math::GetProductBinaryFunction(), CParamInfo(1, 0, 2), CParamInfo(1, 0, 1),
               CParamInfo(2, 0, 2 / 1.3));
    s.object.SetLowColor({0, 0, 255});
    s.object.SetHighColor({255, 0, 0});
    s.object.SetOpacity(0.75f);
    // The top corner has height 2 · 1 = 2 on an axis that ends at 2 / 1.3, so z is 2 / (2 / 1.3) =
    // 1.3. The height is not clamped but the colour is: it stays at the pure high colour, red 1
    // and blue 0.
    const SPrimitives solid = Capture(s.object);
    EXPECT_EQ(Quads(solid), 2);
    const auto top = std::max_element(solid.polygons.begin(), solid.polygons.end(),
                                      [](const SVertex& a, const SVertex& b) { return a.z < b.z; });
    EXPECT_NEAR(top->z, 1.3, 1e-5);
    EXPECT_NEAR(top->red, 1, 1e-6);
    EXPECT_NEAR(top->blue, 0, 1e-6);
    EXPECT_NEAR(top->alpha, 0.75, 1e-6);

    s.object.SetDrawStyle(GUIWidgets::k3DDrawWireframe);
    const SPrimitives wires = Capture(s.object);
    // Two quads with 4 edges of 2 vertices each give 16. The edge shared by the quads is drawn
    // twice.
    EXPECT_EQ(wires.lines.size(), 2u * 4 * 2);
    EXPECT_TRUE(wires.polygons.empty());
    s.object.SetDrawStyle(GUIWidgets::k3DDrawPoints);
    const SPrimitives points = Capture(s.object);
    // Corners are drawn per quad too, so 2 · 4 = 8 points come back although the surface has 6
    // distinct ones.
    EXPECT_EQ(points.points.size(), 2u * 4);
}

TEST_F(ThreeDObjects, SurfaceLeavesOutQuadsWithoutFiniteHeights) {
    // x / y: infinite or undefined along y = 0, at most 127 elsewhere.
    const CParamInfo continuous(2, 0, 1);
    SSurface s(Tovik::Math::GetDivisionBinaryFunction(), continuous, continuous,
               CParamInfo(2, 0, 200));
    const SPrimitives p = Capture(s.object);
    // Only the row of 127 quads that touches y = 0 is missing: 127 · 127 - 127 = 127 · 126. The
    // next samples lie at y = 1/127, where x / y is at most 127 and fits below the z axis' top of
    // 200.
    EXPECT_EQ(Quads(p), 127 * 126);
    for (const SVertex& v : p.polygons)
        ASSERT_TRUE(std::isfinite(v.z));
}

struct SRedraws : Tovik::Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
};

TEST_F(ThreeDObjects, SettersAndModelChangesAskForARedrawOnlyWhenSomethingChanged) {
    const CParamInfo continuous(2, 0, 1);
    SSurface s(Tovik::Math::GetProductBinaryFunction(), continuous, continuous);
    GUIWidgets::C3DGrid grid;
    GUIWidgets::C3DXYZCurves curves;
    SRedraws redraws;
    s.object.GetChangedEvent().AddListener(&redraws);
    grid.GetChangedEvent().AddListener(&redraws);
    curves.GetChangedEvent().AddListener(&redraws);
    // These four calls repeat the values the new objects already have, so the count stays at 0.
    s.object.SetHighColor({255, 255, 255}); // unchanged
    s.object.SetDrawStyle(GUIWidgets::k3DDrawSolid);
    curves.SetPositionsCount(1024);
    curves.SetColor({0, 0, 0});
    EXPECT_EQ(redraws.count, 0);
    // Four real changes, one redraw for each. The two zooms below go through the axis
    // configurations and add one each, which makes 6.
    s.object.SetLowColor({10, 0, 0});
    s.object.SetDrawStyle(GUIWidgets::k3DDrawPoints);
    curves.SetPositionsCount(10);
    curves.SetColor({1, 2, 3});
    EXPECT_EQ(redraws.count, 4);
    s.object.GetSurfaceViewer().GetXConfig().SetZoom(2);
    grid.GetYConfig().SetZoom(2);
    EXPECT_EQ(redraws.count, 6);
    EXPECT_EQ(grid.GetGridColor(), (Tovik::Core::CColor{225, 225, 225}));
}

// Three 11-position axes whose defaults lie in the middle.
struct SGridAxes {
    SGridAxes()
        : x(1, 0, 10, 5)
        , y(1, 0, 10, 5)
        , z(1, 0, 10, 5) {
        grid.GetXConfig().Connect(&x);
        grid.GetYConfig().Connect(&y);
        grid.GetZConfig().Connect(&z);
    }
    ~SGridAxes() {
        grid.GetXConfig().Disconnect();
        grid.GetYConfig().Disconnect();
        grid.GetZConfig().Disconnect();
    }
    CParamInfo x, y, z;
    GUIWidgets::C3DGrid grid;
};

// The x values of the lines that run along y in the plane of the default z.
std::set<long> XLinesInDefaultZPlane(const SPrimitives& p) {
    std::set<long> xs;
    // Vertices come in pairs, one pair per line. A line counts when x is constant, both ends have
    // z = 0.5 and it spans more than half of y.
    for (std::size_t i = 0; i + 1 < p.lines.size(); i += 2) {
        const SVertex& a = p.lines[i];
        const SVertex& b = p.lines[i + 1];
        if (std::abs(a.x - b.x) < 1e-6 && std::abs(a.z - 0.5) < 1e-5 &&
            std::abs(b.z - 0.5) < 1e-5 && std::abs(a.y - b.y) > 0.5)
            xs.insert(std::lround(a.x * 1000));
    }
    return xs;
}

TEST_F(ThreeDObjects, GridDrawsThreePlanesThroughTheDefaultPoint) {
    struct SCase {
        const char* what;
        void (*change)(SGridAxes&);
        int lines;
    };
    // Three planes, each with 11 lines in both directions, make 66. Reversing x mirrors evenly
    // spaced lines onto the same places, so count and positions stay. With a single position on z
    // nothing is drawn, not even the plane of x and y.
    const SCase cases[] = {
        {"11 positions", [](SGridAxes&) {}, 3 * 2 * 11},
        {"reversed x axis", [](SGridAxes& a) { a.grid.GetXConfig().SetReverse(true); }, 66},
        {"one position on z", [](SGridAxes& a) { a.z.Set(CParamInfo(1, 4, 4, 4)); }, 0},
    };
    for (const SCase& c : cases) {
        SGridAxes axes;
        c.change(axes);
        axes.grid.SetOpacity(0.5f);
        const SPrimitives p = Capture(axes.grid);
        EXPECT_EQ(p.lines.size() / 2, static_cast<std::size_t>(c.lines)) << c.what;
        if (c.lines == 0)
            continue;
        EXPECT_EQ(XLinesInDefaultZPlane(p),
                  (std::set<long>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}))
            << c.what;
        EXPECT_NEAR(p.lines[0].red, 225 / 255.0, 1e-6);
        EXPECT_NEAR(p.lines[0].alpha, 0.5, 1e-6);
    }
}

TEST_F(ThreeDObjects, GridOverWideAxesDrawsABoundedNumberOfLines) {
    SGridAxes axes;
    axes.x.Set(CParamInfo(1, 0, 2e9, 1e9));
    axes.y.Set(CParamInfo(1, -1e9, 1e9, 0));
    const SPrimitives p = Capture(axes.grid);
    const std::size_t lines = p.lines.size() / 2;
    // An axis contributes its lines to two planes, hence the factor 2. The upper bound allows
    // kMaxLinesPerAxis for x and for y plus the 11 of z; the lower one makes sure that wide axes
    // are thinned out and not left empty.
    EXPECT_GT(lines, 2u * 1000);
    EXPECT_LE(lines, 2u * (2 * GUIWidgets::C3DGrid::kMaxLinesPerAxis + 11));
}

struct SCurves {
    SCurves() {
        curves.GetXCurveViewer().Connect(&x);
        curves.GetYCurveViewer().Connect(&y);
    }
    ~SCurves() {
        curves.GetXCurveViewer().Disconnect();
        curves.GetYCurveViewer().Disconnect();
    }
    GUIWidgets::CSquareCurve x, y;
    GUIWidgets::C3DXYZCurves curves;
};

TEST_F(ThreeDObjects, CurvesDrawAPolylineAndItsRibbonAtHalfTheOpacity) {
    SCurves c;
    c.curves.SetColor({255, 0, 0});
    c.curves.SetOpacity(0.5f);
    // Two positions make one segment and one ribbon quad below it. The ribbon takes half of the
    // line's opacity: 0.5 · 0.5 = 0.25.
    c.curves.SetPositionsCount(2);
    const SPrimitives two = Capture(c.curves);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(Quads(two), 1);
    // From (0², 0², 0) to (1², 1², 1); the ribbon hangs down to the value axes' defaults (0).
    EXPECT_NEAR(two.lines[1].x, 1, 1e-6);
    EXPECT_NEAR(two.lines[1].z, 1, 1e-6);
    EXPECT_NEAR(two.lines[0].alpha, 0.5, 1e-6);
    EXPECT_NEAR(two.lines[0].red, 1, 1e-6);
    for (const SVertex& v : two.polygons)
        EXPECT_NEAR(v.alpha, 0.25, 1e-6);

    // A single position has no neighbour to join, so neither line nor ribbon appears. Five
    // positions give 4 segments, 8 vertices.
    c.curves.SetPositionsCount(1);
    const SPrimitives one = Capture(c.curves);
    EXPECT_TRUE(one.lines.empty());
    EXPECT_TRUE(one.polygons.empty());

    c.curves.SetPositionsCount(5);
    EXPECT_EQ(Capture(c.curves).lines.size(), 2u * 4);
}

TEST_F(ThreeDObjects, CurvesPositionsCountIsBounded) {
    SCurves c;
    c.curves.SetPositionsCount(INT_MAX);
    const SPrimitives p = Capture(c.curves);
    // n positions give n - 1 segments, so this count shows that INT_MAX was cut to kMaxPositions.
    EXPECT_EQ(p.lines.size() / 2,
              static_cast<std::size_t>(GUIWidgets::C3DXYZCurves::kMaxPositions - 1));
}

} // namespace
