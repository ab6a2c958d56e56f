/*
 * Exercises a tree of drawable objects and the viewer window that shows it. A change to an object
 * raises an event that climbs through visible parents to the root, and the viewer answers by
 * painting again. The first two tests need no viewer: a log records the drawing order and a
 * counter the events. The viewer tests capture the window, which makes pending painting happen,
 * then check the pixels or the number of draws. Objects added as children are created with new and
 * not deleted by the tests.
 */
#include "OpenGLTestSupport.h"

#include "core/Command.h"
#include "gl/GlHeaders.h"
#include "graphics/widgets/opengl/GUI3DObjectViewer.h"
#include "support/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The scene tree of a 3D view: visibility, opacity, order and redraws, and the view's picture.
namespace {

using namespace OpenGLTest;
using Tovik::GUI::OpenGL::C3DCompositeObject;
using Tovik::GUI::OpenGL::C3DObjectBase;
using Tovik::GUI::OpenGL::CGUI3DObjectViewer;

// Writes its name into the log when drawn.
class CNamed : public C3DObjectBase {
public:
    // The log is kept by reference, so it has to outlive the object; the tests declare it first
    // for that reason.
    CNamed(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log) {}
    using C3DObjectBase::NotifyChanged;

protected:
    void Draw() override { m_log.push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

using ThreeDObject = OpenGLTest::CFixture;

TEST_F(ThreeDObject, OpacityIsClampedAndHiddenObjectsAskForNoRedraw) {
    std::vector<std::string> log;
    CNamed object("a", log);
    SCounter changed;
    object.GetChangedEvent().AddListener(&changed);
    // 1.5 is clamped to 1, the opacity the object starts with, so nothing changes and no event is
    // raised.
    object.SetOpacity(1.5f);
    EXPECT_EQ(object.GetOpacity(), 1.0f);
    EXPECT_EQ(changed.count, 0); // 1 already
    object.SetOpacity(-1.0f);
    EXPECT_EQ(object.GetOpacity(), 0.0f);
    EXPECT_EQ(changed.count, 1);

    object.SetVisible(false); // hiding redraws
    EXPECT_EQ(changed.count, 2);
    // While the object is hidden its new position and opacity are stored silently, and even a
    // direct notification is dropped.
    object.SetPosition(1, 2, 3);
    object.SetOpacity(0.5f);
    object.NotifyChanged();
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(object.GetOpacity(), 0.5f);
    object.SetVisible(true);
    object.SetPosition(0, 0, 0);
    // Showing the object and moving it from (1, 2, 3) back to the origin add one event each: 2 + 2
    // = 4.
    EXPECT_EQ(changed.count, 4);
}

TEST_F(ThreeDObject, ChildrenDrawInOrderAfterTheirParentAndOnlyWhenShown) {
    std::vector<std::string> log;
    C3DCompositeObject root;
    SCounter changed;
    root.GetChangedEvent().AddListener(&changed);
    auto* a = new CNamed("a", log);
    auto* b = new CNamed("b", log);
    auto* hidden = new CNamed("hidden", log);
    CNamed stranger("stranger", log);
    // A null second argument appends; otherwise it names the sibling to insert before. The order
    // grows from a, b to a, c, b, then d and hidden follow at the end.
    root.AddChild(a, nullptr);
    root.AddChild(b, nullptr);
    root.AddChild(new CNamed("c", log), b);         // in front of b
    root.AddChild(new CNamed("d", log), &stranger); // not a child: at the end
    root.AddChild(hidden, nullptr);
    EXPECT_EQ(changed.count, 5);
    hidden->SetVisible(false);
    auto* grandchild = new CNamed("grandchild", log);
    // The parent is already hidden, so this subtree is missing from the first rendering and
    // appears in the second, after its parent.
    hidden->AddChild(grandchild, nullptr);
    root.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b", "d"}));

    // Changes below a hidden object stop there; a visible child's reach the root.
    changed.count = 0;
    grandchild->SetPosition(1, 1, 1);
    EXPECT_EQ(changed.count, 0);
    a->SetPosition(1, 1, 1);
    EXPECT_EQ(changed.count, 1);
    hidden->SetVisible(true);
    grandchild->SetPosition(2, 2, 2);
    // One event came from moving a, one from showing the hidden object, and one from its
    // grandchild, which can now reach the root.
    EXPECT_EQ(changed.count, 3);
    log.clear();
    root.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b", "d", "hidden", "grandchild"}));
}

// Two flat quads of two colours side by side in the plane z = 0, drawn from the default camera
// (2 units in front, looking down the z axis).
class CTwoColourQuad : public C3DObjectBase {
public:
    static constexpr double kHalfWidth = 0.5;
    static constexpr double kHalfHeight = 0.25;
    static constexpr double kLeft[3] = {0.8, 0.3, 0.1};
    static constexpr double kRight[3] = {0.1, 0.5, 0.9};
    int draws = 0;

protected:
    void Draw() override {
        ++draws;
        glBegin(GL_QUADS);
        Quad(kLeft, -kHalfWidth, 0);
        Quad(kRight, 0, kHalfWidth);
        glEnd();
    }

private:
    // The corners run counter-clockwise as seen from the camera, which is the front face by
    // OpenGL's default.
    static void Quad(const double colour[3], double left, double right) {
        glColor4d(colour[0], colour[1], colour[2], 1.0);
        glVertex3d(left, -kHalfHeight, 0);
        glVertex3d(right, -kHalfHeight, 0);
        glVertex3d(right, kHalfHeight, 0);
        glVertex3d(left, kHalfHeight, 0);
    }
};

constexpr int kSide = 200;

// Where the scene's x or y lands in the 200 × 200 view: 45 degrees of view, 2 units away.
double ToPixel(double coordinate, bool vertical) {
    // The factor is about 2.414, so x = 0.5 gives 2.414 · 0.5 / 2 = 0.604 and lands at pixel (1 +
    // 0.604) · 100 = 160.4.
    const double f = 1 / std::tan(22.5 * 3.14159265358979323846 / 180);
    const double ndc = f * coordinate / 2;
    // Window rows count downwards while the scene's y points up, so the vertical case is mirrored:
    // y = 0.25 lands near row 69.8.
    return vertical ? (1 - ndc) * kSide / 2 : (1 + ndc) * kSide / 2;
}

using ThreeDObjectViewer = OpenGLTest::CFixture;

TEST_F(ThreeDObjectViewer, FlatTopViewMatchesCairoFillingTheProjectedQuads) {
    auto* quad = new CTwoColourQuad;
    CGUI3DObjectViewer viewer(new C3DCompositeObject);
    viewer.GetRoot().AddChild(quad, nullptr);
    // The default has to be set before the reset, which makes it the current translation; the
    // projection in ToPixel relies on that distance of 2.
    viewer.SetDefaultTranslationZ(-2);
    viewer.ResetView();
    ASSERT_TRUE(CreateIn(viewer, kSide, kSide));
    const Win::CImage captured = driver.CaptureWindow(viewer.GetHandle());
    ASSERT_GT(quad->draws, 0);

    const double left = ToPixel(-CTwoColourQuad::kHalfWidth, false);
    const double middle = ToPixel(0, false);
    const double right = ToPixel(CTwoColourQuad::kHalfWidth, false);
    const double top = ToPixel(CTwoColourQuad::kHalfHeight, true);
    const double bottom = ToPixel(-CTwoColourQuad::kHalfHeight, true);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 0, 0, 0); // the view clears to black
    cairo_paint(cairo);
    const double* colours[2] = {CTwoColourQuad::kLeft, CTwoColourQuad::kRight};
    const double edges[3] = {left, middle, right};
    for (int i = 0; i < 2; ++i) {
        cairo_set_source_rgb(cairo, colours[i][0], colours[i][1], colours[i][2]);
        cairo_rectangle(cairo, edges[i], top, edges[i + 1] - edges[i], bottom - top);
        cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    // The image is made before the surface is destroyed, because the surface owns the pixels it is
    // read from.
    const Win::CImage expected = ImageOfCairoSurface(surface);
    cairo_surface_destroy(surface);

    // Inside the quad, away from the edges where rasterisers meet pixels differently.
    auto nearEdge = [](double at, std::initializer_list<double> edges) {
        for (double edge : edges)
            if (std::abs(at - edge) < 2)
                return true;
        return false;
    };
    int largest = 0, compared = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Pixels are judged at their centres, half a unit from the whole coordinate, to match
            // the fractional edges of the projection.
            const double px = x + 0.5, py = y + 0.5;
            if (px < left || px > right || py < top || py > bottom ||
                nearEdge(px, {left, middle, right}) || nearEdge(py, {top, bottom}))
                continue;
            ++compared;
            largest = std::max(largest, LargestChannelDifference(captured.GetPixel(x, y),
                                                                 expected.GetPixel(x, y)));
        }
    // Guards against a comparison that skips nearly everything and passes with a difference of 0.
    // The margins leave 112 columns by 56 rows, which is 6272 pixels.
    EXPECT_GT(compared, 5000);
    // Outside the quad: the cleared background.
    EXPECT_EQ(captured.GetPixel(5, 5), 0xFF000000u);
    // A difference of up to 2 per channel is allowed, as the two renderers may round colours
    // differently. The images are written just when the check fails.
    if (largest > 2) {
        const std::string folder = std::filesystem::temp_directory_path().string();
        captured.SavePng(folder + "/gl-viewer-captured.png");
        expected.SavePng(folder + "/gl-viewer-cairo.png");
        ADD_FAILURE() << "largest difference " << largest << "; images in " << folder
                      << "/gl-viewer-*.png";
    }
}

TEST_F(ThreeDObjectViewer, ChangesOfVisibleObjectsRenderTheViewAgain) {
    auto* quad = new CTwoColourQuad;
    // Given a null root, the viewer supplies its own, which the next line already uses.
    CGUI3DObjectViewer viewer(nullptr);
    viewer.GetRoot().AddChild(quad, nullptr);
    viewer.SetDefaultTranslationZ(-2);
    viewer.ResetView();
    ASSERT_TRUE(CreateIn(viewer, 40, 40));
    driver.CaptureWindow(viewer.GetHandle());
    // Read after the first capture, so that the initial painting is not counted as an effect of
    // the move.
    const int before = quad->draws;
    quad->SetPosition(0.1f, 0, 0);
    driver.CaptureWindow(viewer.GetHandle());
    // Exactly one more draw: the move leads to a single repaint.
    EXPECT_EQ(quad->draws, before + 1);

    // A hidden root draws nothing; the view still clears.
    viewer.GetRoot().SetVisible(false);
    const Win::CImage image = driver.CaptureWindow(viewer.GetHandle());
    EXPECT_EQ(quad->draws, before + 1);
    // The centre pixel lay inside the quad before, even after its move of 0.1, so black here shows
    // that the old picture was cleared.
    EXPECT_EQ(image.GetPixel(20, 20), 0xFF000000u);
}

} // namespace
