/*
 * Paints rulers into a memory image and asks whether pixel rectangles hold ink, which checks where
 * labels stand without knowing the shapes of the glyphs. SRulerPaint does the whole paint in its
 * constructor, so a test first sets up the ruler's configuration and centring, then builds a paint
 * and queries it. The texts themselves come from the graphics object, which remembers the labels
 * of its last draw.
 */
#include "datamodel/guiwidgets/GUIRuler.h"

#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Tovik::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;
using Objects::CParamInfo;

// Which pixel columns (or rows) of a paint hold text.
struct SRulerPaint {
    // The size given here stays set on the graphics object after the paint, and it matches the
    // image so that pixel coordinates are ruler coordinates.
    SRulerPaint(CGUIRulerGraphics& graphics, C2DSize size)
        : image(size.width, size.height)
        , surface(image.cairo) {
        graphics.SetSize(size);
        graphics.SetColor(Core::CColor(255, 255, 255));
        graphics.Draw(surface);
    }
    // The ranges are half open: x1 and y1 are not looked at, so the image's width and height can
    // be passed as they are.
    bool Inked(int x0, int x1, int y0, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.Pixel(x, y) != 0)
                    return true;
        return false;
    }
    // The image must stay declared before the surface, which is initialised from the image's cairo
    // context.
    DrawingTest::SImage image;
    Graphics::CairoDrawSurface surface;
};

TEST(GUIRuler, LabelsSitAtTheAxisPositions) {
    CParamInfo info(2, 0, 1, 0);
    CGUIRuler ruler;
    EXPECT_FALSE(ruler.IsMouseSensitive());
    CGUIRulerGraphics& graphics = ruler.GetRulerGraphics();
    // Without centring a label starts at its position and runs to the right, which is why the ink
    // is looked for in 0..8 and 100..108.
    graphics.SetCentered(false);
    {
        SRulerPaint unbound(graphics, C2DSize(201, 20)); // no parameter information: nothing
        EXPECT_FALSE(unbound.Inked(0, 201, 0, 20));
        EXPECT_TRUE(graphics.GetDrawnLabels().empty());
    }
    ruler.GetConfig().Connect(&info);
    ruler.GetConfig().SetPositionsCount(3); // labels from x = 0, 100 and 200
    SRulerPaint paint(graphics, C2DSize(201, 20));
    EXPECT_TRUE(paint.Inked(0, 8, 0, 20));
    EXPECT_FALSE(paint.Inked(40, 98, 0, 20));
    EXPECT_TRUE(paint.Inked(100, 108, 0, 20));
    EXPECT_FALSE(paint.Inked(140, 198, 0, 20));
    // What it wrote, the origin's label first; a second draw writes them again, not more.
    const std::vector<std::string> labels = graphics.GetDrawnLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_NE(labels[1], labels[2]);
    SRulerPaint again(graphics, C2DSize(201, 20));
    EXPECT_EQ(graphics.GetDrawnLabels(), labels);
}

TEST(GUIRuler, CurveYScaleWritesUpwards) {
    CSquareCurve curve; // outlives the viewer's connection
    CGUIYCurveRuler ruler;
    ruler.GetCurveViewer().Connect(&curve);
    ruler.GetCurveViewer().GetYConfig().SetPositionsCount(2);
    CGUIRulerGraphics& graphics = ruler.GetRulerGraphics();
    graphics.SetCentered(true);
    SRulerPaint paint(graphics, C2DSize(40, 201)); // position 0 at the bottom, 1 at the top
    EXPECT_TRUE(paint.Inked(0, 40, 180, 201));
    // Two positions on 201 rows lie at rows 200 and 0, so the middle must stay empty.
    EXPECT_FALSE(paint.Inked(0, 40, 30, 170));
    EXPECT_TRUE(paint.Inked(0, 40, 0, 20));
}

TEST(GUIRuler, AWideIntegerAxisLabelsEachPixelOnce) {
    CParamInfo info(1, 0, 1e7, 0);
    CGUIRuler ruler;
    ruler.GetConfig().Connect(&info);
    // One position for each integer from 0 to 10000000. On 50 columns that is about 200000
    // positions to a column, so the labels are bounded by the width and the time must not grow
    // with the positions.
    ruler.GetConfig().SetPositionsCount(10000001);
    const auto start = Tovik::Testing::ThreadTime();
    SRulerPaint paint(ruler.GetRulerGraphics(), C2DSize(50, 20));
    EXPECT_TRUE(paint.Inked(0, 50, 0, 20));
    EXPECT_LE(ruler.GetRulerGraphics().GetDrawnLabels().size(), 50u);
    EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace Tovik::DataModel::GUIWidgets
