/*
 * Shows a skin with an svg and a repeated image in a real window, captures it and compares it
 * pixel by pixel with a reference picture. The reference is drawn in the same layout by librsvg
 * for the svg and by cairo's repeating pattern for the tiles. The skin and the reference share the
 * svg markup and the tile, so a difference comes from how the skin draws them. The fixture sets up
 * the temporary folder, the top window and the skin widget; the test links them through a parent
 * widget before loading.
 */
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "../../support/CairoImage.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Driver.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;

// Room for two areas of 20 by 20 side by side: the svg from x = 0 and the tiles from x = 20.
constexpr int kImageWidth = 40;
constexpr int kImageHeight = 20;

// The tile the repeated image is made of: blue on the left half, green on the right.
void DrawTile(cairo_t* cr) {
    // The two halves have different colours so that tiles shifted sideways by a pixel would show
    // up in the comparison.
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 2, 4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 2, 0, 2, 4);
    cairo_fill(cr);
}

// The fill is currentColor, so the rectangle turns red only if the colour set outside this markup
// reaches it.
const char* const kSvgInner = "<rect x='2' y='4' width='12' height='8' fill='currentColor'/>";

// A skin with an svg in red text colour and a repeated image, drawn by a skin widget on a window
// and compared with librsvg and bare cairo drawing the same.
class ImageRendering : public WidgetTest::CFixture {
protected:
    ImageRendering() {
        folder = std::filesystem::temp_directory_path() /
                 ("tovik-image-rendering-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({kImageWidth, kImageHeight});
    }
    ~ImageRendering() override {
        // Torn down from the inside out: the skin widget, then the parent that holds it, then the
        // top window.
        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<Tovik::AppEngine::CGUISkinWidget> widget;
};

TEST_F(ImageRendering, AnSvgInTheTextColourAndARepeatedImageMatchTheirReferences) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(tile);
    DrawTile(cr);
    cairo_destroy(cr);
    // The skin reads the tile from this file, while the reference uses the surface itself, which
    // therefore lives until the end of the test.
    ASSERT_EQ(cairo_surface_write_to_png(tile, (folder / "tile.png").c_str()),
              CAIRO_STATUS_SUCCESS);

    parent.SetSize({300, 200});
    // The parent needs its own window before the skin widget can be created inside it.
    parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
    ASSERT_TRUE(widget->CreateInParentWidget(parent));
    const std::filesystem::path skin = folder / "scene.timl";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when the skin is loaded.
    std::ofstream(skin) << "<SKIN background_color='#ffffff' width='40' height='20'><ROW>"
                           "<svg width='20' height='20' viewBox='0 0 20 20' text_color='#ff0000'>"
                        << kSvgInner
                        << "</svg><IMAGE image='tile.png' repeat='true' width='20' height='20'/>"
                           "</ROW></SKIN>";
    ASSERT_TRUE(widget->LoadSkinFile(skin.c_str(), 1.0));
    driver.Pump();
    const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());

    cairo_surface_t* reference =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kImageWidth, kImageHeight);
    cr = cairo_create(reference);
    // The same white as the skin's background_color.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // A standalone document needs the namespace to be read as svg. The color attribute on the root
    // does here what text_color does in the skin.
    const std::string document = std::string("<svg xmlns='http://www.w3.org/2000/svg' "
                                             "width='20' height='20' viewBox='0 0 20 20' "
                                             "color='#ff0000'>") +
                                 kSvgInner + "</svg>";
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()),
                                                   document.size(), nullptr);
    ASSERT_NE(handle, nullptr);
    // As large as the viewBox, so one svg unit is one pixel, as in the skin.
    const RsvgRectangle viewport{0, 0, 20, 20};
    ASSERT_TRUE(rsvg_handle_render_document(handle, cr, &viewport, nullptr));
    g_object_unref(handle);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t offset;
    // A pattern matrix maps from the drawing to the pattern, hence the minus: x = 20 in the
    // picture becomes x = 0 in the tile, and tiling starts at the left edge of the image.
    cairo_matrix_init_translate(&offset, -20, 0);
    cairo_pattern_set_matrix(pattern, &offset);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, 20, 0, 20, 20);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    const Win::CImage expected = ImageOfCairoSurface(reference);

    // Checked before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(captured.Width(), kImageWidth);
    ASSERT_EQ(captured.Height(), kImageHeight);
    int largest = 0;
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            largest = std::max(largest, LargestChannelDifference(captured.GetPixel(x, y),
                                                                 expected.GetPixel(x, y)));
    // A difference of up to 2 levels in a channel passes. On a larger one both pictures are saved
    // to the parent folder, because the test's own folder is deleted on teardown.
    if (largest > 2) {
        captured.SavePng((folder.parent_path() / "image-rendering-captured.png").c_str());
        cairo_surface_write_to_png(reference,
                                   (folder.parent_path() / "image-rendering-expected.png").c_str());
    }
    EXPECT_LE(largest, 2) << "images in " << folder.parent_path();
    cairo_surface_destroy(reference);
    cairo_surface_destroy(tile);
}

} // namespace
