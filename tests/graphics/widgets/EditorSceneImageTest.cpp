/*
 * Compares a window showing the editor scene's widget tree with a cairo surface of the same pixel
 * size, at scales 1.0 and 1.5. A filter drops the pixels on which the two renderers may differ,
 * and the largest channel difference among the rest decides the result. A second test builds,
 * paints and closes the scene twice and expects equal GDI object counts after each run.
 */
#include "gui/GuiTestSupport.h"
#include "support/CairoImage.h"
#include "support/EditorScene.h"
#include "support/GdiObjectCounts.h"

#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Gdi.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// The editor scene painted by a light-widget adapter buffering in a 24-bit bitmap, captured from
// its window, against bare cairo drawing the same shapes in the same run.
namespace {

namespace W = Tovik::Platform::Win;
using EditorScene::C2DRectangle;

// Within `band` device pixels of an edge of the rectangle (device coordinates).
bool NearEdge(double px, double py, const C2DRectangle& r, double scale, double band) {
    // The rectangle is in scene units, the point and the band in device pixels, so only the
    // rectangle is scaled.
    const double left = r.x * scale;
    const double top = r.y * scale;
    const double right = (r.x + r.width) * scale;
    const double bottom = (r.y + r.height) * scale;
    // An edge counts only along its own length, lengthened by the band at both ends. This takes in
    // the corners without excluding pixels on the edge's continuation across the scene.
    const bool alongY = py > top - band && py < bottom + band;
    const bool alongX = px > left - band && px < right + band;
    return (alongY && (std::abs(px - left) < band || std::abs(px - right) < band)) ||
           (alongX && (std::abs(py - top) < band || std::abs(py - bottom) < band));
}

// Half-open like a pixel area: the left and top edges belong to the rectangle, the right and
// bottom ones do not.
bool Inside(double px, double py, const C2DRectangle& r, double scale) {
    return px >= r.x * scale && px < (r.x + r.width) * scale && py >= r.y * scale &&
           py < (r.y + r.height) * scale;
}

// Left out of the comparison: texts (their glyphs are the text drawer's own placement) and, at
// fractional scales, a band along every shape's edges.
bool Compared(int x, int y, double scale, const std::vector<EditorScene::SItem>& items) {
    // Pixels are judged by their centre, so pixel 0 is tested at 0.5.
    const double px = x + 0.5;
    const double py = y + 0.5;
    for (const EditorScene::SItem& item : items) {
        if (item.kind == EditorScene::kText && Inside(px, py, item.rect, scale))
            return false;
        // At scale 1.5 an edge at x = 11 falls on 16.5, in the middle of a pixel. Centres closer
        // than 2 to it are 15.5, 16.5 and 17.5, so columns 15 to 17 are skipped. At 1.0 the edges
        // are compared as well.
        if (scale != 1.0 && NearEdge(px, py, item.rect, scale, 2))
            return false;
    }
    return true;
}

// The parameter is the display scale.
class EditorSceneImage : public GuiTest::CFixture, public ::testing::WithParamInterface<double> {};

TEST_P(EditorSceneImage, MatchesBareCairo) {
    const double scale = GetParam();
    if (scale != 1.0) {
        if (!HasDpiTable())
            GTEST_SKIP() << "runs with the per-monitor DPI table";
        // The scale reaches the window as the monitor's DPI: 1.5 gives 96 * 1.5 = 144.
        driver.SetMonitors({{{0, 0, 1920, 1080}, static_cast<W::UINT>(96 * scale), true}});
        // Has to come before the windows are created, because a window takes the DPI awareness its
        // thread has at that moment.
        W::SetThreadDpiAwarenessContext(W::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    const int width = static_cast<int>(EditorScene::kWidth * scale);
    const int height = static_cast<int>(EditorScene::kHeight * scale);
    const W::HWND top = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, width, height);
    Tovik::GUI::CLightWidgetAdapter adapter(EditorScene::BuildTree(), true);
    adapter.SetDoubleBuffered(2);
    adapter.SetPosition({0, 0});
    adapter.SetVisible(true);
    ASSERT_TRUE(adapter.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
    W::RECT client{};
    W::GetClientRect(adapter.GetHandle(), &client);
    // The client area must match the cairo surface pixel for pixel, or the comparison would look
    // at shifted or missing content.
    ASSERT_EQ(client.right, width);
    ASSERT_EQ(client.bottom, height);
    // Captured while the window still exists; the image is read long after DestroyWindow.
    const W::CImage captured = driver.CaptureWindow(adapter.GetHandle());
    W::DestroyWindow(top);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    // With the scale in the cairo matrix, DrawWithCairo can keep drawing in scene units.
    cairo_scale(cairo, scale, scale);
    const EditorScene::SCairoImages images;
    EditorScene::DrawWithCairo(cairo, images, false);
    // The surface holds its own reference and outlives the context, but its pixels must be turned
    // into an image before it is destroyed too.
    cairo_destroy(cairo);
    const W::CImage expected = ImageOfCairoSurface(surface);
    cairo_surface_destroy(surface);

    // The loop reads both images at the same coordinates, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(captured.Width(), expected.Width());
    ASSERT_EQ(captured.Height(), expected.Height());
    const std::vector<EditorScene::SItem> items = EditorScene::Items();
    int largest = 0;
    int worstX = 0;
    int worstY = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!Compared(x, y, scale, items))
                continue;
            const int difference =
                LargestChannelDifference(captured.GetPixel(x, y), expected.GetPixel(x, y));
            // Strictly greater, so the reported position is the first pixel, row by row, that
            // reaches the largest difference.
            if (difference > largest) {
                largest = difference;
                worstX = x;
                worstY = y;
            }
        }
    // Differences of up to 2 per channel are tolerated. Beyond that both images are saved, under a
    // name with the process id and ten times the scale (10 or 15), so that parallel runs and the
    // two scales do not overwrite each other.
    if (largest > 2) {
        const std::string folder = std::filesystem::temp_directory_path().string();
        const std::string name = "editor-scene-" + std::to_string(getpid()) + "-" +
                                 std::to_string(static_cast<int>(scale * 10));
        captured.SavePng(folder + "/" + name + "-captured.png");
        expected.SavePng(folder + "/" + name + "-cairo.png");
        ADD_FAILURE() << "largest difference " << largest << " at (" << worstX << ", " << worstY
                      << "); images in " << folder << "/" << name << "-*.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorSceneImage, ::testing::Values(1.0, 1.5));

// The editor-sized scene built, painted through its buffer and closed gives back every region,
// bitmap, brush, font and device context it made.
using EditorSceneObjects = GuiTest::CFixture;

TEST_F(EditorSceneObjects, PaintingAndClosingTheSceneLeavesNoGdiObjectBehind) {
    // A failing ASSERT_TRUE in here returns from the lambda only, not from the test.
    const auto scene = [&] {
        const W::HWND top = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0,
                                                      EditorScene::kWidth, EditorScene::kHeight);
        Tovik::GUI::CLightWidgetAdapter adapter(EditorScene::BuildTree(), true);
        adapter.SetDoubleBuffered(2);
        adapter.SetVisible(true);
        ASSERT_TRUE(adapter.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
        EXPECT_EQ(driver.CaptureWindow(adapter.GetHandle()).Width(), EditorScene::kWidth);
        W::InvalidateRect(adapter.GetHandle(), nullptr, W::TRUE); // painted again from the buffer
        driver.Pump();
        // The window goes first, then the adapter at the end of the lambda, so the counts are
        // taken when both are gone.
        W::DestroyWindow(top);
    };
    scene(); // fills the process-wide caches
    // Taken after one full run, so whatever the second run creates and keeps shows up as a
    // difference.
    const SGdiObjectCounts before = SGdiObjectCounts::Take(driver);
    scene();
    EXPECT_EQ(SGdiObjectCounts::Take(driver), before);
}

} // namespace
