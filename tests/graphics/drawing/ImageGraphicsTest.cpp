/*
 * Exercises CImageGraphics with an image at its own size, tiled and stretched: what it paints,
 * where it is hit, when it buffers and when it asks for a redraw. A drawing test sets image, mode
 * and size, draws through an STarget and reads single device pixels back, where 0 means that
 * nothing was painted. CTestImage serves as a probe in two ways: its draw count shows when a
 * stretch buffer is rebuilt, and its rewritable pixels show when a tile buffer is still the old
 * one. Heap measurements around a drawing show that huge areas get no buffer of their size.
 */
#include "graphics/drawing/ImageGraphics.h"

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"
#include "graphics/drawing/GraphicsTestSupport.h"
#include "graphics/drawing/ImageResources.h"
#include "support/HeapBytes.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

using namespace Tovik;
using Core::C2DPoint;
using Core::C2DSize;
using Graphics::CImageGraphics;

// Both colours are opaque, so a pixel that was painted black differs from an untouched one, which
// reads 0.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

// A bitmap image of the graphic resources over pixels the test may rewrite in place; it counts
// how often it draws itself (the stretch buffer's only source).
class CTestImage : public Graphics::CSharedBitmapResource {
public:
    // Makes the bitmap here and delegates, so that one and the same pointer reaches both the base
    // class and m_pixels.
    CTestImage(C2DSize size, const std::function<std::uint32_t(int, int)>& pixel)
        : CTestImage(new Graphics::CDIBBitmap(size, 32), pixel) {}

    void Draw(Graphics::IDrawSurface& surface) override {
        ++draws;
        CSharedBitmapResource::Draw(surface);
    }
    // Writes straight into the bitmap's memory and notifies nobody, so a graphics that has
    // buffered the image keeps showing the old pixels. Rows lie exactly width pixels apart: in a
    // 10 x 10 image the dot at (3, 4) is element 43.
    void Fill(const std::function<std::uint32_t(int, int)>& pixel) {
        const C2DSize size = m_pixels->GetSize();
        auto* data = static_cast<std::uint32_t*>(m_pixels->GetData());
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                data[y * size.width + x] = pixel(x, y);
    }

    int draws = 0;

private:
    CTestImage(Graphics::CDIBBitmap* bitmap, const std::function<std::uint32_t(int, int)>& pixel)
        : CSharedBitmapResource(bitmap, 1.0, false, nullptr, "test")
        , m_pixels(bitmap) {
        // Has to wait for the constructor body, because Fill reaches the bitmap through m_pixels.
        Fill(pixel);
    }

    // The bitmap that was also passed to the base class, kept under its own type for Fill; this
    // class does not delete it.
    Graphics::CDIBBitmap* m_pixels;
};

// A target of that many device pixels at a device scale, with a surface drawing on it.
struct STarget {
    // The scale leaves the number of device pixels alone and changes how many units fit: 30 x 30
    // pixels at 1.5 show 20 x 20 units.
    STarget(int width, int height, double scale = 1.0)
        : image(width, height) {
        cairo_surface_set_device_scale(image.surface, scale, scale);
        cairo_t* cairo = cairo_create(image.surface); // the device scale applies to new contexts
        surface = std::make_unique<Graphics::CairoDrawSurface>(cairo);
        // Gives up only the reference made by cairo_create; the surface draws long after this, so
        // it must hold one of its own.
        cairo_destroy(cairo);
    }
    // Nothing clears the image first, so a second call paints over the result of the first. The
    // coordinates are device pixels whatever the scale is; further pixels of the same drawing are
    // read through image.
    std::uint32_t Draw(Graphics::I2DDrawer& drawer, int x, int y) {
        drawer.Draw(*surface);
        return image.Pixel(x, y);
    }

    // Declared before the surface and therefore destroyed after it, so the surface never outlives
    // the pixels it draws on.
    DrawingTest::SImage image;
    std::unique_ptr<Graphics::CairoDrawSurface> surface;
};

// White at (3, 4), black elsewhere.
std::uint32_t Dot(int x, int y) {
    return x == 3 && y == 4 ? kWhite : kBlack;
}

TEST(ImageGraphics, WithoutAnImageDrawsNothingIsTransparentAndIsNeverHit) {
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        CImageGraphics graphics;
        graphics.SetDrawMode(mode);
        // The area is not empty, so the results below come from the missing image alone.
        graphics.SetSize(C2DSize(10, 10));
        STarget target(10, 10);
        EXPECT_EQ(target.Draw(graphics, 5, 5), 0u);
        EXPECT_TRUE(graphics.IsTransparent());
        EXPECT_FALSE(graphics.HitTest(C2DPoint(5, 5)));
        EXPECT_EQ(graphics.GetImageSize(), C2DSize());
    }
}

