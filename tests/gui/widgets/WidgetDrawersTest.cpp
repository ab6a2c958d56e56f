/*
 * Draws widgets through their drawers into a 32-bit bitmap and checks the pixels, the number of
 * print messages and the answers to hit tests. The fixture's message handler acts as the window
 * contents: a test enters a window handle in one of its maps, and the handler then fills that
 * window with a colour or answers its hit test with a code. The drawer under test sends the
 * messages, STarget receives the picture, and Pixel reads it back. The handler has to be in place
 * before CreateWidgetWindow runs, because that helper wraps it for the time of the creation and
 * puts it back afterwards.
 */
#include "gui/widgets/WidgetDrawers.h"

#include "WidgetTestSupport.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>

namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DSize;

// A COLORREF holds red in its lowest byte, while the bitmap pixels are read as 0xAARRGGBB. So
// 0xFF0000 here is blue and comes back from an opaque drawing as 0xFF0000FF.
constexpr Win::COLORREF kRedColour = 0x0000FF;
constexpr Win::COLORREF kBlueColour = 0xFF0000;

// Windows paint their client area in the colour given to them; prints are counted.
class CWidgetDrawersTest : public CFixture {
protected:
    CWidgetDrawersTest() {
        CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                  Win::LPARAM lParam, Win::LRESULT& result) {
            // The print is only counted, not answered: the handler goes on to return false, so
            // that the default handling can follow with the WM_PRINTCLIENT that does the painting.
            if (message == Win::WM_PRINT)
                ++prints[hwnd];
            // The count test comes before the lookup because operator[] would insert a zero code
            // for a window the test never mentioned and answer for it.
            if (message == Win::WM_NCHITTEST && hitCode.count(hwnd) != 0) {
                result = hitCode[hwnd];
                return true;
            }
            if (message == Win::WM_PRINTCLIENT && colours.count(hwnd) != 0) {
                Win::RECT client{};
                Win::GetClientRect(hwnd, &client);
                Win::HBRUSH brush = Win::CreateSolidBrush(colours[hwnd]);
                Win::FillRect(reinterpret_cast<Win::HDC>(wParam), &client, brush);
                Win::DeleteObject(brush);
                (void)lParam;
                return true;
            }
            return false;
        };
        top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    }
    ~CWidgetDrawersTest() override {
        // The handler holds a pointer to this fixture, so it is removed while the maps still
        // exist; nothing that runs after this destructor can then reach them.
        CurrentHandler() = nullptr;
        Win::DestroyWindow(top);
    }

    std::map<Win::HWND, int> prints;
    std::map<Win::HWND, Win::COLORREF> colours;
    std::map<Win::HWND, Win::LRESULT> hitCode;
    Win::HWND top = nullptr;
};

// A 32-bit bitmap with a draw surface over it.
struct STarget {
    // The surface draws into the bitmap's memory, so the bitmap is declared first: it is built
    // before the surface and destroyed after it.
    explicit STarget(const C2DSize& size)
        : bitmap(size, 32)
        , surface(bitmap.CreateDrawSurface()) {}
    std::uint32_t Pixel(int x, int y) {
        // Drawing may still be pending in the surface, so it is flushed before the bitmap's memory
        // is read directly.
        surface->Flush();
        const auto* pixels = static_cast<const std::uint32_t*>(bitmap.GetData());
        // Rows follow each other without padding, since 32-bit pixels already fill whole four-byte
        // units. In a bitmap 40 wide, pixel (5, 5) is element 5 * 40 + 5 = 205. The coordinates
        // are not checked against the size.
        return pixels[y * bitmap.GetSize().width + x];
    }
    Tovik::Graphics::CDIBBitmap bitmap;
    std::unique_ptr<Tovik::Graphics::IDrawSurface> surface;
};

TEST_F(CWidgetDrawersTest, OpaqueWidgetsPrintStraightAndHalfTransparentOnesThroughOneBitmap) {
    CTestWidget widget;
    Win::HWND window =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    colours[window] = kBlueColour;
    STarget target({40, 30});
    CWidgetDrawer& drawer = widget.GetDrawer();

    widget.DrawTo(*target.surface);
    // An opaque widget takes one print straight into the target, so no bitmap is made for it.
    EXPECT_EQ(prints[window], 1);
    EXPECT_EQ(drawer.GetCachedBitmap(), nullptr);
    EXPECT_EQ(target.Pixel(5, 5), 0xFF0000FFu);

    widget.SetOpacity(0.5f);
    // Without clearing, the opaque blue of the first drawing would lie under the second one and
    // the alpha read below would be 255 whatever the opacity.
    target.bitmap.Clear();
    widget.DrawTo(*target.surface);
    EXPECT_EQ(prints[window], 2);
    const auto* cached = drawer.GetCachedBitmap();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetSize(), (C2DSize{40, 30}));
    // The shift leaves only the alpha byte: 0.5 * 255 = 127.5, which is rounded up to 128.
    EXPECT_EQ(target.Pixel(5, 5) >> 24, 128u); // alpha 128 / 255

    widget.SetOpacity(0.6f);
    widget.DrawTo(*target.surface);
    // The bitmap is reused but its picture is not: the window is printed again for each drawing,
    // which brings the count to 3.
    EXPECT_EQ(prints[window], 3);
    EXPECT_EQ(drawer.GetCachedBitmap(), cached); // kept for the same size

    widget.SetOpacity(1.0f);
    EXPECT_EQ(drawer.GetCachedBitmap(), nullptr); // dropped once opaque

    widget.SetVisible(false);
    widget.DrawTo(*target.surface);
    // A hidden widget is not printed at all, so the count stays where it was.
    EXPECT_EQ(prints[window], 3);
    Win::DestroyWindow(window);
}

