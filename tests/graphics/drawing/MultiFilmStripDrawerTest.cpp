/*
 * Checks how a film strip drawer cuts one frame out of a strip, derives its own size from its
 * strips, passes hits on to a mask and decides when to redraw. Fill sets up a drawer over a single
 * recording strip, and DrawFrame draws one frame and returns the part of the strip that was
 * visible. Nothing is compared by pixel: the strip records clips and the mask records points, both
 * in the coordinates of the whole strip.
 */
#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include "core/Command.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/MultiFilmStripDrawer.h"
#include "graphics/drawing/SharedImageResource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Tovik::Graphics;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Rect = Tovik::Geometry::Rectangle<double>;

// A strip image that records the part of it each drawing shows (the clip, in its own
// coordinates).
class CRecordingStrip : public ISharedImageResource {
public:
    // The identity is only an address to compare: strips that return the same one count as showing
    // the same image.
    CRecordingStrip(C2DSize size, const void* identity)
        : m_size(size)
        , m_identity(identity) {}

    void Draw(IDrawSurface& surface) override {
        // By the time the strip is drawn, the drawer has shifted and clipped the surface, so the
        // extents seen from here are the frame's place in the strip.
        drawn.push_back(surface.GetClipping().GetClipExtents());
    }
    bool HitTest(const C2DPoint&) override { return true; }
    bool SetOpacity(double) override { return false; }
    C2DSize GetSize() const override { return m_size; }
    ISharedBitmap* GetScaledBitmap(double) override { return nullptr; }
    bool IsTransparent() override { return false; }
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override { return m_identity; }

    std::vector<Rect> drawn;

private:
    C2DSize m_size;
    const void* m_identity;
};

// A mouse mask that records the points it is asked about.
struct SRecordingMask : I2DDrawer {
    void Draw(IDrawSurface&) override {}
    bool HitTest(const C2DPoint& point) override {
        hits.push_back(point);
        return true;
    }
    bool SetOpacity(double) override { return true; }
    // A reference to a list owned by the test, because the mask itself is handed to the catalog;
    // the list has to outlive the mask.
    std::vector<C2DPoint>& hits;
    explicit SRecordingMask(std::vector<C2DPoint>& record)
        : hits(record) {}
};

// A drawer over one strip with a recording mask; the drawer owns the strip, the test keeps a
// view of it.
CRecordingStrip* Fill(CMultiFilmStripDrawer& drawer, C2DSize size, int frames, bool vertical,
                      std::vector<C2DPoint>* hits = nullptr) {
    // The drawer's address serves as an identity that differs between drawers.
    auto* strip = new CRecordingStrip(size, &drawer);
    drawer.GetCatalog().SetImagesCount(1);
    drawer.GetCatalog().SetNormalImage(0, strip, hits ? new SRecordingMask(*hits) : nullptr);
    drawer.SetFrameCount(frames);
    drawer.SetVertical(vertical);
    // Comes last, as the size of a frame depends on the strip, the frame count and the direction
    // set before it.
    drawer.UpdateSize();
    return strip;
}

// The 200 x 200 target is larger than the frames drawn here, so the recorded clip is the frame's
// and not the target's. An empty rectangle is returned if the strip has never been drawn;
// otherwise the latest record counts.
Rect DrawFrame(CMultiFilmStripDrawer& drawer, CRecordingStrip& strip, int frame) {
    drawer.SetFrame(frame);
    DrawingTest::SImage image(200, 200);
    CairoDrawSurface surface(image.cairo);
    drawer.Draw(surface);
    return strip.drawn.empty() ? Rect() : strip.drawn.back();
}

