/*
 * Checks image catalogs, which hold images with optional mouse masks by index, and the free
 * functions that draw a drawer at a given opacity. Fake images fill their size with one colour and
 * count their deletions, which makes ownership, clipping and fading visible in pixels and
 * counters. The catalogs take ownership of what they are given, so the tests keep plain pointers
 * only to adjust an image while its entry still holds it.
 */
#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/ImageCatalog.h"
#include "graphics/drawing/SharedImageResource.h"

#include <gtest/gtest.h>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::CFakeImage;
using DrawingTest::CHalfMask;
using DrawingTest::SImage;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;

using DrawingTest::kRed;
constexpr CColor kRedColor{255, 0, 0};

TEST(ImageCatalog, EmptyEntriesAndBadIndicesAnswerWithoutImages) {
    CImageCatalog catalog(3);
    SImage image(8, 8);
    CairoDrawSurface surface(image.cairo);
    // With three entries, 0 and 2 are valid but empty, while -1 and 3 lie just outside the ends;
    // both kinds must answer alike.
    for (int index : {-1, 0, 2, 3}) {
        EXPECT_EQ(catalog.GetImageSize(index), C2DSize()) << index;
        EXPECT_EQ(catalog.GetImage(index), nullptr) << index;
        EXPECT_TRUE(catalog.SetImageOpacity(index, 0.5)) << index;
        EXPECT_TRUE(catalog.IsImageTransparent(index)) << index;
        EXPECT_FALSE(catalog.HitTestImage(index, C2DPoint(0, 0), C2DPoint(0, 0))) << index;
        // Even an index compared with itself is not the same image when there is no image.
        EXPECT_FALSE(catalog.IsSameImage(index, index)) << index;
        catalog.DrawImagePartAt(index, surface, C2DRectangle(0, 0, 8, 8), C2DPoint(0, 0));
    }
    EXPECT_EQ(image.Pixel(3, 3), 0u);

    // A catalog that cannot take the images does not leak them either.
    int deletions = 0;
    // Index 3 is one past the end. Ownership passes with the call even so, and the image and the
    // mask are both deleted at once.
    catalog.SetNormalImage(3, new CFakeImage({4, 4}, kRedColor, &deletions),
                           new CHalfMask(4, &deletions));
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(catalog.GetImagesCount(), 3);
}

TEST(ImageCatalog, EntriesOwnTheirImagesAndMasks) {
    // Lives outside the block because the last image is deleted when the catalog is destroyed.
    // Four objects are created in all: three images and one mask.
    int deletions = 0;
    {
        CDynamicImageCatalog catalog(2);
        catalog.SetNormalImage(0, new CFakeImage({4, 4}, kRedColor, &deletions),
                               new CHalfMask(4, &deletions));
        catalog.SetNormalImage(0, new CFakeImage({5, 6}, kRedColor, &deletions), nullptr);
        EXPECT_EQ(deletions, 2); // the replaced image and its mask
        EXPECT_EQ(catalog.GetImageSize(0), C2DSize(5, 6));

        catalog.SetNormalImage(1, new CFakeImage({7, 7}, kRedColor, &deletions), nullptr);
        catalog.SetImagesCount(4); // grows: the entries stay, the new ones are empty
        EXPECT_EQ(deletions, 2);
        EXPECT_EQ(catalog.GetImageSize(0), C2DSize(5, 6));
        EXPECT_EQ(catalog.GetImageSize(1), C2DSize(7, 7));
        EXPECT_EQ(catalog.GetImage(3), nullptr);
        catalog.SetImagesCount(1); // shrinks: the entry past the count goes
        // Only the 7 by 7 image of entry 1 goes; entry 0 keeps its image until the block ends,
        // which brings the count to 4.
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(catalog.GetImagesCount(), 1);
        EXPECT_EQ(catalog.GetImageSize(0), C2DSize(5, 6));
        catalog.SetImagesCount(2); // grown again: the dropped entry does not come back
        EXPECT_EQ(catalog.GetImage(1), nullptr);
    }
    EXPECT_EQ(deletions, 4);
}

// The catalog subtracts the origin before testing. For the 10 by 4 image at (100, 200), (109, 203)
// becomes (9, 3) and hits, while (110, 200) becomes (10, 0) and misses. The mask of width 10
// accepts x from 0 to 4 at whatever height. The fake image's own HitTest returns false, so the
// hits without a mask must come from its size.
TEST(ImageCatalog, HitTestsUseTheMaskOrElseTheImageSize) {
    CImageCatalog catalog(2);
    catalog.SetNormalImage(0, new CFakeImage({10, 4}, kRedColor), nullptr);
    catalog.SetNormalImage(1, new CFakeImage({10, 4}, kRedColor), new CHalfMask(10));
    const C2DPoint origin(100, 200);
    struct SCase {
        int index;
        C2DPoint point;
        bool hit;
    } cases[] = {
        {0, {100, 200}, true},  {0, {109, 203}, true}, {0, {110, 200}, false},
        {0, {100, 204}, false}, {0, {99, 200}, false}, {1, {104, 200}, true},
        {1, {105, 200}, false}, {1, {100, 250}, true}, // the mask alone decides
    };
    for (const SCase& c : cases)
        EXPECT_EQ(catalog.HitTestImage(c.index, c.point, origin), c.hit)
            << c.index << " at " << c.point.x << ", " << c.point.y;
}

