/*
 * Checks how a graphics light widget treats the content it displays. Ownership is a constructor
 * flag, tested with a fill that reports its own deletion. Size travels both ways, from content to
 * widget and from widget to content, and a redraw request from the content arrives at the host as
 * the widget's rectangle. Painted pixels and hit tests show what filled and empty contents amount
 * to.
 */
#include "WidgetPaintSupport.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include "graphics/drawing/ColorDrawer.h"
#include "graphics/widgets/GraphicsLightWidget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace LightWidgetTest;
using GUI::LightWidgets::CGraphicsLightWidget;

// A colour fill that tells when it is deleted.
class CWatchedFill : public Graphics::CColorDrawer {
public:
    // The flag is written from the destructor, so it must outlive the fill; the tests declare it
    // first.
    explicit CWatchedFill(bool* deleted)
        : CColorDrawer(Core::CColor(255, 0, 0), true)
        , m_deleted(deleted) {}
    ~CWatchedFill() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

TEST(GraphicsLightWidget, DeletesOnlyAnOwnedContent) {
    bool deleted = false;
    CWatchedFill borrowed(&deleted);
    delete new CGraphicsLightWidget(&borrowed, false);
    EXPECT_FALSE(deleted);
    // A widget that stayed registered with its content would be notified here after its deletion.
    borrowed.SetSize(C2DSize(2, 2)); // still alive and listened to by nobody

    bool ownedDeleted = false;
    delete new CGraphicsLightWidget(new CWatchedFill(&ownedDeleted), true);
    EXPECT_TRUE(ownedDeleted);
}

TEST(GraphicsLightWidget, FollowsItsContentsSizeAndRedrawRequests) {
    CFakeHostWidget hostWidget;
    CFakeInputManager host;
    CTestLightWidget root({100, 80});
    root.SetHost(&hostWidget, &host);
    // Declared before the widget that borrows it, and so destroyed after it.
    Graphics::CColorDrawer fill(Core::CColor(0, 0, 255), true);
    CGraphicsLightWidget widget(&fill, false);
    root.InsertChild(&widget, false, nullptr);
    widget.SetPosition(C2DPoint(5, 5));
    hostWidget.invalidated.clear();

    fill.SetSize(C2DSize(30, 20));
    EXPECT_EQ(widget.GetSize(), C2DSize(30, 20));
    // Resizing may have invalidated areas of its own; cleared so that only the colour change is
    // recorded.
    hostWidget.invalidated.clear();
    fill.SetColor(Core::CColor(0, 255, 0));
    EXPECT_EQ(hostWidget.invalidated, std::vector<C2DRectangle>{C2DRectangle(5, 5, 30, 20)});
    root.RemoveChild(&widget);
    root.SetHost(nullptr, nullptr);
}

// What a WIDGET element shows: an empty, mouse-sensitive placeholder without a background
// colour, a colour fill with one.
TEST(GraphicsLightWidget, WidgetElementContentsWithAndWithoutABackground) {
    struct SCase {
        bool withBackground;
        bool transparent;
        std::uint32_t pixel;
    } cases[] = {{false, true, 0u}, {true, false, 0xFF00FF00u}};
    for (const SCase& c : cases) {
        Graphics::I2DGraphics* content = nullptr;
        if (c.withBackground)
            content = new Graphics::CColorDrawer(Core::CColor(0, 255, 0), true);
        else
            content = new Graphics::C2DEmptyGraphics(true, true);
        CGraphicsLightWidget widget(content, true);
        widget.SetSize(C2DSize(10, 10));
        // Here the size goes the other way, from the widget to its content.
        EXPECT_EQ(content->GetSize(), C2DSize(10, 10));
        EXPECT_EQ(widget.IsTransparent(), c.transparent);
        EXPECT_TRUE(widget.HitTest(C2DPoint(9, 9)));
        // The right edge is exclusive: in a width of 10, x = 9 hits and x = 10 misses.
        EXPECT_FALSE(widget.HitTest(C2DPoint(10, 9)));

        const WidgetTest::CPainted painted(widget, C2DSize(12, 12));
        EXPECT_EQ(painted.Pixel(9, 9), c.pixel);
        EXPECT_EQ(painted.Pixel(10, 10), 0u);
    }
}

} // namespace