TEST_F(CWidgetDrawersTest, HitTestsFollowTheWindowsAnswer) {
    CTestWidget widget;
    // Without a window there is nobody to ask, and the answer is a miss.
    EXPECT_FALSE(widget.GetRecursiveDrawer().HitTest({1, 1}));
    Win::HWND window =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    const std::pair<Win::LRESULT, bool> cases[] = {
        {Win::HTCLIENT, true},
        {Win::HTTRANSPARENT, false},
        {Win::HTNOWHERE, false},
        {Win::HTERROR, false},
    };
    for (const auto& [code, hit] : cases) {
        // The handler returns this code for WM_NCHITTEST, so each round changes only the window's
        // answer and not the point.
        hitCode[window] = code;
        EXPECT_EQ(widget.GetRecursiveDrawer().HitTest({1, 1}), hit) << code;
    }
    EXPECT_FALSE(widget.GetRecursiveDrawer().SetOpacity(0.5));
    Win::DestroyWindow(window);
}

// A parent with a half-transparent child, a foreign child and a hidden child (with a child of its
// own), drawn through the recursive drawer, against bare cairo drawing the visible rectangles.
TEST_F(CWidgetDrawersTest, RecursiveDrawingMatchesCairo) {
    CTestWidget parent;
    CTestWidget faded;
    CTestWidget hidden;
    Win::HWND host =
        CreateWidgetWindow(parent, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 120, 80, top);
    Win::HWND fadedWindow =
        CreateWidgetWindow(faded, Win::WS_CHILD | Win::WS_VISIBLE, 20, 10, 60, 40, host);
    Win::HWND foreign = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 90, 50, 20, 20, host);
    Win::HWND hiddenWindow = CreateWidgetWindow(hidden, Win::WS_CHILD, 0, 60, 30, 20, host);
    // This window has the visible style itself; only its hidden parent keeps it out of the
    // picture. It shows that the drawer skips the whole branch and not just the hidden window.
    Win::HWND underHidden =
        CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 10, 10, hiddenWindow);
    colours = {{host, kRedColour},
               {fadedWindow, kBlueColour},
               {foreign, 0x00FF00},
               {hiddenWindow, kBlueColour},
               {underHidden, kBlueColour}};
    faded.SetOpacity(0.5f);

    STarget target({120, 80});
    parent.GetRecursiveDrawer().Draw(*target.surface);
    target.surface->Flush();
    EXPECT_EQ(prints[hiddenWindow], 0);
    EXPECT_EQ(prints[underHidden], 0);

    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 80);
    cairo_t* cr = cairo_create(expected);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    // The opacity 0.5 becomes 128 in eight bits, so cairo gets the same fraction. Over opaque red
    // this gives red 255 - 128 = 127 and blue 128.
    cairo_set_source_rgba(cr, 0, 0, 1, 128.0 / 255.0);
    cairo_rectangle(cr, 20, 10, 60, 40);
    cairo_fill(cr);
    // The green rectangle begins at x = 90, beyond the blue one that ends at x = 80, so the order
    // of these two fills does not affect the result.
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 90, 50, 20, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(expected);

    Win::CImage drawn(120, 80);
    Win::CImage reference(120, 80);
    const auto* data = cairo_image_surface_get_data(expected);
    const int stride = cairo_image_surface_get_stride(expected);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            drawn.SetPixel(x, y, target.Pixel(x, y));
            // The stride counts bytes, so the row offset is added to the byte pointer before the
            // cast to 32-bit pixels.
            reference.SetPixel(x, y, reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
        }
    }
    cairo_surface_destroy(expected);
    // Each channel may differ by 1, which leaves room for different rounding in the two blends.
    const Win::SImageDifference difference = Win::Compare(drawn, reference, 1);
    EXPECT_LE(difference.largest, 1);
    EXPECT_EQ(difference.pixelsOverTolerance, 0);
    if (difference.pixelsOverTolerance != 0) {
        const std::string folder = ::testing::TempDir();
        drawn.SavePng(folder + "recursive-drawn.png");
        reference.SavePng(folder + "recursive-expected.png");
        ADD_FAILURE() << "images written to " << folder;
    }
    // Destroying the host takes its child windows with it, while the widget objects attached to
    // them are still alive.
    Win::DestroyWindow(host);
}

} // namespace
