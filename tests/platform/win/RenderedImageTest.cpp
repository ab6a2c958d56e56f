// The clip and paint pipeline against bare cairo: windows that clip their children and siblings
// paint through their DCs, and the captured window must match the same shapes drawn by cairo in
// painter's order into an image of the same size.
#include "BitmapTestSupport.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Gdi.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace Tovik::Platform::Win;
using WinTest::Handler;
using WinTest::MakeWindow;

using RenderedImages = CWindowSystemTest;

namespace {

constexpr int kSide = 16; // of the blitted bitmap

// What one window draws in its client coordinates: filled rectangles, then the bitmap at points.
struct SPainting {
    RECT place; // in the parent's client area
    std::vector<std::pair<RECT, COLORREF>> fills;
    std::vector<POINT> blits;
};

// An asymmetric 16 x 16 pattern: four quadrants and a diagonal, opaque.
std::vector<std::uint32_t> Pattern() {
    std::vector<std::uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The index is the row half times two plus the column half: x = 9, y = 3 gives 0 * 2 +
            // 1 = 1, the green 0xFF20C020. The diagonal overrides it, so a copy that is flipped or
            // shifted differs from the right one.
            const std::uint32_t quadrant[] = {0xFFC02020, 0xFF20C020, 0xFF2020C0, 0xFFE0E020};
            pixels[static_cast<std::size_t>(y * kSide + x)] =
                x == y ? 0xFF000000 : quadrant[(y / 8) * 2 + x / 8];
        }
    }
    return pixels;
}

// Draws the fills in order and then the bitmaps over them, with no clipping of its own: whatever
// reaches past the client area, or under a clipped child or sibling, has to be cut by the DC that
// BeginPaint hands out.
void PaintThroughDc(HWND hwnd, const SPainting& painting, HDC bitmapDc) {
    PAINTSTRUCT paint;
    const HDC hdc = BeginPaint(hwnd, &paint);
    for (const auto& [rect, colour] : painting.fills) {
        const HBRUSH brush = CreateSolidBrush(colour);
        FillRect(hdc, &rect, brush);
        DeleteObject(brush);
    }
    for (const POINT& at : painting.blits)
        BitBlt(hdc, at.x, at.y, kSide, kSide, bitmapDc, 0, 0, SRCCOPY);
    EndPaint(hwnd, &paint);
}

// The counterpart of PaintThroughDc. It cuts only at the window's own rectangle; overlap between
// windows is settled by the order in which the caller paints them.
void PaintWithCairo(cairo_t* cairo, const SPainting& painting, cairo_surface_t* bitmap) {
    cairo_save(cairo);
    cairo_rectangle(cairo, painting.place.left, painting.place.top,
                    painting.place.right - painting.place.left,
                    painting.place.bottom - painting.place.top);
    // The clip is set before the translation because place is in the parent's coordinates, while
    // everything drawn afterwards is in the window's own. cairo_clip also consumes the path, so
    // the first fill starts from an empty one.
    cairo_clip(cairo);
    cairo_translate(cairo, painting.place.left, painting.place.top);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    for (const auto& [rect, colour] : painting.fills) {
        // A COLORREF holds red in its lowest byte: 0x0080FF gives red 255, green 128 and blue 0.
        cairo_set_source_rgb(cairo, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                             ((colour >> 16) & 0xFF) / 255.0);
        cairo_rectangle(cairo, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_fill(cairo);
    }
    for (const POINT& at : painting.blits) {
        cairo_set_source_surface(cairo, bitmap, at.x, at.y);
        // The rectangle keeps the fill to the bitmap's own 16 x 16 pixels. With the SOURCE
        // operator, a larger one would replace the pixels around the bitmap with the transparency
        // outside the source surface.
        cairo_rectangle(cairo, at.x, at.y, kSide, kSide);
        cairo_fill(cairo);
    }
    // Drops this window's clip and translation, so that the next painting again starts in the
    // parent's coordinates.
    cairo_restore(cairo);
}

CImage ImageOf(cairo_surface_t* surface) {
    // Cairo asks for a flush before an image surface's memory is read directly. The stride counts
    // bytes, which is why each row is found from the byte pointer and only then read as 32-bit
    // pixels.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    CImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
    }
    return image;
}

} // namespace

