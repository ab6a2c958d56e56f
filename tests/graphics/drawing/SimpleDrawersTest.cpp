/*
 * Draws simple drawers onto small cairo images and reads the result back as pixels, path extents
 * and clip. A test sets up a drawer, attaches a redraw counter, changes properties and compares
 * the count, so it shows which setters announce a change and which stay silent. Hit testing,
 * transparency and opacity are asked of the drawer directly, apart from drawing.
 */
#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/MultiImageDrawer.h"

#include <gtest/gtest.h>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::CFakeImage;
using DrawingTest::CHalfMask;
using DrawingTest::SImage;
using DrawingTest::SRedrawCounter;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;

struct SCanvas {
    SCanvas()
        : image(10, 10)
        , surface(image.cairo) {}
    // Declared before the surface because members are initialised in this order and the surface is
    // built from this image's cairo context.
    SImage image;
    CairoDrawSurface surface;
};

TEST(SimpleDrawers, RectangleOutlinesCoverTheOutermostPixels) {
    struct SCase {
        C2DSize size;
        bool drawn;
    } cases[] = {{{2, 2}, true}, {{1, 0}, false}, {{0, 3}, false}, {{0, 0}, false}};
    for (const SCase& c : cases) {
        SCanvas canvas;
        C2DRectangleGraphics outline;
        outline.SetSize(c.size);
        outline.Draw(canvas.surface);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The path is still there after drawing. For size 2 x 2 it runs from 0.5 to 1.5, so a line
        // one pixel wide covers pixels 0 and 1 completely; on whole coordinates it would smear
        // over neighbouring pixels.
        canvas.surface.GetPath().GetExtents(x1, y1, x2, y2);
        if (c.drawn) {
            EXPECT_EQ(x1, 0.5);
            EXPECT_EQ(y1, 0.5);
            EXPECT_EQ(x2, 1.5);
            EXPECT_EQ(y2, 1.5);
            for (const C2DPoint p :
                 {C2DPoint(0, 0), C2DPoint(1, 0), C2DPoint(0, 1), C2DPoint(1, 1)})
                EXPECT_EQ(canvas.image.Pixel(p.x, p.y), 0xFFFFFFFFu); // white, opaque
            EXPECT_EQ(canvas.image.Pixel(2, 2), 0u);
        } else {
            // One zero side is enough to draw nothing: 1 x 0 gives neither path width nor a pixel.
            EXPECT_EQ(x2 - x1, 0.0) << c.size.width << " x " << c.size.height;
            EXPECT_EQ(canvas.image.Pixel(0, 0), 0u);
        }
        EXPECT_FALSE(outline.HitTest(C2DPoint(0, 0)));
        SRedrawCounter redraws(outline);
        outline.SetColor(CColor(255, 255, 255)); // its colour from the start
        EXPECT_EQ(redraws.count, 0);
        EXPECT_TRUE(outline.IsTransparent());
    }
}

TEST(SimpleDrawers, ColorDrawersFillAndMayLetClicksThrough) {
    SCanvas canvas;
    CColorDrawer fill(CColor(0, 0, 255), false);
    SRedrawCounter redraws(fill);
    fill.SetSize(C2DSize(4, 3));
    // Equal to the constructor's colour, so neither this call nor the resize before it counts as a
    // redraw.
    fill.SetColor(CColor(0, 0, 255));
    EXPECT_EQ(redraws.count, 0);
    fill.SetColor(CColor(255, 0, 0));
    EXPECT_EQ(redraws.count, 1);
    EXPECT_EQ(fill.GetColor(), CColor(255, 0, 0));

    EXPECT_TRUE(fill.SetOpacity(0.5));
    fill.Draw(canvas.surface);
    // The top byte is alpha: half of 255 rounds to 0x80. Pixel (3, 2) is the last one inside 4 x
    // 3.
    EXPECT_EQ(canvas.image.Pixel(3, 2) >> 24, 0x80u);
    EXPECT_EQ(canvas.image.Pixel(4, 2), 0u);
    EXPECT_FALSE(fill.HitTest(C2DPoint(1, 1)));
    // With the flag true every tested point hits, even one far outside the drawer's bounds.
    EXPECT_TRUE(CColorDrawer(CColor(), true).HitTest(C2DPoint(1000, -5)));

    // Not hit-testable, yet opaque: the area behind it need not be drawn.
    SCanvas clipped;
    fill.ClipOutOpaqueArea(clipped.surface, C2DPoint(0, 0), C2DRectangle(0, 0, 10, 10));
    EXPECT_FALSE(clipped.surface.GetClipping().IsInClip(1.5, 1.5));
    EXPECT_TRUE(clipped.surface.GetClipping().IsInClip(5.5, 1.5));
}

TEST(SimpleDrawers, MultiImageDrawersShowTheCurrentImage) {
    CMultiImageDrawer drawer;
    EXPECT_EQ(drawer.GetMaxImageSize(), C2DSize());
    CDynamicImageCatalog& catalog = drawer.GetImageCatalog();
    catalog.SetImagesCount(2);
    // The pointer is used again after the catalog receives the image, so the image must stay alive
    // there.
    auto* first = new CFakeImage({10, 40}, CColor(255, 0, 0));
    catalog.SetNormalImage(0, first, new CHalfMask(10));
    catalog.SetNormalImage(1, new CFakeImage({30, 20}, CColor(0, 0, 255)), nullptr);
    drawer.FitSizeToImages();
    // Width and height are maximised separately: 30 comes from the second image, 40 from the
    // first.
    EXPECT_EQ(drawer.GetSize(), C2DSize(30, 40));
    drawer.SetSize(C2DSize(3, 3));
    EXPECT_EQ(drawer.GetMaxImageSize(), C2DSize(30, 40)); // asked, not applied

    SRedrawCounter redraws(drawer);
    drawer.SetCurrentImage(0);
    EXPECT_EQ(redraws.count, 0);
    first->transparent = true;
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.HitTest(C2DPoint(4, 0)));
    EXPECT_FALSE(drawer.HitTest(C2DPoint(5, 0))); // the mask says no
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    EXPECT_EQ(first->opacity, 0.5);

    SCanvas canvas;
    drawer.Draw(canvas.surface);
    // Alpha 0x80 shows that opacity is applied once; applying it in the drawer as well would give
    // about 0x40.
    EXPECT_EQ(canvas.image.Pixel(2, 2) >> 24, 0x80u); // the image's own opacity
    EXPECT_EQ(canvas.image.Pixel(3, 3), 0u);          // clipped to the drawer's size

    drawer.SetCurrentImage(1);
    EXPECT_EQ(redraws.count, 1);
    EXPECT_FALSE(drawer.IsTransparent());
    // The drawer is only 3 x 3 here, so hits follow the current image, not the drawer's size.
    EXPECT_TRUE(drawer.HitTest(C2DPoint(29, 19)));

    // An index past the end is accepted and leaves no current image: nothing is drawn or hit.
    drawer.SetCurrentImage(2); // past the last image
    SCanvas empty;
    drawer.Draw(empty.surface);
    EXPECT_EQ(empty.image.Pixel(1, 1), 0u);
    EXPECT_FALSE(drawer.HitTest(C2DPoint(1, 1)));
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.SetOpacity(0.5));
}

} // namespace