TEST(ImageCatalog, SameImagesAreThoseOfOneNativeImage) {
    // Only the address matters: it serves as the native image of entries 0 and 1. The image in
    // entry 2 is given none and falls back to its own address.
    int native = 0;
    CImageCatalog catalog(4);
    catalog.SetNormalImage(0, new CFakeImage({4, 4}, kRedColor, nullptr, &native), nullptr);
    catalog.SetNormalImage(1, new CFakeImage({4, 4}, kRedColor, nullptr, &native), nullptr);
    catalog.SetNormalImage(2, new CFakeImage({4, 4}, kRedColor), nullptr);
    EXPECT_TRUE(catalog.IsSameImage(0, 1));
    EXPECT_TRUE(catalog.IsSameImage(2, 2));
    EXPECT_FALSE(catalog.IsSameImage(0, 2));
    EXPECT_FALSE(catalog.IsSameImage(0, 3)); // an empty entry
    EXPECT_FALSE(catalog.IsSameImage(0, 4)); // past the end
}

TEST(ImageCatalog, PartsAreDrawnOpaqueAtTheDestinationAndClipped) {
    CImageCatalog catalog(1);
    // The catalog owns the picture; this pointer stays usable because entry 0 is not replaced
    // during the test.
    auto* picture = new CFakeImage({6, 6}, kRedColor);
    catalog.SetNormalImage(0, picture, nullptr);
    picture->opacity = 1.0;
    EXPECT_TRUE(catalog.SetImageOpacity(0, 0.5));
    EXPECT_EQ(picture->opacity, 0.5); // the image fades itself...
    picture->fades = false;
    EXPECT_FALSE(catalog.SetImageOpacity(0, 0.25)); // ...or says it cannot
    // Drawing through the catalog uses the picture's own opacity, so it must be full again for the
    // pixels to equal plain red.
    picture->opacity = 1.0;

    SImage image(20, 20);
    CairoDrawSurface surface(image.cairo);
    // The part's corner (2, 2) lands on (10, 10), which puts the image's own origin at (8, 8) and
    // its far pixel at (13, 13). Pixels 9 and 13 are therefore within the image and stay empty
    // only because of the clip, which leaves 10 to 12.
    catalog.DrawImagePartAt(0, surface, C2DRectangle(2, 2, 3, 3), C2DPoint(10, 10));
    EXPECT_EQ(image.Pixel(10, 10), kRed);
    EXPECT_EQ(image.Pixel(12, 12), kRed);
    EXPECT_EQ(image.Pixel(13, 13), 0u); // clipped to the part
    EXPECT_EQ(image.Pixel(9, 9), 0u);
    // The overload with floating-point geometry follows the same rule: a 2 by 2 part at the origin
    // fills pixels 0 and 1.
    catalog.DrawImagePart(0, surface, Tovik::Geometry::Rectangle<double>(0, 0, 2, 2),
                          Tovik::Geometry::Point<double>(0, 0));
    EXPECT_EQ(image.Pixel(1, 1), kRed);
    EXPECT_EQ(image.Pixel(2, 2), 0u);
}

TEST(DrawerDrawing, BelowFullOpacityTheDrawerFadesItselfOrIsNotDrawn) {
    CFakeImage picture({4, 4}, kRedColor);
    SImage image(10, 10);
    CairoDrawSurface surface(image.cairo);
    EXPECT_TRUE(DrawAt(picture, surface, C2DPoint(5, 5), 0.5));
    EXPECT_EQ(picture.opacity, 0.5);
    // The top byte is alpha: half of 255 is 127.5, stored as 128.
    EXPECT_EQ(image.Pixel(6, 6) >> 24, 0x80u);
    EXPECT_EQ(image.Pixel(4, 4), 0u);

    picture.fades = false;
    // The drawer refuses to fade, so the call reports failure and leaves the surface untouched
    // instead of drawing at the wrong strength.
    EXPECT_FALSE(DrawPart(picture, surface, C2DRectangle(0, 0, 4, 4), C2DPoint(0, 0), 0.25));
    EXPECT_EQ(image.Pixel(1, 1), 0u);
    // At full opacity the drawer is not asked to fade, so one that cannot is still drawn.
    EXPECT_TRUE(DrawPart(picture, surface, C2DRectangle(0, 0, 4, 4), C2DPoint(0, 0), 1.0));
    EXPECT_EQ(picture.opacity, 0.5); // full opacity leaves the drawer's own as it was
    EXPECT_EQ(image.Pixel(1, 1) >> 24, 0x80u);
}

} // namespace
