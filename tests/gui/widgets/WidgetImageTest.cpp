/*
 * Captures two nested child widgets from a test window and compares the picture pixel by pixel
 * with one made by plain cairo calls. The widgets get their pictures from two free functions set
 * as their content's draw callback, and DrawWithCairo repeats the same colours, stops and
 * rectangles. A change to one side therefore has to be made on the other too, while the shared
 * constants keep the size and the child's place equal in both.
 */
#include "gui/widgets/Widget.h"

#include "ChildWidgetSupport.h"
#include "gui/widgets/WidgetAdapter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// A transparent child widget painted through its 24-bit buffer over a parent that draws a
// gradient, against bare cairo drawing the same scene.
namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DRectangle;

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr int kChildX = 30;
constexpr int kChildY = 20;

// The colour changes from column to column, so a backdrop taken from the wrong horizontal offset
// shows up as a difference. Halfway, at x = 100, it is about red 0.5, green 0.3, blue 0.5.
void DrawGradient(Tovik::Graphics::IDrawSurface& surface) {
    std::unique_ptr<Tovik::Graphics::IGradientDrawPattern> gradient(
        surface.GetPatterns().NewLinearGradient(0, 0, kWidth, 0));
    gradient->AddColorStopRGB(0, 1, 0.2, 0);
    gradient->AddColorStopRGB(1, 0, 0.4, 1);
    gradient->SelectAsSource();
    surface.FillRectangle(C2DRectangle(0, 0, kWidth, kHeight));
}

void DrawHalfGreen(Tovik::Graphics::IDrawSurface& surface) {
    surface.GetSource().SetRGBA(0, 1, 0, 0.5);
    // These are the child's own coordinates: with the child at (30, 20) the green covers x 50 to
    // 110 and y 30 to 70 of the parent. The rest of the child stays undrawn, and there the plain
    // gradient has to show.
    surface.FillRectangle(C2DRectangle(20, 10, 60, 40));
}

Win::CImage DrawWithCairo() {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(target);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, kWidth, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0.2, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0.4, 1);
    cairo_set_source(cairo, gradient);
    cairo_rectangle(cairo, 0, 0, kWidth, kHeight);
    cairo_fill(cairo);
    cairo_pattern_destroy(gradient);
    // Moves the origin to the child's corner, so that the rectangle below can use the same numbers
    // as DrawHalfGreen.
    cairo_translate(cairo, kChildX, kChildY);
    cairo_set_source_rgba(cairo, 0, 1, 0, 0.5);
    cairo_rectangle(cairo, 20, 10, 60, 40);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(target);
    Win::CImage image(kWidth, kHeight);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // Cairo chooses the stride, which may be larger than the pixels of a row, so rows are copied
    // one by one, 200 * 4 = 800 bytes each.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(image.Row(y), data + y * stride, kWidth * 4);
    cairo_surface_destroy(target);
    return image;
}

class CWidgetImageTest : public CFixture {};

TEST_F(CWidgetImageTest, ATransparentBufferedChildShowsItsParentBehindIt) {
    Win::HWND top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 320, 240);
    {
        // The inner block ends the widgets before the top window is destroyed, and the parent,
        // declared first, outlives the child.
        CChildWidget parent;
        parent.content.draw = &DrawGradient;
        parent.SetSize({kWidth, kHeight});
        ASSERT_TRUE(parent.CreateSystemObject(*GetWidgetOrAdapter(top)));
        CChildWidget child;
        child.content.transparent = true;
        child.content.draw = &DrawHalfGreen;
        child.SetDoubleBuffered(2);
        child.SetPosition({kChildX, kChildY});
        child.SetSize({100, 60});
        ASSERT_TRUE(child.CreateSystemObject(parent));
        // This first capture gets everything painted once, so that the invalidation below meets a
        // buffer that is already filled.
        driver.CaptureWindow(top);

        // The rectangle covers only part of the green, x 20 to 60 and y 10 to 35 in the child. If
        // the green were blended there over its old self, its share would rise from 0.5 to 0.75
        // and the comparison would fail.
        child.Invalidate(C2DRectangle(10, 5, 50, 30));
        const Win::CImage captured = driver.CaptureWindow(parent.GetHandle());
        const Win::CImage expected = DrawWithCairo();
        const Win::SImageDifference difference = Win::Compare(captured, expected, 1);
        EXPECT_EQ(difference.pixelsOverTolerance, 0)
            << "largest channel difference " << difference.largest;
        if (difference.pixelsOverTolerance != 0) {
            const std::string base = ::testing::TempDir() + "tovik-child-widget";
            captured.SavePng(base + "-drawn.png");
            expected.SavePng(base + "-expected.png");
            ADD_FAILURE() << "images: " << base << "-drawn.png, " << base << "-expected.png";
        }
    }
    Win::DestroyWindow(top);
}

} // namespace
