/*
 * Paints a small tree of light widgets into a real window and compares the capture, pixel by
 * pixel, with the same rectangles drawn by cairo alone. One table of boxes feeds both sides, so
 * geometry, colours, opacities and operators cannot drift apart. The window is captured twice to
 * check the first paint and one made from the kept cache. The comparison runs at a whole and at a
 * fractional device scale, with looser rules for the second.
 */
#include "../GuiTestSupport.h"
#include "LightWidgetTestSupport.h"

#include "graphics/drawing/DeviceContext.h"
#include "support/CairoImage.h"
#include "win/Gdi.h"
#include "win/Messages.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

// A tree of opaque, half-transparent, buffered and multiplied light widgets painted into a window
// through the root's recursive graphics, against bare cairo drawing the same rectangles with the
// same operators and alphas.
namespace {

using namespace LightWidgetTest;
namespace W = Tovik::Platform::Win;

struct SBox {
    C2DRectangle rect; // in the host's logical coordinates
    SColor color;
    double opacity = 1; // the widget's
    // Passed to SetBlendMode and also cast to cairo_operator_t, so it follows cairo's numbering: 2
    // is OVER and 14 is MULTIPLY.
    int blendMode = 2;
};

// Logical positions and sizes are even, so every edge lies on a device pixel at 1.0 and 1.5.
const SBox kRoot{{0, 0, 120, 80}, {0.9, 0.9, 0.9, 1}};
const SBox kOpaque{{10, 10, 40, 30}, {0.8, 0.1, 0.1, 1}};
// Overlaps kOpaque from (30, 20) to (50, 40), so the blend is tested over two different
// backgrounds. Here the widget's opacity makes it translucent, whereas kHalfTransparent has the
// alpha in its colour.
const SBox kFaded{{30, 20, 40, 30}, {0.1, 0.2, 0.9, 1}, 0.5};
const SBox kBuffered{{60, 40, 50, 30}, {0.2, 0.7, 0.3, 1}};
const SBox kBufferedChild{{70, 50, 20, 10}, {0.9, 0.8, 0.1, 1}};
// Lies across the root, kFaded, kBuffered and its child, so the result depends on all of them
// having been painted before it.
const SBox kMultiplied{{20, 44, 60, 30}, {0.5, 0.8, 0.3, 1}, 1, 14};
const SBox kHalfTransparent{{80, 6, 30, 20}, {0.6, 0.2, 0.6, 0.5}};
// In drawing order.
const SBox* const kScene[] = {&kRoot,          &kOpaque,     &kFaded,          &kBuffered,
                              &kBufferedChild, &kMultiplied, &kHalfTransparent};

// Boxes are given in host coordinates but a widget is placed relative to its parent:
// kBufferedChild at (70, 50) inside kBuffered at (60, 40) gets position (10, 10). The caller
// receives a new widget and passes it on to InsertChild.
CTestLightWidget* MakeWidget(const SBox& box, const C2DPoint& parentOrigin) {
    auto* widget = new CTestLightWidget(box.rect.GetSize(), box.color);
    widget->SetPosition({box.rect.x - parentOrigin.x, box.rect.y - parentOrigin.y});
    widget->SetOpacity(static_cast<float>(box.opacity));
    widget->SetBlendMode(box.blendMode);
    return widget;
}

// Draws the expected picture, 120 x 80 pixels at scale 1.0 and 180 x 120 at 1.5. Scaling the
// context once lets the boxes keep their logical coordinates.
W::CImage DrawWithCairo(double scale) {
    const int width = static_cast<int>(kRoot.rect.width * scale);
    const int height = static_cast<int>(kRoot.rect.height * scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, scale, scale);
    for (const SBox* box : kScene) {
        cairo_set_operator(cairo, static_cast<cairo_operator_t>(box->blendMode));
        // For a single flat rectangle, multiplying the opacity into the alpha gives the same
        // result as fading the finished widget.
        cairo_set_source_rgba(cairo, box->color.r, box->color.g, box->color.b,
                              box->color.a * box->opacity);
        cairo_rectangle(cairo, box->rect.x, box->rect.y, box->rect.width, box->rect.height);
        cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    // The image has to be taken before the surface and its pixels are released.
    W::CImage image = ImageOfCairoSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

// Within `band` device pixels of a widget's edge.
bool NearAnEdge(int x, int y, double scale, double band) {
    const double px = x + 0.5;
    const double py = y + 0.5;
    for (const SBox* box : kScene) {
        const double left = box->rect.x * scale;
        const double top = box->rect.y * scale;
        const double right = (box->rect.x + box->rect.width) * scale;
        const double bottom = (box->rect.y + box->rect.height) * scale;
        const bool alongY = py > top - band && py < bottom + band;
        const bool alongX = px > left - band && px < right + band;
        if (alongY && (std::abs(px - left) < band || std::abs(px - right) < band))
            return true;
        if (alongX && (std::abs(py - top) < band || std::abs(py - bottom) < band))
            return true;
    }
    return false;
}

class RecursiveGraphicsImage : public GuiTest::CFixture,
                               public ::testing::WithParamInterface<double> {};

TEST_P(RecursiveGraphicsImage, ATreeMatchesBareCairo) {
    const double scale = GetParam();
    CTestLightWidget root(kRoot.rect.GetSize(), kRoot.color);
    root.InsertChild(MakeWidget(kOpaque, {}), true, nullptr);
    root.InsertChild(MakeWidget(kFaded, {}), true, nullptr);
    CTestLightWidget* buffered = MakeWidget(kBuffered, {});
    buffered->SetBuffered(true);
    buffered->InsertChild(MakeWidget(kBufferedChild, kBuffered.rect.GetPosition()), true, nullptr);
    root.InsertChild(buffered, true, nullptr);
    root.InsertChild(MakeWidget(kMultiplied, {}), true, nullptr);
    root.InsertChild(MakeWidget(kHalfTransparent, {}), true, nullptr);

    // Paints the tree on WM_PAINT and returns false for other messages. It captures the local root
    // and scale by reference, so the window is destroyed before they go out of scope.
    GuiTest::CurrentHandler() = [&](W::HWND hwnd, W::UINT message, W::WPARAM, W::LPARAM,
                                    W::LRESULT& result) {
        if (message != W::WM_PAINT)
            return false;
        W::PAINTSTRUCT paint;
        const W::HDC hdc = W::BeginPaint(hwnd, &paint);
        Graphics::IAdaptedDrawSurface* surface = Graphics::CreateAdaptedDrawSurface(hdc);
        surface->GetTransform().Scale(scale, scale);
        root.GetRecursiveGraphics().Draw(*surface);
        // The surface must let go of the device context before EndPaint, after which hdc is no
        // longer valid.
        surface->Detach();
        delete surface;
        W::EndPaint(hwnd, &paint);
        result = 0;
        return true;
    };
    const int width = static_cast<int>(kRoot.rect.width * scale);
    const int height = static_cast<int>(kRoot.rect.height * scale);
    const W::HWND window =
        GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, width, height);
    const W::CImage captured = driver.CaptureWindow(window);
    // The cache is kept while its size stays: a second paint composites the same picture.
    W::InvalidateRect(window, nullptr, 0);
    const W::CImage repainted = driver.CaptureWindow(window);
    W::DestroyWindow(window);
    // Two paints but one draw of the content: the second came from the cache.
    EXPECT_EQ(buffered->content.draws, 1);

    const W::CImage expected = DrawWithCairo(scale);
    ASSERT_EQ(captured.Width(), expected.Width());
    ASSERT_EQ(captured.Height(), expected.Height());
    const bool whole = scale == std::floor(scale);
    // At 1.5 one more step of difference is allowed, and pixels within 2 of an edge are left out
    // below. At a whole scale every pixel is compared.
    const int tolerance = whole ? 1 : 2;
    int largest = 0;
    long long over = 0;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            if (!whole && NearAnEdge(x, y, scale, 2))
                continue;
            // The worse of the two captures counts, so a fault in either paint fails the test.
            const int difference = std::max(
                LargestChannelDifference(captured.GetPixel(x, y), expected.GetPixel(x, y), true),
                LargestChannelDifference(repainted.GetPixel(x, y), expected.GetPixel(x, y), true));
            largest = std::max(largest, difference);
            if (difference > tolerance)
                ++over;
        }
    }
    EXPECT_EQ(over, 0) << "largest channel difference " << largest;
    if (over != 0) {
        // The scale goes into the name as 10 or 15, so the two runs do not overwrite each other's
        // images.
        const std::string base = ::testing::TempDir() + "tovik-light-widgets-" +
                                 std::to_string(static_cast<int>(scale * 10));
        captured.SavePng(base + "-drawn.png");
        expected.SavePng(base + "-expected.png");
        ADD_FAILURE() << "images: " << base << "-drawn.png, " << base << "-expected.png";
    }
}

INSTANTIATE_TEST_SUITE_P(DeviceScales, RecursiveGraphicsImage, ::testing::Values(1.0, 1.5));

} // namespace
