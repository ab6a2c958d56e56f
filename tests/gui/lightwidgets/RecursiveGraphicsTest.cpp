/*
 * Tests how a light widget's recursive graphics draw and hit-test a whole tree: visibility,
 * clipping, caching, opacity and blend modes. Each test builds a small tree, draws it onto an 80 x
 * 80 bitmap and then looks at the pixels or at how often each content was drawn. The draw counts
 * show whether a cache was used, which the pixels alone cannot tell. Roots live on the stack,
 * while children are allocated and handed over to their parent.
 */
#include "LightWidgetTestSupport.h"

#include "graphics/drawing/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using namespace LightWidgetTest;
using Graphics::IDrawSurface;

// An 80 x 80 target, cleared, and its pixels (premultiplied 0xAARRGGBB).
class RecursiveGraphics : public ::testing::Test {
protected:
    // Flushes first, because drawing may still be pending when the memory is read. A row is 80
    // pixels of 32 bits, and x and y must lie within 0 to 79.
    std::uint32_t Pixel(int x, int y) {
        surface->Flush();
        return static_cast<const std::uint32_t*>(target.GetData())[y * 80 + x];
    }
    void Draw(GUI::ILightWidget& widget) { widget.GetRecursiveGraphics().Draw(*surface); }
    // Whether drawing still works after the tree drew: a red square at (70, 70).
    bool LaterDrawingShows() {
        surface->GetPath().Clear();
        surface->GetPath().Rectangle(70, 70, 5, 5);
        surface->GetSource().SetRGB(1, 0, 0);
        surface->FillPath();
        return Pixel(72, 72) == 0xFFFF0000u;
    }

    // Declared before the surface that draws into it, so that it is destroyed after it.
    Graphics::CDIBBitmap target{{80, 80}, 32};
    std::unique_ptr<IDrawSurface> surface{target.CreateDrawSurface()};
};

constexpr SColor kRed{1, 0, 0, 1};
constexpr SColor kBlue{0, 0, 1, 1};

TEST_F(RecursiveGraphics, AHiddenWidgetDrawsNeitherItselfNorItsChildren) {
    CTestLightWidget root({40, 40}, kRed);
    auto* child = new CTestLightWidget({10, 10}, kBlue);
    root.InsertChild(child, true, nullptr);
    root.SetVisible(false);
    Draw(root);
    EXPECT_EQ(root.content.draws + child->content.draws, 0);
    root.SetVisible(true);
    child->SetVisible(false);
    Draw(root);
    EXPECT_EQ(root.content.draws, 1);
    EXPECT_EQ(child->content.draws, 0);
}

// While the root paints its own content, the test asks the clip about two points in the root's
// coordinates: (15, 15) under the child and (25, 25) beside it. Leaving out the part under a child
// is right just when the child will cover it completely.
TEST_F(RecursiveGraphics, OnlyOpaqueOverChildrenAreClippedOutOfTheirParentsPaint) {
    struct SCase {
        const char* name;
        float opacity;
        int blendMode;
        bool transparentWithOpaqueChild;
        bool hidden;
        double deviceScale;
        bool parentPaintsUnderChild;
    };
    const SCase cases[] = {
        {"opaque", 1.0f, 2, false, false, 1.0, false},
        {"faded", 0.99f, 2, false, false, 1.0, true},
        {"multiply", 1.0f, 14, false, false, 1.0, true},
        {"covered by its own child", 1.0f, 2, true, false, 1.0, false},
        {"hidden", 1.0f, 2, false, true, 1.0, true},
        {"fractional scale", 1.0f, 2, false, false, 1.5, true},
    };
    for (const SCase& c : cases) {
        // A fresh surface for each case, so that scales do not add up from one case to the next.
        surface.reset(target.CreateDrawSurface());
        surface->GetTransform().Scale(c.deviceScale, c.deviceScale);
        CTestLightWidget root({40, 40}, kRed);
        auto* child = new CTestLightWidget({10, 10}, kBlue);
        child->SetPosition({10, 10});
        child->SetOpacity(c.opacity);
        child->SetBlendMode(c.blendMode);
        child->SetVisible(!c.hidden);
        if (c.transparentWithOpaqueChild) {
            // The child itself claims to be transparent, but its own child is opaque and covers
            // its full 10 x 10, so the root must still leave that area out.
            child->content.transparent = true;
            auto* cover = new CTestLightWidget({10, 10}, kBlue);
            child->InsertChild(cover, true, nullptr);
        }
        root.InsertChild(child, true, nullptr);
        bool paintsUnderChild = false;
        bool paintsBeside = false;
        // Asked from inside the draw, since the clip is in force just for that time.
        root.content.onDraw = [&](IDrawSurface& s) {
            paintsUnderChild = s.GetClipping().IsInClip(15, 15);
            paintsBeside = s.GetClipping().IsInClip(25, 25);
        };
        Draw(root);
        EXPECT_EQ(paintsUnderChild, c.parentPaintsUnderChild) << c.name;
        EXPECT_TRUE(paintsBeside) << c.name;
    }
}

