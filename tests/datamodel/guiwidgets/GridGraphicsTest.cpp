/*
 * Checks where the grid graphics puts its lines by painting them and reading the picture back.
 * Most tests connect a parameter info to the x axis, choose positions, zoom or subdivisions, and
 * compare the string from PaintColumns, one letter per pixel column. The last test paints nothing
 * and instead counts the redraw requests and notifications that setters cause. Configuration on
 * the grid has to precede the paint, since PaintColumns sets only size, colours and the y lines.
 */
#include "datamodel/guiwidgets/GUIGrid.h"

#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;
using Core::CColor;
using Objects::CParamInfo;

// The grid's line kinds, told apart by colour on a one-row paint of the x axis.
std::string PaintColumns(CGUIGrid& grid, int width) {
    CGridGraphics& graphics = grid.GetGridGraphics();
    graphics.SetSize(C2DSize(width, 1));
    graphics.SetColor(CColor(255, 0, 0));
    graphics.SetSubdivColor(CColor(0, 255, 0));
    graphics.SetOriginColor(CColor(0, 0, 255));
    graphics.SetYLinesOn(false);
    // One row is enough because the y lines are off, so each x line covers exactly one pixel of
    // it.
    DrawingTest::SImage image(width, 1);
    Graphics::CairoDrawSurface surface(image.cairo);
    surface.GetSettings().SetAntialias(1);
    graphics.Draw(surface);
    std::string columns;
    for (int x = 0; x < width; ++x) {
        // The mask drops alpha, so an undrawn pixel reads as '.'. A blend of two colours matches
        // no case and becomes '?', which fails the comparison.
        switch (image.Pixel(x, 0) & 0xFFFFFF) {
        case 0xFF0000:
            columns += 'M';
            break;
        case 0x00FF00:
            columns += 's';
            break;
        case 0x0000FF:
            columns += 'O';
            break;
        case 0:
            columns += '.';
            break;
        default:
            columns += '?';
        }
    }
    return columns;
}

// The expected row: main lines every tenth, subdivisions between them, the origin at o.
std::string Expected(int origin) {
    std::string columns;
    // The order of the conditions is the drawing priority: the origin hides a main line, and a
    // main line hides a subdivision. Column 50 is 'O' with origin 50, otherwise 'M'.
    for (int x = 0; x <= 100; ++x)
        columns += x == origin ? 'O' : x % 10 == 0 ? 'M' : x % 5 == 0 ? 's' : '.';
    return columns;
}

// With 11 positions over 101 columns the main lines are 10 pixels apart and the single subdivision
// falls 5 pixels after each. The origin column is the default value times 100.
TEST(GridGraphics, LinesCountOutwardsFromTheOrigin) {
    const struct {
        double defaultValue;
        int originColumn;
    } cases[] = {{0.0, 0}, {0.5, 50}, {1.0, 100}};
    for (const auto& c : cases) {
        CParamInfo info(2, 0, 1, c.defaultValue);
        CGUIGrid grid;
        grid.GetXConfig().Connect(&info);
        grid.GetXConfig().SetPositionsCount(11);
        grid.GetGridGraphics().SetXSubdivCount(1);
        EXPECT_EQ(PaintColumns(grid, 101), Expected(c.originColumn)) << c.defaultValue;
    }
}

TEST(GridGraphics, DegenerateAxes) {
    CParamInfo info(2, 0, 1, 0.5);
    CGUIGrid grid;
    grid.GetXConfig().Connect(&info);
    grid.GetXConfig().SetPositionsCount(1); // the origin line only (the one position is 0)
    EXPECT_EQ(PaintColumns(grid, 11), "O..........");
    grid.GetXConfig().SetPositionsCount(-1); // a line on every pixel
    EXPECT_EQ(PaintColumns(grid, 11), "MMMMMOMMMMM");
    grid.GetXConfig().SetPositionsCount(11);
    EXPECT_EQ(PaintColumns(grid, 1), "O"); // one pixel: no endless walk
    // Zoom 2 shows the lower half: 6 visible positions, lines every fifth of the width, the
    // origin value at the right edge.
    grid.GetXConfig().SetZoom(2);
    // No subdivisions, so the columns between the main lines stay empty: a step of 0.1 in the
    // visible 0 to 0.5 is 2 of the 10 pixel steps.
    grid.GetGridGraphics().SetXSubdivCount(0);
    EXPECT_EQ(PaintColumns(grid, 11), "M.M.M.M.M.O");
}

TEST(GridGraphics, AWideIntegerAxisDrawsOneLinePerPixel) {
    CParamInfo info(1, 0, 1e7, 0);
    CGUIGrid grid;
    grid.GetXConfig().Connect(&info);
    grid.GetXConfig().SetPositionsCount(10000001);
    // The largest int count makes positions times subdivisions far exceed 32 bits. Walking every
    // position would also break the time limit below, so the work has to depend on the 6 pixels.
    grid.GetGridGraphics().SetXSubdivCount(2147483647);
    const auto start = Tovik::Testing::ThreadTime();
    EXPECT_EQ(PaintColumns(grid, 6), "OMMMMM");
    EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(2));
}

TEST(GridGraphics, CurveGridFollowsItsViewerAndSettersRedrawOnce) {
    CGUICurveGridViewer widget;
    EXPECT_EQ(&widget.GetGraphics(), &widget.GetGridGraphics());
    EXPECT_FALSE(widget.IsMouseSensitive());
    CGridGraphics& graphics = widget.GetGridGraphics();
    graphics.SetSize(C2DSize(50, 20));
    SRedrawCounter counter;
    graphics.GetInvalidateEvent().AddListener(&counter);
    graphics.GetExtraPixelsChangedEvent().AddListener(&counter);
    // The first call changes the count and requests a redraw; the repeated value must not. With
    // the line width that makes 2.
    graphics.SetXSubdivCount(3);
    graphics.SetXSubdivCount(3);
    graphics.SetOriginLineWidth(2);
    EXPECT_EQ(counter.redraws, 2);
    widget.GetCurveViewer().GetXConfig().SetZoom(3);
    EXPECT_EQ(counter.redraws, 3);
    EXPECT_EQ(counter.notifications, 1);
    // The counter is declared after the widget and so is destroyed first; it must leave both
    // events before that.
    graphics.GetExtraPixelsChangedEvent().RemoveListener(&counter);
    graphics.GetInvalidateEvent().RemoveListener(&counter);
    // Zoom 3 on a width of 50 needs 150 pixels, 100 more than are visible. The y axis is not
    // zoomed.
    EXPECT_DOUBLE_EQ(graphics.GetXExtraPixels(), 100);
    EXPECT_DOUBLE_EQ(graphics.GetYExtraPixels(), 0);
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
