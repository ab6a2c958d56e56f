/*
 * Checks a text light widget's starting state and its automatic sizing. The first test compares
 * the drawer's colours with the system colours, then paints the empty widget to see its background
 * or, when transparent, nothing. The second changes the text of a hosted widget and expects a new
 * size and a redraw.
 */
#include "WidgetPaintSupport.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include "graphics/widgets/TextLightWidget.h"
#include "gui/windows/WindowState.h"
#include "support/WindowSystemTest.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace LightWidgetTest;
using GUI::LightWidgets::CTextLightWidget;

Core::CColor SystemColor(int kind) {
    const auto rgb = GUI::GetSystemColor(kind);
    return Core::CColor(rgb[0], rgb[1], rgb[2]);
}

// Packs a colour as painted pixels are read, 0xAARRGGBB with full alpha: (0, 0, 255) becomes
// 0xFF0000FF.
std::uint32_t Opaque(const Core::CColor& color) {
    return 0xFF000000u | (std::uint32_t(color.r) << 16) | (std::uint32_t(color.g) << 8) | color.b;
}

using TextLightWidget = CWindowSystemTest;

TEST_F(TextLightWidget, StartsEmptyInTheSystemColours) {
    for (bool transparent : {false, true}) {
        CTextLightWidget widget(transparent, false);
        EXPECT_STREQ(widget.GetText().GetValue(), "");
        EXPECT_EQ(&widget.GetGraphics(), &widget.GetDrawer());
        EXPECT_EQ(widget.GetDrawer().GetTextColor(), SystemColor(0));
        EXPECT_EQ(widget.GetDrawer().GetBackgroundColor(), SystemColor(3));
        EXPECT_EQ(widget.IsTransparent(), transparent);

        widget.SetSize(C2DSize(30, 20));
        const WidgetTest::CPainted painted(widget, C2DSize(40, 30));
        // The first and last pixel of the 30 x 20 area.
        for (const C2DPoint p : {C2DPoint(0, 0), C2DPoint(29, 19)})
            EXPECT_EQ(painted.Pixel(p.x, p.y), transparent ? 0u : Opaque(SystemColor(3)))
                << transparent;
        EXPECT_EQ(painted.Pixel(30, 20), 0u); // only its own area
    }
}

TEST_F(TextLightWidget, AnAutoSizedWidgetFollowsItsText) {
    CFakeHostWidget hostWidget;
    CFakeInputManager host;
    CTextLightWidget widget(true, true);
    widget.SetHost(&hostWidget, &host);
    const C2DSize empty = widget.GetSize();
    // Even without text the box is 3 wide, not 0.
    EXPECT_EQ(empty.width, 3);

    hostWidget.invalidated.clear();
    widget.GetText().SetValue("Fenno Wah");
    const C2DSize grown = widget.GetSize();
    EXPECT_EQ(grown, widget.GetDrawer().ComputeTextBoxSize(0));
    EXPECT_GT(grown.width, 20);
    // One line of text is as high as none, so only the width grows.
    EXPECT_EQ(grown.height, empty.height);
    EXPECT_FALSE(hostWidget.invalidated.empty()); // the new text is drawn
    // Detaches the widget while the fake host objects still exist.
    widget.SetHost(nullptr, nullptr);
}

} // namespace