TEST_F(RenderedImages, ClippedChildrenAndSiblingsMatchBareCairo) {
    std::vector<std::uint32_t> pattern = Pattern();
    const WinTest::CSectionDc section(kSide, -kSide); // top-down, 32 bits
    ASSERT_NE(section.bits, nullptr);
    // The rows are top-down and 16 * 4 = 64 bytes long without padding, so a single copy puts each
    // pattern row in its place.
    std::copy(pattern.begin(), pattern.end(), reinterpret_cast<std::uint32_t*>(section.bits));
    const HDC bitmapDc = section.dc;

    // The parent paints under both children (which it clips); the lower child's paint reaches
    // under the upper one (which it clips as a sibling) and past its own edges.
    const SPainting parent{{0, 0, 200, 150},
                           {{{0, 0, 200, 150}, 0x808000},
                            {{10, 10, 190, 40}, 0x0080FF},
                            {{30, 60, 170, 140}, 0x800080}},
                           {{5, 100}, {100, 50}, {190, 140}}};
    // In this window's coordinates the upper sibling covers (60, 40) to (100, 80). The blit at
    // (65, 45) ends at (81, 61) and so must be hidden completely, while those at (90, 70) and (-8,
    // -8) are cut by the window's own edges.
    const SPainting lower{
        {20, 20, 120, 100},
        {{{0, 0, 100, 80}, 0x80FF80}, {{10, 10, 60, 40}, 0x800000}, {{70, 50, 200, 200}, 0x404040}},
        {{90, 70}, {65, 45}, {-8, -8}}};
    const SPainting upper{{80, 60, 180, 140},
                          {{{0, 0, 100, 80}, 0x40E0E0}, {{-10, 30, 40, 50}, 0x2020C0}},
                          {{5, 5}, {30, -5}}};
    // The handler keeps only the address of its painting, so the painting must outlive the window.
    // Answering 0 for WM_PAINT keeps the message from the default procedure; the other messages
    // pass on to it.
    auto painter = [&](const SPainting& painting) {
        return Handler([of = &painting, bitmapDc](HWND hwnd, UINT message, WPARAM,
                                                  LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT)
                return std::nullopt;
            PaintThroughDc(hwnd, *of, bitmapDc);
            return 0;
        });
    };
    // These are named objects because MakeWindow passes on just a pointer: each handler has to
    // live until its window is destroyed.
    const Handler parentPainter = painter(parent);
    const Handler lowerPainter = painter(lower);
    const Handler upperPainter = painter(upper);
    const HWND parentWindow =
        MakeWindow(&parentPainter, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, parent.place);
    const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    MakeWindow(&lowerPainter, childStyle, parentWindow, lower.place);
    MakeWindow(&upperPainter, childStyle, parentWindow, upper.place); // above the lower one
    const CImage captured = driver.CaptureWindow(parentWindow);

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 150);
    // Cairo draws straight from the vector's memory here and makes no copy, so pattern must stay
    // alive and unresized until source is destroyed.
    cairo_surface_t* source =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pattern.data()),
                                            CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
    cairo_t* cairo = cairo_create(target);
    // The order parent, lower, upper stands in for window clipping: what a later window covers
    // simply overwrites the earlier paint.
    for (const SPainting* painting : {&parent, &lower, &upper})
        PaintWithCairo(cairo, *painting, source);
    cairo_destroy(cairo);
    const CImage expected = ImageOf(target);
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);

    const SImageDifference difference = Compare(captured, expected, 1);
    EXPECT_LE(difference.largest, 1);
    if (difference.pixelsOverTolerance != 0) {
        const std::string base =
            ::testing::TempDir() + "tovik-rendered-" + std::to_string(getpid()) + "-";
        captured.SavePng(base + "captured.png");
        expected.SavePng(base + "expected.png");
        // ADD_FAILURE does not leave the test, so the windows are still destroyed below.
        ADD_FAILURE() << difference.pixelsOverTolerance << " pixels differ; see " << base
                      << "captured.png and " << base << "expected.png";
    }
    DestroyWindow(parentWindow);
}
