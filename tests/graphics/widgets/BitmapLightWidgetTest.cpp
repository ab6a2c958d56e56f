/*
 * Checks how the settings of an image element reach a bitmap light widget: its size, its hit area,
 * its draw mode and what it paints. The table-driven tests build a fresh widget for each row, pass
 * it through SetUpImageElement and read the result back from the widget and its image graphics.
 * The last test puts the widget under a hosted root, so that a redraw request can be followed from
 * the graphics to the rectangle the host records.
 */
#include "WidgetPaintSupport.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include "graphics/drawing/GraphicsTestSupport.h"
#include "graphics/widgets/BitmapLightWidget.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace LightWidgetTest;
using GUI::LightWidgets::CBitmapLightWidget;
using GUI::LightWidgets::SImageElement;

TEST(BitmapLightWidget, ImageElementSizes) {
    // A 10 x 8 image, a skin scale of 1.5.
    const struct {
        bool found;
        std::optional<double> width;
        std::optional<double> height;
        // A given dimension is multiplied by the skin scale: width 30 gives 45, height 5 gives 7.5
        // and ends as 8. An absent one takes the image's own unscaled size, or 0 without an image.
        C2DSize size;
    } cases[] = {
        {true, {}, {}, {10, 8}}, {true, 30, {}, {45, 8}}, {true, 30, 5, {45, 8}},
        {false, {}, {}, {0, 0}}, {false, 4, 6, {6, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.found << " " << c.width.value_or(-1) << " " << c.height.value_or(-1));
        CBitmapLightWidget widget;
        SImageElement element;
        if (c.found)
            element.image = new DrawingTest::CFakeImage({10, 8}, Core::CColor(0, 0, 255));
        element.mask = new DrawingTest::CHalfMask(10);
        element.width = c.width;
        element.height = c.height;
        GUI::LightWidgets::SetUpImageElement(widget, element, 1.5);
        EXPECT_EQ(widget.GetSize(), c.size);
        EXPECT_EQ(widget.GetImageGraphics().GetSize(), c.size);
        // The mask answers the left half; a missing image is never hit.
        EXPECT_EQ(widget.GetImageGraphics().HitTest(C2DPoint(2, 2)), c.found);
        EXPECT_FALSE(widget.GetImageGraphics().HitTest(C2DPoint(7, 2)));
    }
}

TEST(BitmapLightWidget, StretchWinsOverRepeat) {
    const struct {
        bool repeat;
        bool stretch;
        int mode;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
    for (const auto& c : cases) {
        CBitmapLightWidget widget;
        SImageElement element;
        element.repeat = c.repeat;
        element.stretch = c.stretch;
        GUI::LightWidgets::SetUpImageElement(widget, element, 1.0);
        EXPECT_EQ(widget.GetImageGraphics().GetDrawMode(), c.mode);
    }
}

TEST(BitmapLightWidget, ShowsItsImageAndRedrawsWhenItsGraphicsAsk) {
    CFakeHostWidget hostWidget;
    CFakeInputManager host;
    CTestLightWidget root({100, 80});
    root.SetHost(&hostWidget, &host);
    CBitmapLightWidget widget;
    root.InsertChild(&widget, false, nullptr);
    widget.SetPosition(C2DPoint(2, 2));
    SImageElement element;
    element.image = new DrawingTest::CFakeImage({10, 8}, Core::CColor(0, 0, 255));
    GUI::LightWidgets::SetUpImageElement(widget, element, 1.0);
    EXPECT_FALSE(widget.IsTransparent());

    const WidgetTest::CPainted painted(widget, C2DSize(12, 12));
    EXPECT_EQ(painted.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(painted.Pixel(9, 7), 0xFF0000FFu);
    // The first pixel diagonally past the 10 x 8 image stays untouched.
    EXPECT_EQ(painted.Pixel(10, 8), 0u);

    hostWidget.invalidated.clear();
    widget.GetImageGraphics().SetDrawMode(1);
    // The whole widget, at its position (2, 2) in the root.
    EXPECT_EQ(hostWidget.invalidated, std::vector<C2DRectangle>{C2DRectangle(2, 2, 10, 8)});
    // The root must not keep a pointer to this stack widget, which is destroyed before it.
    root.RemoveChild(&widget);
    root.SetHost(nullptr, nullptr);
}

} // namespace