TEST_F(RecursiveGraphics, ChildrenOutsideTheClipAreSkipped) {
    CTestLightWidget root({40, 40}, kRed);
    auto* outside = new CTestLightWidget({10, 10}, kBlue);
    // Starts at x = 45, past the root's width of 40, so nothing of it can show. The other child
    // spans 35 to 45 and keeps the part up to 40.
    outside->SetPosition({45, 0});
    auto* across = new CTestLightWidget({10, 10}, kBlue);
    across->SetPosition({35, 35});
    root.InsertChild(outside, true, nullptr);
    root.InsertChild(across, true, nullptr);
    Draw(root);
    EXPECT_EQ(outside->content.draws, 0);
    EXPECT_EQ(across->content.draws, 1);
    EXPECT_EQ(Pixel(37, 37), 0xFF0000FFu);
    EXPECT_EQ(Pixel(41, 41), 0u); // clipped to the parent
}

// The root's draw count tells when the cache was filled again: once for three paints, then once
// more after each of the three changes below, however many paints follow.
TEST_F(RecursiveGraphics, ABufferedWidgetRedrawsItsCacheOnlyAfterAnInvalidation) {
    CTestLightWidget root({40, 40}, kRed);
    auto* child = new CTestLightWidget({10, 10}, kBlue);
    root.InsertChild(child, true, nullptr);
    root.SetBuffered(true);
    for (int i = 0; i < 3; ++i)
        Draw(root);
    EXPECT_EQ(root.content.draws, 1);
    EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);

    child->content.RequestRedraw({0, 0, 2, 2}); // reaches the parent's cache
    Draw(root);
    Draw(root);
    EXPECT_EQ(root.content.draws, 2);

    // The 40 x 40 widget now needs 80 x 80 pixels, so the old cache cannot be reused.
    surface->GetTransform().Scale(2, 2); // a new pixel size: a new cache
    Draw(root);
    Draw(root);
    EXPECT_EQ(root.content.draws, 3);

    root.SetBuffered(false);
    root.SetBuffered(true); // the cache went with the flag
    Draw(root);
    EXPECT_EQ(root.content.draws, 4);
}