TEST(FilmStrips, FramesAreCutAlongTheStrip) {
    CMultiFilmStripDrawer vertical;
    CRecordingStrip* strip = Fill(vertical, {30, 90}, 3, true);
    EXPECT_EQ(vertical.GetSize(), C2DSize(30, 30));
    // 90 / 3 gives frames 30 high, so frame 2 starts at 60.
    EXPECT_EQ(DrawFrame(vertical, *strip, 2), Rect(0, 60, 30, 30));

    // Declared before the drawers whose masks write to it, so it is destroyed after them.
    std::vector<C2DPoint> hits;
    CMultiFilmStripDrawer quarters;
    strip = Fill(quarters, {100, 20}, 4, false, &hits);
    EXPECT_EQ(quarters.GetSize(), C2DSize(25, 20));
    EXPECT_EQ(DrawFrame(quarters, *strip, 1), Rect(25, 0, 25, 20));
    EXPECT_TRUE(quarters.HitTest({0, 0}));
    ASSERT_EQ(hits.size(), 1u);
    // The mask covers the whole strip, so the point gets the offset of frame 1 added: 0 + 25.
    EXPECT_EQ(hits.back(), C2DPoint(25, 0));

    // Thirds of 100: drawn from 33.33, hit-tested with the truncated offset 33.
    CMultiFilmStripDrawer thirds;
    strip = Fill(thirds, {100, 20}, 3, false, &hits);
    EXPECT_NEAR(DrawFrame(thirds, *strip, 1).x, 100.0 / 3, 1e-9);
    EXPECT_TRUE(thirds.HitTest({2, 5}));
    // One record is left over from the quarters, as both masks write to the same list.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits.back(), C2DPoint(35, 5));
    // Outside the frame nothing reaches the mask.
    for (const C2DPoint point : {C2DPoint(33, 0), C2DPoint(0, 20), C2DPoint(-1, 0)})
        EXPECT_FALSE(thirds.HitTest(point));
    // 33 is the first column past a frame of 33 whole pixels and 20 the first row past its height;
    // the unchanged count shows that the mask was not asked.
    EXPECT_EQ(hits.size(), 2u);
}

TEST(FilmStrips, SizeComesFromTheLargestStrips) {
    CMultiFilmStripDrawer drawer;
    drawer.GetCatalog().SetImagesCount(3);
    drawer.GetCatalog().SetNormalImage(0, new CRecordingStrip({40, 60}, nullptr), nullptr);
    // Image 1 is left without a strip on purpose; it is the empty one selected at the end.
    drawer.GetCatalog().SetNormalImage(2, new CRecordingStrip({30, 90}, nullptr), nullptr);
    drawer.SetFrameCount(3);
    drawer.UpdateSize();
    // Width and height come from different strips: 40 from the first, and 90 / 3 = 30 from the
    // third.
    EXPECT_EQ(drawer.GetSize(), C2DSize(40, 30));

    // A frame count below 1 counts as 1: the whole strip, never a division by zero.
    for (const int count : {0, -2}) {
        drawer.SetFrameCount(count);
        EXPECT_EQ(drawer.GetFrameCount(), 1);
        drawer.UpdateSize();
        EXPECT_EQ(drawer.GetSize(), C2DSize(40, 90));
    }
    // An empty strip draws nothing, misses and is transparent.
    drawer.SetImageIndex(1);
    EXPECT_FALSE(drawer.HitTest({0, 0}));
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.SetOpacity(0.5));
}

TEST(FilmStrips, StatesShowingTheSameImageDoNotRedraw) {
    CMultiFilmStripDrawer drawer;
    // Only the addresses matter: two variables of equal value are still two identities.
    const int shared = 0;
    const int other = 0;
    drawer.GetCatalog().SetImagesCount(3);
    drawer.GetCatalog().SetNormalImage(0, new CRecordingStrip({10, 10}, &shared), nullptr);
    drawer.GetCatalog().SetNormalImage(1, new CRecordingStrip({10, 10}, &shared), nullptr);
    drawer.GetCatalog().SetNormalImage(2, new CRecordingStrip({10, 10}, &other), nullptr);
    DrawingTest::SRedrawCounter redraws(drawer);
    drawer.SetImageIndex(1);
    // The index did change, but both strips return the same native image.
    EXPECT_EQ(redraws.count, 0);
    drawer.SetImageIndex(2);
    EXPECT_EQ(redraws.count, 1);
    drawer.SetImageIndex(2);
    drawer.SetFrame(0);
    // Neither call changes anything: image 2 is already selected and frame 0 already shown.
    EXPECT_EQ(redraws.count, 1);
    drawer.SetFrame(3);
    EXPECT_EQ(redraws.count, 2);
    // The counter is declared after the drawer and so destroyed before it; it leaves the event
    // while both still exist.
    drawer.GetInvalidateEvent().RemoveListener(&redraws);
}

TEST(FilmStrips, PositionsPickTheNearestFrame) {
    struct SCase {
        double position;
        int frames;
        int frame;
    };
    // The results fit position * (frames - 1), rounded with halves going up: 0.5 * 63 = 31.5 gives
    // 32, and 0.49 * 1 gives 0. With one frame or none the answer is 0.
    const SCase cases[] = {{0.5, 64, 32}, {0.0, 64, 0}, {1.0, 64, 63}, {0.5, 2, 1},
                           {0.49, 2, 0},  {0.7, 1, 0},  {0.7, 0, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(CMultiFilmStripDrawer::FrameOfPosition(c.position, c.frames), c.frame)
            << c.position << " of " << c.frames;
}

} // namespace
