/*
 * Runs the cairo surface's line, bitmap and clip helpers on small images and checks the path,
 * pixels, clip or cairo status they leave behind. Clip tests paint the whole surface in one colour
 * afterwards, so the coloured pixels are a picture of the clip. The batch test does this on two
 * surfaces and requires identical pictures, one clipped hole by hole and the other through a batch
 * that takes effect when it ends.
 */
#include "DrawingTestSupport.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/ClipOutBatch.h"
#include "graphics/drawing/IntegerGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::SImage;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;

using DrawingTest::kBlue;
using DrawingTest::kGreen;
using DrawingTest::kRed;

// A 4 x 4 bitmap: red with a blue bottom-right 2 x 2 quarter.
struct SQuarters {
    SQuarters()
        : image(4, 4)
        , bitmap(image.surface) {
        cairo_set_source_rgb(image.cairo, 1, 0, 0);
        cairo_paint(image.cairo);
        cairo_set_source_rgb(image.cairo, 0, 0, 1);
        cairo_rectangle(image.cairo, 2, 2, 2, 2);
        cairo_fill(image.cairo);
        // Cairo may hold drawing back; the flush completes it in the image memory before the
        // pixels are read from there.
        cairo_surface_flush(image.surface);
    }
    // Must come before the bitmap, which is constructed from this image's surface.
    SImage image;
    CCairoBitmap bitmap;
};

struct SHelperCanvas {
    SHelperCanvas()
        : image(20, 20)
        , surface(image.cairo) {}
    SImage image;
    CairoDrawSurface surface;
};

TEST(SurfaceHelpers, PixelLinesRunThroughPixelCentres) {
    struct SCase {
        C2DPoint p, q;
        // The fixed coordinate moves to the pixel centre, 5 to 5.5, and the far end goes to 10.5.
        // The starts differ: the horizontal line begins at 0.0, the vertical one at 0.5.
        double x1, y1, x2, y2;
    } cases[] = {{{0, 5}, {10, 5}, 0.0, 5.5, 10.5, 5.5}, {{5, 0}, {5, 10}, 5.5, 0.5, 5.5, 10.5}};
    for (const SCase& c : cases) {
        SHelperCanvas canvas;
        canvas.surface.DrawPixelLine(c.p, c.q);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        canvas.surface.GetPath().GetExtents(x1, y1, x2, y2); // the path stays
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y1, c.y1);
        EXPECT_EQ(x2, c.x2);
        EXPECT_EQ(y2, c.y2);
    }
}

TEST(SurfaceHelpers, BitmapPartsLandAtTheDestination) {
    SQuarters quarters;
    SHelperCanvas canvas;
    // Source (1, 1) lands on (10, 10), a shift of 9, so the 2 x 2 part takes in one blue pixel,
    // source (2, 2), at (11, 11).
    canvas.surface.DrawBitmapPart(quarters.bitmap, C2DPoint(1, 1), C2DPoint(10, 10), C2DSize(2, 2),
                                  255);
    EXPECT_EQ(canvas.image.Pixel(10, 10), kRed);  // source (1, 1)
    EXPECT_EQ(canvas.image.Pixel(11, 11), kBlue); // source (2, 2)
    EXPECT_EQ(canvas.image.Pixel(12, 12), 0u);    // clipped to the size
    EXPECT_EQ(canvas.image.Pixel(9, 9), 0u);
    // Without the last argument the part is drawn fully opaque.
    canvas.surface.DrawBitmapPart(quarters.bitmap, C2DPoint(0, 0), C2DPoint(0, 0), C2DSize(1, 1));
    EXPECT_EQ(canvas.image.Pixel(0, 0), kRed);
}

TEST(SurfaceHelpers, ScaledBitmapsAndEmptyRectanglesKeepLaterDrawing) {
    SQuarters quarters;
    SHelperCanvas canvas;
    // The blue quarter grows four times and fills pixels 4 to 11 both ways. The nearest filter
    // keeps red from blending in at the edges.
    canvas.surface.DrawBitmapScaled(quarters.bitmap, C2DRectangle(2, 2, 2, 2),
                                    C2DRectangle(4, 4, 8, 8), kFilterNearest, 1.0, false);
    EXPECT_EQ(canvas.image.Pixel(4, 4), kBlue);
    EXPECT_EQ(canvas.image.Pixel(11, 11), kBlue);
    EXPECT_EQ(canvas.image.Pixel(12, 12), 0u);

    // In turn: no source width, no destination width, negative destination height. Scaling by zero
    // would put the cairo context into an error state, which lasts and makes it ignore all later
    // drawing.
    const C2DRectangle empties[][2] = {
        {{0, 0, 0, 4}, {0, 0, 8, 8}}, {{0, 0, 4, 4}, {0, 0, 0, 8}}, {{0, 0, 4, 4}, {0, 0, 8, -3}}};
    for (const auto& e : empties) {
        canvas.surface.DrawBitmapScaled(quarters.bitmap, e[0], e[1], kFilterBilinear, 0.5, true);
        EXPECT_EQ(cairo_status(canvas.image.cairo), CAIRO_STATUS_SUCCESS);
    }
    // Painting afterwards proves that the context still works and that no clip from the skipped
    // bitmaps remains.
    canvas.surface.GetSource().SetRGB(0, 1, 0);
    canvas.surface.ClipToRectangle(C2DRectangle(15, 15, 2, 2));
    canvas.surface.Paint();
    EXPECT_EQ(canvas.image.Pixel(16, 16), kGreen);
}

