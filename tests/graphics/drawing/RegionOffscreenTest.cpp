/*
 * Tests simple regions and offscreen bitmaps against a window system, which the shared fixture
 * stands for. Regions are compared by their bounding boxes after clipping, cloning and moving.
 * Offscreens are made with and without a reference surface, and painting is verified by reading
 * the bitmap's memory directly.
 */
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Offscreen.h"
#include "graphics/drawing/Region.h"
#include "support/WindowSystemTest.h"
#include "win/Bitmaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using namespace Tovik::Graphics;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;

using Regions = CWindowSystemTest;
using Offscreens = CWindowSystemTest;

TEST_F(Regions, HoldClipAndTestAnArea) {
    CSimple2DRegion empty(C2DRectangle(10, 20, 0, 5));
    EXPECT_TRUE(empty.IsEmpty());
    // An empty region does not keep its origin: the box is all zeros and not at (10, 20).
    EXPECT_EQ(empty.GetBoundingBox(), C2DRectangle());

    CSimple2DRegion region(C2DRectangle(10, 20, 30, 40));
    EXPECT_FALSE(region.IsEmpty());
    // The region spans x 10 to 40 and y 20 to 60, the argument x 0 to 20 and y 0 to 30, so 10 x 10
    // is shared. The query returns a rectangle, whereas Intersect below changes the region itself.
    EXPECT_EQ(region.GetIntersection(C2DRectangle(0, 0, 20, 30)), C2DRectangle(10, 20, 10, 10));
    EXPECT_EQ(region.GetIntersection(C2DRectangle(100, 100, 5, 5)), C2DRectangle());
    EXPECT_EQ(region.GetBoundingBox(), C2DRectangle(10, 20, 30, 40)); // unchanged

    std::unique_ptr<ISimple2DRegion> clone(region.Clone());
    // Moving the clone must leave the original in place, so the two cannot share one native
    // region.
    clone->Offset(C2DPoint(5, -5));
    EXPECT_EQ(clone->GetBoundingBox(), C2DRectangle(15, 15, 30, 40));
    EXPECT_EQ(region.GetBoundingBox(), C2DRectangle(10, 20, 30, 40));

    region.Intersect(C2DRectangle(0, 0, 15, 25));
    EXPECT_EQ(region.GetBoundingBox(), C2DRectangle(10, 20, 5, 5));
    region.Intersect(C2DRectangle(100, 100, 5, 5));
    EXPECT_TRUE(region.IsEmpty());
}

TEST_F(Offscreens, WithoutASideThereIsNoBitmap) {
    for (const C2DSize& size : {C2DSize(0, 100), C2DSize(100, 0)}) {
        CDDBOffscreen offscreen(size);
        EXPECT_EQ(offscreen.GetSystemHandle(), nullptr);
        // One missing side empties both: the size reads 0 x 0 and not 0 x 100.
        EXPECT_EQ(offscreen.GetSize(), C2DSize());
        EXPECT_EQ(offscreen.CreateDrawSurface(), nullptr);
    }
}

TEST_F(Offscreens, FollowTheReferenceSurfacesBitmap) {
    // On the screen: a device-dependent bitmap that can be drawn on.
    CDDBOffscreen screen(C2DSize(8, 6));
    ASSERT_NE(screen.GetSystemHandle(), nullptr);
    EXPECT_EQ(screen.GetSize(), C2DSize(8, 6));
    std::unique_ptr<IDrawSurface> screenSurface(screen.CreateDrawSurface());
    EXPECT_NE(screenSurface, nullptr);

    // On a 32-bit section's surface: a 32-bit section whose surface draws into its memory.
    CDIBBitmap section(C2DSize(4, 4), 32);
    std::unique_ptr<IDrawSurface> reference(section.CreateDrawSurface());
    ASSERT_NE(reference, nullptr);
    // Only the pixel format follows the reference; the size stays the requested 5 x 3, not the
    // section's 4 x 4.
    CDDBOffscreen offscreen(C2DSize(5, 3), reference.get());
    ASSERT_NE(offscreen.GetSystemHandle(), nullptr);
    EXPECT_EQ(offscreen.GetSize(), C2DSize(5, 3));
    EXPECT_EQ(GetBitmapBitsPerPixel(offscreen.GetSystemHandle()), 32);
    auto* bits = static_cast<const std::uint32_t*>(GetBitmapBits(offscreen.GetSystemHandle()));
    ASSERT_NE(bits, nullptr);
    {
        // The inner block destroys the surface after its flush, so drawing has ended before the
        // memory is read.
        std::unique_ptr<IDrawSurface> surface(offscreen.CreateDrawSurface(reference.get()));
        ASSERT_NE(surface, nullptr);
        surface->GetSource().SetRGB(1, 0, 0);
        surface->Paint();
        surface->Flush();
    }
    // GDI may hold back drawing calls in a batch; a section's memory is up to date only after this
    // call.
    Tovik::Platform::Win::GdiFlush();
    // Element 14 is the last of the 5 x 3 pixels, so the paint reached the end of the bitmap.
    // Opaque red is stored as 0xFFFF0000.
    EXPECT_EQ(bits[5 * 3 - 1], 0xFFFF0000u);
}

} // namespace