TEST(ImageGraphics, AnImageAtItsOwnSizeLeavesTheRestOfALargerAreaTransparent) {
    // Dot is opaque everywhere, so only uncovered area can make the graphics transparent; being
    // larger in one direction is enough, as 20 x 10 leaves columns 10 to 19 bare.
    const struct {
        C2DSize area;
        bool transparent;
    } cases[] = {{{20, 10}, true}, {{10, 20}, true}, {{10, 10}, false}};
    for (const auto& c : cases) {
        CImageGraphics graphics;
        graphics.SetImage(new CTestImage({10, 10}, Dot), nullptr);
        graphics.SetSize(c.area);
        EXPECT_EQ(graphics.IsTransparent(), c.transparent);
    }
}

TEST(ImageGraphics, RepeatedTilesFillTheAreaFromTheTopLeftCorner) {
    CImageGraphics graphics;
    graphics.SetImage(new CTestImage({10, 10}, Dot), new DrawingTest::CHalfMask(10));
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    graphics.SetSize(C2DSize(25, 10));
    STarget target(30, 10);
    // The third tile starts at 20, which puts its dot at 20 + 3 = 23; the area ends at 25, so only
    // the tile's columns 0 to 4 are shown.
    EXPECT_EQ(target.Draw(graphics, 23, 4), kWhite); // the third, half tile
    EXPECT_EQ(target.image.Pixel(13, 4), kWhite);
    EXPECT_EQ(target.image.Pixel(24, 9), kBlack);
    EXPECT_EQ(target.image.Pixel(25, 4), 0u);
    // The mask answers the left half of a tile.
    EXPECT_TRUE(graphics.HitTest(C2DPoint(23, 4)));
    // 27 lies 7 columns into a tile, in the half the mask refuses, and also beyond the 25 columns
    // of the area.
    EXPECT_FALSE(graphics.HitTest(C2DPoint(27, 4)));
    EXPECT_FALSE(graphics.HitTest(C2DPoint(-3, 4))); // the remainder keeps the sign

    // A wider area shows more tiles of the same size.
    graphics.SetSize(C2DSize(40, 20));
    STarget wider(40, 20);
    // The dot of the fourth tile in the second row: 30 + 3 and 10 + 4.
    EXPECT_EQ(wider.Draw(graphics, 33, 14), kWhite);
    EXPECT_EQ(wider.image.Pixel(34, 14), kBlack);
}

TEST(ImageGraphics, AStretchedImageFillsTheAreaAndIsHitWhereItsPixelLies) {
    CImageGraphics graphics;
    graphics.SetImage(new CTestImage({10, 10}, [](int x, int) { return x < 5 ? kWhite : kBlack; }),
                      new DrawingTest::CHalfMask(10));
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetSize(C2DSize(40, 10));
    STarget target(40, 10);
    // The halves meet at x = 20, where scaling may blend them, so the samples are taken well away
    // from there.
    EXPECT_EQ(target.Draw(graphics, 5, 5), kWhite);
    EXPECT_EQ(target.image.Pixel(35, 5), kBlack);
    // The area is four times as wide as the image, so a point is divided by 4 before the mask sees
    // it: 16 becomes column 4, in the left half, and 24 becomes column 6, in the right.
    EXPECT_TRUE(graphics.HitTest(C2DPoint(16, 5)));
    EXPECT_FALSE(graphics.HitTest(C2DPoint(24, 5)));
}