TEST(SurfaceHelpers, ClipOutRectangleRemovesOnlyTheRectangle) {
    SHelperCanvas canvas;
    canvas.surface.ClipToRectangle(C2DRectangle(0, 0, 10, 10));
    // The hole covers pixels 2 to 5, so (5, 5) is the last one removed and (6, 6) the first one
    // kept.
    canvas.surface.ClipOutRectangle(C2DRectangle(2, 2, 4, 4));
    canvas.surface.ClipOutRectangle(C2DRectangle(15, 15, 3, 3)); // outside the clip: no change
    EXPECT_FALSE(canvas.surface.IsClipEmpty());
    canvas.surface.GetSource().SetRGB(1, 0, 0);
    canvas.surface.Paint();
    EXPECT_EQ(canvas.image.Pixel(0, 0), kRed);
    EXPECT_EQ(canvas.image.Pixel(9, 9), kRed);
    EXPECT_EQ(canvas.image.Pixel(3, 3), 0u);
    EXPECT_EQ(canvas.image.Pixel(5, 5), 0u);
    EXPECT_EQ(canvas.image.Pixel(6, 6), kRed);
    EXPECT_EQ(canvas.image.Pixel(12, 12), 0u);
}

// Rectangles taken out in one batch leave the same clip as taken out one by one: overlapping,
// outside, covering everything, under a scale, and with a batch open on another surface.
TEST(SurfaceHelpers, ABatchOfClipOutsLeavesTheClipOfSingleOnes) {
    struct SCase {
        const char* name;
        double scale;
        std::vector<C2DRectangle> holes;
        bool empty;
    };
    // Overlapping holes must stay removed where they cover each other twice. In "covering", x 0 to
    // 6 and 5 to 10 together take the whole clip though neither does alone. The scale of 1.5 puts
    // edges between pixels, such as 1 at 1.5, so partly covered pixels are compared too.
    const SCase cases[] = {
        {"none", 1.0, {}, false},
        {"apart", 1.0, {{1, 1, 3, 3}, {6, 2, 2, 5}}, false},
        {"overlapping", 1.0, {{1, 1, 5, 5}, {3, 3, 5, 5}, {2, 2, 1, 1}}, false},
        {"partly outside", 1.0, {{-4, -4, 6, 6}, {8, 8, 9, 9}, {15, 15, 3, 3}}, false},
        {"covering", 1.0, {{0, 0, 6, 10}, {5, 0, 5, 10}}, true},
        {"scaled", 1.5, {{1, 1, 3, 3}, {2, 5, 4, 2}}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SHelperCanvas single;
        SHelperCanvas batched;
        SHelperCanvas other;
        for (SHelperCanvas* canvas : {&single, &batched}) {
            // Scaling comes first, so the clip and the holes are in the same scaled units: 10
            // becomes 15 pixels, still within the 20 pixel image.
            canvas->surface.GetTransform().Scale(c.scale, c.scale);
            canvas->surface.ClipToRectangle(C2DRectangle(0, 0, 10, 10));
        }
        for (const C2DRectangle& hole : c.holes)
            single.surface.ClipOutRectangle(hole);
        {
            CClipOutBatch batch(batched.surface);
            // Opened last, yet the clip-outs below must reach the batch of their own surface
            // rather than the most recent one.
            CClipOutBatch elsewhere(other.surface); // the innermost, but of another surface
            for (const C2DRectangle& hole : c.holes) {
                batched.surface.ClipOutRectangle(hole);
                EXPECT_FALSE(batched.surface.IsClipEmpty()); // nothing clipped before the end
            }
            // Ends the inner batch explicitly; the outer one takes effect when the block closes,
            // which is why the clip is checked only after it.
            elsewhere.Apply();
        }
        EXPECT_EQ(batched.surface.IsClipEmpty(), c.empty);
        EXPECT_EQ(single.surface.IsClipEmpty(), c.empty);
        for (SHelperCanvas* canvas : {&single, &batched}) {
            canvas->surface.GetSource().SetRGB(1, 0, 0);
            canvas->surface.Paint();
        }
        // Goes over the whole image, so a difference outside the clip shows up as well as one at a
        // hole's edge.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(batched.image.Pixel(x, y), single.image.Pixel(x, y)) << x << ", " << y;
        // Once applied, clip-outs act at once again.
        batched.surface.ClipOutRectangle(C2DRectangle(0, 0, 10, 10));
        // The rectangle equals the original clip, so whatever the holes left is gone immediately,
        // with no batch left to delay it.
        EXPECT_TRUE(batched.surface.IsClipEmpty());
    }
}

} // namespace