// The root is faded but not marked as buffered. It has to be put together with its child before
// the opacity is applied, yet its content is drawn anew for each of the two paints.
TEST_F(RecursiveGraphics, AFadedWidgetWithChildrenIsCompositedFromItsCacheAtEveryPaint) {
    CTestLightWidget root({40, 40}, kRed);
    root.InsertChild(new CTestLightWidget({10, 10}, kBlue), true, nullptr);
    root.SetOpacity(0.5f);
    Draw(root);
    // Without clearing, the second paint would blend over the first and the alpha would come to
    // about 0.75 instead of 0.5.
    target.Clear();
    Draw(root);
    EXPECT_EQ(root.content.draws, 2);
    const std::uint32_t pixel = Pixel(20, 20);
    // Half of 255 is 127.5, so either rounding is accepted. Red has the same value as alpha
    // because the pixels are premultiplied.
    EXPECT_NEAR(static_cast<int>(pixel >> 24), 0x80, 1);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0x80, 1);

    // The draw count stays at 2: at zero opacity not even the content is drawn.
    root.SetOpacity(0.0f); // needs the cache: nothing at all
    target.Clear();
    Draw(root);
    EXPECT_EQ(root.content.draws, 2);
    EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST_F(RecursiveGraphics, AZeroSizedWidgetOrCacheDrawsNothingAndLaterDrawingWorks) {
    struct SCase {
        const char* name;
        C2DSize size;
        double deviceScale;
    };
    const SCase cases[] = {
        {"zero size", {0, 0}, 1.0},
        {"zero width", {0, 10}, 1.0},
        {"cache rounds to no pixel", {1, 1}, 0.4},
    };
    for (const SCase& c : cases) {
        surface.reset(target.CreateDrawSurface());
        target.Clear();
        surface->SaveState();
        surface->GetTransform().Scale(c.deviceScale, c.deviceScale);
        CTestLightWidget root(c.size, kBlue);
        // The child is larger than the root and the opacity below calls for a cache, so both a
        // missing clip and a failed empty cache would show.
        root.InsertChild(new CTestLightWidget({10, 10}, kBlue), true, nullptr);
        root.SetOpacity(0.5f);
        Draw(root);
        // Removes the scale again, because the red square below is placed and read in device
        // pixels.
        surface->RestoreState();
        EXPECT_EQ(Pixel(0, 0), 0u) << c.name;
        EXPECT_TRUE(LaterDrawingShows()) << c.name;
    }
}

// Only the grandchild can be hit. It sits at (10, 10) plus (2, 2) and is 4 wide, so it covers 12
// to 16: (13, 13) hits it, (11, 11) meets the child alone and (30, 30) the root alone.
TEST_F(RecursiveGraphics, HitTestsReachThroughTransparentChildren) {
    CTestLightWidget root({40, 40});
    root.content.hittable = false;
    auto* child = new CTestLightWidget({20, 20});
    child->SetPosition({10, 10});
    child->content.hittable = false;
    auto* grandchild = new CTestLightWidget({4, 4});
    grandchild->SetPosition({2, 2});
    child->InsertChild(grandchild, true, nullptr);
    root.InsertChild(child, true, nullptr);

    Graphics::I2DGraphics& graphics = root.GetRecursiveGraphics();
    EXPECT_TRUE(graphics.HitTest({13, 13}));
    EXPECT_FALSE(graphics.HitTest({11, 11}));
    EXPECT_FALSE(graphics.HitTest({30, 30}));
    EXPECT_FALSE(root.HitTest({13, 13})); // the widget's own test leaves its children out
}

// The return value says whether the opacity was taken. A plain leaf refuses, a leaf whose content
// can fade accepts, one with a child refuses again, and buffering makes it accept once more.
TEST_F(RecursiveGraphics, OpacityWithoutABufferIsTakenOnlyByALeafThatFadesItself) {
    CTestLightWidget leaf({10, 10}, kBlue);
    EXPECT_FALSE(leaf.GetRecursiveGraphics().SetOpacity(0.5));
    leaf.content.canFade = true;
    EXPECT_TRUE(leaf.GetRecursiveGraphics().SetOpacity(0.5));
    EXPECT_EQ(leaf.GetOpacity(), 0.5f);
    Draw(leaf); // faded by the content itself, straight onto the target
    EXPECT_NEAR(static_cast<int>(Pixel(5, 5) >> 24), 0x80, 1);

    leaf.InsertChild(new CTestLightWidget({2, 2}), true, nullptr);
    EXPECT_FALSE(leaf.GetRecursiveGraphics().SetOpacity(0.7));
    leaf.SetBuffered(true);
    EXPECT_TRUE(leaf.GetRecursiveGraphics().SetOpacity(0.7));
}

} // namespace