TEST(ImageGraphics, AHugeStretchedAreaIsScaledAsItIsDrawnWithoutABufferOfItsSize) {
    CImageGraphics graphics;
    graphics.SetImage(new CTestImage({10, 10}, [](int x, int) { return x < 5 ? kWhite : kBlack; }),
                      nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetSize(C2DSize(40, 10));
    STarget small(40, 10);
    small.Draw(graphics, 0, 0); // a buffer of the small size first
    graphics.SetSize(C2DSize(20000, 10000));
    const long long before = Testing::LiveHeapBytes();
    STarget target(40, 10);
    // Its left half is white: the target shows the top-left corner of that half.
    EXPECT_EQ(target.Draw(graphics, 39, 9), kWhite);
    // At 4 bytes a pixel a buffer of 20000 x 10000 would take 800,000,000 bytes, far above these
    // 16 MiB, while the small target stays well within them.
    EXPECT_LT(Testing::LiveHeapBytes() - before, 16ll << 20);
    graphics.SetOpacity(0.5);
    // A fresh target is needed: the earlier one is already opaque white and would stay opaque
    // under a translucent drawing. Half of 255 is 127.5, rounded up to 0x80 in the alpha byte that
    // the shift leaves.
    STarget translucent(40, 10);
    EXPECT_EQ(translucent.Draw(graphics, 5, 5) >> 24, 0x80u);
    // Back to a small size, the buffer serves again.
    graphics.SetOpacity(1.0);
    graphics.SetSize(C2DSize(40, 10));
    STarget again(40, 10);
    EXPECT_EQ(again.Draw(graphics, 5, 5), kWhite);
    EXPECT_EQ(again.image.Pixel(35, 5), kBlack);
}

TEST(ImageGraphics, AHugeRepeatedAreaIsTiledAsItIsDrawnWithoutABufferOfItsSize) {
    CImageGraphics graphics;
    graphics.SetImage(new CTestImage({10, 10}, Dot), nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    graphics.SetSize(C2DSize(20000, 10000));
    const long long before = Testing::LiveHeapBytes();
    STarget target(30, 10);
    EXPECT_EQ(target.Draw(graphics, 23, 4), kWhite); // the dot of the third tile
    EXPECT_EQ(target.image.Pixel(13, 4), kWhite);
    EXPECT_EQ(target.image.Pixel(24, 9), kBlack);
    // The same limit as for stretching: a buffer of one 10 x 10 tile fits in it, one of the whole
    // area would not.
    EXPECT_LT(Testing::LiveHeapBytes() - before, 16ll << 20);
}

TEST(ImageGraphics, BuffersAreRebuiltOnlyAfterAChange) {
    // The stretch buffer: the image draws itself once per rebuild.
    auto* image = new CTestImage({10, 10}, Dot);
    CImageGraphics graphics;
    graphics.SetImage(image, nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetSize(C2DSize(20, 20));
    STarget target(20, 20);
    STarget scaled(30, 30, 1.5);
    // The expected count is the running total after a step, not what the step adds. Opacity leaves
    // it at 2, so it is no part of the buffered pixels. The scale step draws at 1.5 (3) and the
    // loop then draws at 1.0 again (4), because the buffer serves one scale at a time.
    const struct {
        std::function<void()> change;
        int draws;
    } steps[] = {
        {[] {}, 1},
        {[] {}, 1},
        {[&] { graphics.SetSize(C2DSize(20, 10)); }, 2},
        {[&] { graphics.SetOpacity(0.5); }, 2},
        // Another device scale, then back to the first.
        {[&] { graphics.Draw(*scaled.surface); }, 4},
        {[] {}, 4},
    };
    for (const auto& step : steps) {
        step.change();
        graphics.Draw(*target.surface);
        EXPECT_EQ(image->draws, step.draws);
    }

    // The tile buffer: rewritten pixels show only once something changed.
    auto* tile = new CTestImage({10, 10}, [](int, int) { return kBlack; });
    CImageGraphics tiled;
    tiled.SetImage(tile, nullptr);
    tiled.SetDrawMode(CImageGraphics::kDrawRepeat);
    tiled.SetSize(C2DSize(20, 20));
    STarget tiles(20, 20);
    EXPECT_EQ(tiles.Draw(tiled, 3, 4), kBlack);
    tile->Fill(Dot);
    EXPECT_EQ(tiles.Draw(tiled, 3, 4), kBlack);
    // One row less is change enough to renew the buffer. Pixel (3, 4) belongs to the first tile
    // before and after, so only the rewritten dot can turn it white.
    tiled.SetSize(C2DSize(20, 19));
    EXPECT_EQ(tiles.Draw(tiled, 3, 4), kWhite);
}

TEST(ImageGraphics, EdgesSnapToDevicePixelsOnlyAtFractionalScales) {
    const struct {
        double scale;
        int edges;
        // An edge left out of the mask stays where it is, and the side takes up the difference: at
        // 1.5 the left edge, 0.2 * 1.5 = 0.3, moves to 0 while the right one stays at 10.2, giving
        // a width of 10.2. At 2.0 nothing moves, although 0.4 is no whole device pixel.
        Geometry::Rectangle<double> expected;
    } cases[] = {
        {1.5, 15, {0, 0, 10, 10}},          // 0.3 and 15.3 device pixels round to 0 and 15
        {1.5, 1 | 2, {0, 0, 10.2, 10.2}},   // top and left only
        {1.5, 4 | 8, {0.2, 0.2, 9.8, 9.8}}, // bottom and right only
        {1.5, 0, {0.2, 0.2, 10, 10}},       {2.0, 15, {0.2, 0.2, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.edges);
        STarget target(30, 30, c.scale);
        Geometry::Rectangle<double> r(0.2, 0.2, 10, 10);
        target.surface->AlignToDevicePixels(r, c.edges);
        EXPECT_NEAR(r.x, c.expected.x, 1e-9);
        EXPECT_NEAR(r.y, c.expected.y, 1e-9);
        EXPECT_NEAR(r.width, c.expected.width, 1e-9);
        EXPECT_NEAR(r.height, c.expected.height, 1e-9);
    }

    // A snapped image at 1.5 covers whole device pixels: no half-covered edge.
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        CImageGraphics graphics;
        graphics.SetImage(new CTestImage({10, 10}, [](int, int) { return kWhite; }), nullptr);
        graphics.SetDrawMode(mode);
        graphics.SetSize(C2DSize(10, 10));
        graphics.SetPixelAlignment(15);
        STarget target(20, 20, 1.5);
        // Places the image from 0.3 to 15.3 device pixels. Unsnapped, pixel 0 would be covered by
        // only 0.7 each way and pixel 15 by 0.3, so neither pure white nor 0 could be read there.
        target.surface->GetTransform().Translate(0.2, 0.2);
        EXPECT_EQ(target.Draw(graphics, 0, 0), kWhite);
        EXPECT_EQ(target.image.Pixel(14, 14), kWhite);
        EXPECT_EQ(target.image.Pixel(15, 15), 0u);
    }
}

TEST(ImageGraphics, SettersRedrawOnlyOnAChange) {
    CImageGraphics graphics;
    DrawingTest::SRedrawCounter redraws(graphics);
    // Each value differs from the default, so the first call of a pair is a change and the second
    // is not.
    graphics.SetDrawMode(2);
    graphics.SetDrawMode(2);
    graphics.SetStretchHorizontally(true);
    graphics.SetStretchHorizontally(true);
    graphics.SetPixelAlignment(15);
    graphics.SetPixelAlignment(15);
    graphics.SetImage(new CTestImage({10, 10}, Dot), nullptr); // left to the caller
    // One redraw each for the mode, the stretching and the alignment.
    EXPECT_EQ(redraws.count, 3);
}

TEST(ImageGraphics, NothingIsDrawnOrBufferedWithoutAPositiveArea) {
    // An empty graphics, and a 1 x 1 one that snapping at device scale 0.5 collapses to nothing.
    const struct {
        C2DSize size;
        double scale;
        // Moves the 1 x 1 case to units 1 to 2, which at scale 0.5 is 0.5 to 1 in device pixels;
        // both edges round to 1, leaving a width of 0.
        double offset;
    } cases[] = {{{0, 10}, 1, 0}, {{10, 0}, 1, 0}, {{1, 1}, 0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        auto* image = new CTestImage({10, 10}, Dot);
        CImageGraphics graphics;
        graphics.SetImage(image, nullptr);
        graphics.SetDrawMode(CImageGraphics::kDrawStretch);
        graphics.SetPixelAlignment(15);
        graphics.SetSize(c.size);
        STarget target(10, 10, c.scale);
        target.surface->GetTransform().Translate(c.offset, c.offset);
        graphics.Draw(*target.surface);
        // Filling a stretch buffer would call the image's Draw, so a count of 0 shows that none
        // was filled.
        EXPECT_EQ(image->draws, 0);
        EXPECT_EQ(target.image.Pixel(0, 0), 0u);
    }
}

TEST(ImageGraphics, OpacityAtTheImagesOwnSizeIsTheImagesBusiness) {
    // A fading image takes it; one that cannot fade leaves it to the caller's buffer.
    for (const bool fades : {true, false}) {
        auto* image = new DrawingTest::CFakeImage({10, 10}, Core::CColor(255, 255, 255));
        image->fades = fades;
        CImageGraphics graphics;
        graphics.SetImage(image, nullptr);
        // The return value tells the caller whether the opacity was taken; at the image's own size
        // it is the image's answer passed on.
        EXPECT_EQ(graphics.SetOpacity(0.5), fades);
        graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
        // Once tiled, the answer is true even for an image that cannot fade, so the mode decides
        // here and not the image.
        EXPECT_TRUE(graphics.SetOpacity(0.5));
    }
}

} // namespace
