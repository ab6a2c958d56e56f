/*
 * Checks that what GL draws on a paint DC arrives in the window's pixels. SSceneWindows makes a
 * child window whose WM_PAINT runs SScene::Paint, and the tests read the result by capturing that
 * window. One test compares the capture with the same scene drawn by cairo, the other repaints
 * half of the window in a new colour. The scene is shared by reference, so a changed background
 * shows with the next paint.
 */
#include "GlTestSupport.h"

#include "gl/GlHeaders.h"
#include "support/CairoImage.h"
#include "win/GdiCairo.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

using namespace GlTest;
using Gl::HGLRC;
using Win::HDC;
using Win::HWND;

using GlPresenting = CGlTest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr double kBackground[] = {0.2, 0.4, 0.6};
constexpr double kQuad[] = {0.8, 0.2, 0.1};
constexpr int kQuadLeft = 16, kQuadTop = 12, kQuadRight = 48, kQuadBottom = 36;

// What the window's WM_PAINT does, as an OpenGL widget paints: current on the paint DC, render,
// swap, none current.
struct SScene {
    HGLRC context = nullptr;
    double background[3] = {kBackground[0], kBackground[1], kBackground[2]};

    void Paint(HDC hdc) const {
        if (!Gl::wglMakeCurrent(hdc, context))
            return;
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With the bottom at kHeight and the top at 0, y runs downwards and one unit is one pixel,
        // so the quad's coordinates mean the same here and in cairo.
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glShadeModel(GL_FLAT);
        glClearColor(static_cast<float>(background[0]), static_cast<float>(background[1]),
                     static_cast<float>(background[2]), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3d(kQuad[0], kQuad[1], kQuad[2]);
        glBegin(GL_QUADS);
        glVertex2i(kQuadLeft, kQuadTop);
        glVertex2i(kQuadRight, kQuadTop);
        glVertex2i(kQuadRight, kQuadBottom);
        glVertex2i(kQuadLeft, kQuadBottom);
        glEnd();
        Gl::SwapBuffers(hdc);
        Gl::wglMakeCurrent(nullptr, nullptr);
    }
};

// The same scene drawn with bare cairo.
Win::CImage CairoScene() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, kBackground[0], kBackground[1], kBackground[2]);
    cairo_paint(cairo);
    cairo_set_source_rgb(cairo, kQuad[0], kQuad[1], kQuad[2]);
    // Cairo takes a width and a height where GL takes corners: 48 - 16 = 32 by 36 - 12 = 24.
    cairo_rectangle(cairo, kQuadLeft, kQuadTop, kQuadRight - kQuadLeft, kQuadBottom - kQuadTop);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    // The pixels are taken while the surface still exists.
    Win::CImage image = ImageOfCairoSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

// A top-level window holding the scene's child window at an offset, with its context made.
struct SSceneWindows {
    // The child is given the address of paint, and paint refers to the scene, so both must outlive
    // the window. The members are declared in the order they need each other: handler, parent,
    // child.
    explicit SSceneWindows(SScene& scene)
        : paint([&scene](HWND, HDC hdc) { scene.Paint(hdc); })
        , top(MakeWindow(kWidth + 20, kHeight + 10))
        , child(MakeWindow(kWidth, kHeight, top, &paint)) {
        // The child still fits its parent: 12 + 64 of 84 across, 6 + 48 of 58 down.
        Win::MoveWindow(child, 12, 6, kWidth, kHeight, Win::TRUE);
        CWindowDc hdc(child);
        // On failure the context stays null, which the tests assert on first.
        if (SetClassicFormat(hdc) == 1)
            scene.context = Gl::wglCreateContext(hdc);
    }
    PaintHandler paint;
    HWND top;
    HWND child;
};

} // namespace

TEST_F(GlPresenting, RenderedSceneMatchesCairo) {
    SScene scene;
    SSceneWindows windows(scene);
    ASSERT_TRUE(scene.context);
    const Win::CImage captured = driver.CaptureWindow(windows.child);
    const Win::CImage expected = CairoScene();
    // A channel may differ by 1, since the renderers may round differently: 0.1 * 255 is 25.5,
    // which can become 25 or 26.
    const Win::SImageDifference difference = Win::Compare(captured, expected, 1);
    if (difference.pixelsOverTolerance != 0) {
        const std::string folder = ::testing::TempDir();
        captured.SavePng(folder + "gl-scene-captured.png");
        expected.SavePng(folder + "gl-scene-cairo.png");
        ADD_FAILURE() << difference.pixelsOverTolerance << " pixels differ by up to "
                      << difference.largest << "; images in " << folder << "gl-scene-*.png";
    }
    EXPECT_TRUE(Gl::wglDeleteContext(scene.context));
    Win::DestroyWindow(windows.top);
}

// A paint DC presents only into the update region: the rest keeps the previous frame.
TEST_F(GlPresenting, SwapBuffersPresentsThroughThePaintClip) {
    SScene scene;
    SSceneWindows windows(scene);
    ASSERT_TRUE(scene.context);
    const std::uint32_t before = driver.CaptureWindow(windows.child).GetPixel(0, 0);
    scene.background[0] = 1;
    const Win::RECT left{0, 0, kWidth / 2, kHeight};
    // Covers columns 0 to 31, so the pixel checked in column 63 lies outside the update region.
    Win::InvalidateRect(windows.child, &left, Win::FALSE);
    const Win::CImage after = driver.CaptureWindow(windows.child);
    // Compares alpha and red only. Red was 0.2, or 0x33, in the first frame, so the old picture
    // cannot pass.
    EXPECT_EQ(after.GetPixel(0, 0) & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(after.GetPixel(kWidth - 1, 0), before);
    EXPECT_TRUE(Gl::wglDeleteContext(scene.context));
    // Destroys the child along with its parent.
    Win::DestroyWindow(windows.top);
}
