/*
 * Checks the behaviour shared by graphics built on C2DGraphicsBase: size and redraw notifications,
 * hit tests, clipping out opaque areas, and deletion through an owning action. Small local types
 * stand in for collaborators: an opaque graphics that can count its destructions, and two
 * listeners that record what the events deliver. Listeners are registered by address, so the tests
 * that add them remove them again before the locals go away.
 */
#include "DrawingTestSupport.h"

#include "core/Command.h"
#include "datamodel/info/ActionInfo.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/Graphics2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Tovik::Graphics;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;

// An opaque graphics that counts its destructions.
class COpaque : public C2DGraphicsBase {
public:
    explicit COpaque(int* destroyed = nullptr)
        : m_destroyed(destroyed) {}
    // The counter belongs to the test and must outlive the graphics, since it is written during
    // destruction; null means nobody is counting.
    ~COpaque() override {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void Draw(IDrawSurface&) override {}
    bool HitTest(const C2DPoint&) override { return true; }
    bool IsTransparent() override { return false; }

private:
    int* m_destroyed;
};

struct SCounter : Tovik::Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
};

// Keeps the notified rectangles in order of arrival. With reenter set, the first one triggers a
// nested notification from inside Execute.
struct SRecorder : Tovik::Core::TIArgCommand<const C2DRectangle&> {
    void Execute(const C2DRectangle& r) override {
        seen.push_back(r);
        // The rectangle is stored before this test, so the size is 1 only during the first call
        // and the nesting cannot repeat.
        if (reenter != nullptr && seen.size() == 1)
            reenter->Notify(C2DRectangle(1, 2, 3, 4));
    }
    std::vector<C2DRectangle> seen;
    CRedrawRequestEvent* reenter = nullptr;
};

TEST(Graphics2D, SizeChangesAreClampedAndNotified) {
    COpaque graphics;
    SCounter changes;
    graphics.GetSizeChangedEvent().AddListener(&changes);
    graphics.SetSize(C2DSize(-5, 10));
    EXPECT_EQ(graphics.GetSize(), C2DSize(0, 10));
    // The stored size becomes (0, 10) and one change is reported; setting that same size next
    // reports none.
    EXPECT_EQ(changes.count, 1);
    graphics.SetSize(C2DSize(0, 10));
    EXPECT_EQ(changes.count, 1);
    graphics.SetSize(C2DSize(-5, 10)); // differs from the stored size before clamping
    EXPECT_EQ(changes.count, 2);
    EXPECT_FALSE(graphics.SetOpacity(0.5));
    graphics.GetSizeChangedEvent().RemoveListener(&changes);
}

TEST(Graphics2D, InvalidateAsksForTheWholeAreaOnce) {
    COpaque graphics;
    SRecorder inner, outer;
    inner.reenter = &graphics.GetInvalidateEvent();
    graphics.GetInvalidateEvent().AddListener(&inner);
    graphics.GetInvalidateEvent().AddListener(&outer);
    graphics.Invalidate(); // size (0, 0): still notified
    // The re-entered listener is not run again by its own notification; the other one is.
    EXPECT_EQ(inner.seen, std::vector<C2DRectangle>{C2DRectangle()});
    // The inner listener runs first, and its nested notification reaches the outer one before the
    // original does, so the original empty rectangle comes last here.
    EXPECT_EQ(outer.seen, (std::vector<C2DRectangle>{C2DRectangle(1, 2, 3, 4), C2DRectangle()}));
    inner.reenter = nullptr;
    graphics.SetSize(C2DSize(7, 8));
    graphics.Invalidate();
    // The rectangle starts at the origin, in the graphics' own coordinates, and spans the current
    // size.
    EXPECT_EQ(inner.seen.back(), C2DRectangle(0, 0, 7, 8));
    graphics.GetInvalidateEvent().RemoveListener(&inner);
    graphics.GetInvalidateEvent().RemoveListener(&outer);
}

// With a size of 10 by 5 the hit area is half-open: x = 9 is inside, while x = 10 and y = 5 are
// already outside.
TEST(Graphics2D, EmptyGraphicsHitInsideWhenMouseSensitive) {
    struct SCase {
        bool sensitive;
        C2DPoint point;
        bool hit;
    } cases[] = {{true, {9, 0}, true},
                 {true, {10, 0}, false},
                 {true, {0, 5}, false},
                 {true, {-1, 0}, false},
                 {false, {0, 0}, false}};
    for (const SCase& c : cases) {
        // The first argument decides IsTransparent, the second whether hit tests can succeed at
        // all.
        C2DEmptyGraphics graphics(true, c.sensitive);
        graphics.SetSize(C2DSize(10, 5));
        EXPECT_EQ(graphics.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
        EXPECT_TRUE(graphics.SetOpacity(0.5));
    }
    EXPECT_TRUE(C2DEmptyGraphics(true, true).IsTransparent());
    EXPECT_FALSE(C2DEmptyGraphics(false, true).IsTransparent());
}

// Where the 3 by 3 graphics sits at (4, 4) it covers pixels 4 to 6 both ways, so (5, 5) tells
// whether its area was clipped out.
TEST(Graphics2D, OnlyOpaqueGraphicsClipOutWhatTheyCover) {
    struct SCase {
        bool opaque;
        C2DPoint origin;
        C2DRectangle clip;
        bool paintedAt5;
    } cases[] = {{true, {4, 4}, {0, 0, 20, 20}, false},
                 {false, {4, 4}, {0, 0, 20, 20}, true},
                 {true, {4, 4}, {10, 10, 5, 5}, true},    // covered part outside the clip
                 {true, {30, 30}, {0, 0, 20, 20}, true}}; // entirely outside
    for (const SCase& c : cases) {
        DrawingTest::SImage image(20, 20);
        CairoDrawSurface surface(image.cairo);
        COpaque opaque;
        C2DEmptyGraphics transparent(true, true);
        // The cast gives both branches one type, so the reference binds to the chosen object
        // itself.
        C2DGraphicsBase& graphics = c.opaque ? static_cast<C2DGraphicsBase&>(opaque) : transparent;
        graphics.SetSize(C2DSize(3, 3));
        // Must come before the painting, which then fills whatever the surface's clip still lets
        // through.
        graphics.ClipOutOpaqueArea(surface, c.origin, c.clip);
        surface.GetSource().SetRGB(1, 0, 0);
        surface.Paint();
        EXPECT_EQ(image.Pixel(5, 5) != 0, c.paintedAt5);
        // This pixel lies outside the graphics in each case. In the third it also lies outside the
        // clip argument, so that argument must not become the surface's own clip.
        EXPECT_NE(image.Pixel(0, 0), 0u);
    }
}

TEST(Graphics2D, OwnedActionIconsAreDeletedAsGraphics) {
    int destroyed = 0;
    {
        // The block ends the action's life before the count is read; a result of 1 means the
        // icon's destructor ran exactly once.
        Tovik::DataModel::Objects::CActionInfo action("Open", nullptr, new COpaque(&destroyed),
                                                      true);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
