#include "OpenGLTestSupport.h"

#include "core/Command.h"
#include "gl/GlHeaders.h"
#include "graphics/widgets/opengl/OpenGLWidget.h"

#include <Eigen/Geometry>

#include <cmath>
#include <numbers>

// The 3D view's camera: setters and their events, and the mouse gestures through real input.
namespace {

using namespace OpenGLTest;
using Tovik::GUI::OpenGL::COpenGLWidget;
using Driver = Win::CTestDriver;

const double kTanHalfFov = std::tan(22.5 * std::numbers::pi / 180);

// Counts the six camera events and the gestures.
struct SWatched {
    explicit SWatched(COpenGLWidget& widget) {
        Tovik::Core::IEventProvider* events[] = {
            &widget.GetTranslationXChangedEvent(), &widget.GetTranslationYChangedEvent(),
            &widget.GetTranslationZChangedEvent(), &widget.GetRotationXChangedEvent(),
            &widget.GetRotationYChangedEvent(),    &widget.GetRotationZChangedEvent()};
        for (int i = 0; i < 6; ++i)
            events[i]->AddListener(&counters[i]);
        widget.GetCapture().GetBeginCaptureEvent().AddListener(&begins);
        widget.GetCapture().GetEndCaptureEvent().AddListener(&ends);
    }
    // tx, ty, tz, rx, ry, rz
    SCounter counters[6];
    SCounter begins;
    SCounter ends;
};

using OpenGLWidget = OpenGLTest::CFixture;

TEST_F(OpenGLWidget, SettersStoreAndNotifyOnlyChanges) {
    COpenGLWidget widget;
    SWatched watched(widget);
    widget.SetRotationX(90);
    // Kept as the float of 90 degrees in radians (1.5707964), read back as 90.
    EXPECT_EQ(widget.GetRotationX(), 90.0f);
    widget.SetRotationX(90);
    widget.SetTranslationY(0.25f);
    widget.SetTranslationY(0.25f);
    widget.SetZRatio(2);
    EXPECT_EQ(widget.GetZRatio(), 2.0f);
    const int expected[6] = {0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(watched.counters[i].count, expected[i]) << i;
}

TEST_F(OpenGLWidget, WheelMovesTheSceneBetweenItsLimits) {
    COpenGLWidget widget;
    widget.SetDefaultTranslationZ(-2);
    widget.ResetView();
    ASSERT_TRUE(CreateIn(widget, 100, 80));
    SWatched watched(widget);
    driver.MoveTo(widget.GetHandle(), {50, 40});
    for (int i = 0; i < 10; ++i)
        driver.Wheel(120, widget.GetHandle());
    EXPECT_NEAR(widget.GetTranslationZ(), -5.0f, 1e-5);
    EXPECT_EQ(watched.counters[2].count, 10);
    EXPECT_EQ(watched.begins.count, 10);
    EXPECT_EQ(watched.ends.count, 10);
    for (int i = 0; i < 20; ++i)
        driver.Wheel(120, widget.GetHandle());
    EXPECT_EQ(widget.GetTranslationZ(), -10.0f);
    const int atFarLimit = watched.counters[2].count;
    driver.Wheel(120, widget.GetHandle());
    EXPECT_EQ(watched.counters[2].count, atFarLimit);
    for (int i = 0; i < 40; ++i)
        driver.Wheel(-120, widget.GetHandle());
    EXPECT_EQ(widget.GetTranslationZ(), 0.0f);

    driver.SetModifiers(Driver::kShift);
    driver.Wheel(120, widget.GetHandle());
    driver.SetModifiers(0);
    EXPECT_NEAR(widget.GetTranslationZ(), -0.03f, 1e-7);
}

TEST_F(OpenGLWidget, RightPressRestoresTheDefaultsAndRaisesAllSixEvents) {
    COpenGLWidget widget;
    widget.SetDefaultTranslationZ(-2);
    widget.SetDefaultRotationY(30);
    ASSERT_TRUE(CreateIn(widget, 60, 40));
    widget.SetTranslationX(0.5f);
    widget.SetRotationZ(45);
    SWatched watched(widget);
    for (int press = 1; press <= 2; ++press) {
        driver.Click(widget.GetHandle(), {10, 10}, Driver::EButton::Right);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(watched.counters[i].count, press) << i;
        EXPECT_EQ(watched.begins.count, press);
        EXPECT_EQ(watched.ends.count, press);
    }
    EXPECT_EQ(widget.GetTranslationX(), 0.0f);
    EXPECT_EQ(widget.GetTranslationZ(), -2.0f);
    EXPECT_NEAR(widget.GetRotationY(), 30.0f, 1e-5);
    EXPECT_EQ(widget.GetRotationZ(), 0.0f);
}

// Control-drags move the scene in the plane of its depth: one pixel is 2 d tan(22.5°) / H there.
TEST_F(OpenGLWidget, ControlDragPansInThePlaneOfTheScene) {
    COpenGLWidget widget;
    widget.SetDefaultTranslationZ(-2);
    widget.ResetView();
    ASSERT_TRUE(CreateIn(widget, 100, 80));
    SWatched watched(widget);
    const double perPixel = 2 * 2 * kTanHalfFov / 80;
    driver.SetModifiers(Driver::kControl);
    driver.Drag(widget.GetHandle(), {50, 40}, {60, 40}, 1);
    EXPECT_NEAR(widget.GetTranslationX(), 10 * perPixel, 1e-5);
    EXPECT_NEAR(widget.GetTranslationY(), 0.0, 1e-6);
    driver.Drag(widget.GetHandle(), {20, 10}, {20, 30}, 1);
    driver.SetModifiers(0);
    EXPECT_NEAR(widget.GetTranslationX(), 10 * perPixel, 1e-5);
    // Down on the screen is down in the scene.
    EXPECT_NEAR(widget.GetTranslationY(), -20 * perPixel, 1e-5);
    EXPECT_EQ(watched.counters[3].count + watched.counters[4].count + watched.counters[5].count, 0);
    EXPECT_EQ(watched.begins.count, 2);
    EXPECT_EQ(watched.ends.count, 2);
}

// A left drag turns the scene by the trackball's turn, about the trackball's axis.
TEST_F(OpenGLWidget, LeftDragTurnsTheSceneWithTheTrackball) {
    COpenGLWidget widget;
    widget.SetDefaultTranslationZ(-2);
    widget.ResetView();
    ASSERT_TRUE(CreateIn(widget, 101, 81));
    SWatched watched(widget);
    driver.Drag(widget.GetHandle(), {40, 50}, {70, 30}, 1);

    // The centre is where the scene's origin projects: the middle of the view.
    const double cx = 50.5, cy = 40.5;
    auto sphere = [&](double px, double py) {
        const double x = (px - cx) * 2 / 100, y = (py - cy) * -2 / 80;
        const double z2 = 1 - x * x - y * y;
        return Eigen::Vector3d(x, y, z2 > 0 ? std::sqrt(z2) : 0).normalized();
    };
    const Eigen::Quaterniond turn =
        Eigen::Quaterniond::FromTwoVectors(sphere(40, 50), sphere(70, 30));
    // The scene turns with the trackball; the camera's matrix, written row by row, is the
    // transpose of what OpenGL applies.
    const Eigen::Matrix3d expected = turn.toRotationMatrix().transpose();
    const Eigen::Matrix3d actual =
        (Eigen::AngleAxisd(widget.GetRotationZ() * std::numbers::pi / 180,
                           Eigen::Vector3d::UnitZ()) *
         Eigen::AngleAxisd(widget.GetRotationY() * std::numbers::pi / 180,
                           Eigen::Vector3d::UnitY()) *
         Eigen::AngleAxisd(widget.GetRotationX() * std::numbers::pi / 180,
                           Eigen::Vector3d::UnitX()))
            .toRotationMatrix();
    EXPECT_TRUE(actual.isApprox(expected, 1e-4)) << actual << "\n\n" << expected;
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(watched.counters[i].count, 1) << i;
    EXPECT_EQ(watched.counters[0].count + watched.counters[1].count + watched.counters[2].count, 0);
}

// In a view one pixel wide a drag only remembers where the mouse is; once the view is wider the
// gesture goes on from there.
TEST_F(OpenGLWidget, DragInAOnePixelViewOnlyRemembersThePoint) {
    COpenGLWidget widget;
    widget.SetDefaultTranslationZ(-2);
    widget.ResetView();
    ASSERT_TRUE(CreateIn(widget, 1, 40));
    SWatched watched(widget);
    const Win::HWND hwnd = widget.GetHandle();
    driver.SetModifiers(Driver::kControl);
    driver.MoveTo(hwnd, {0, 0});
    driver.Press();
    driver.MoveTo(hwnd, {0, 20});
    for (const SCounter& counter : watched.counters)
        EXPECT_EQ(counter.count, 0);
    widget.SetSize({40, 40});
    driver.MoveTo(hwnd, {0, 30});
    driver.Release();
    driver.SetModifiers(0);
    EXPECT_NEAR(widget.GetTranslationY(), -10 * (2 * 2 * kTanHalfFov / 40), 1e-5);
}

TEST_F(OpenGLWidget, ViewWithoutHeightKeepsAFiniteProjection) {
    COpenGLWidget widget;
    ASSERT_TRUE(CreateIn(widget, 40, 0));
    ASSERT_TRUE(widget.MakeCurrent());
    float projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    widget.ReleaseCurrent();
    for (float value : projection)
        EXPECT_TRUE(std::isfinite(value));
    // As if the view were one pixel high.
    EXPECT_NEAR(projection[0], 1 / kTanHalfFov / 40, 1e-6);
}

} // namespace
