/*
 * Lays nine images out as a box, draws it and reads back which image, and which of its pixels,
 * landed where. Cells are numbered row by row from the top left, so 0, 2, 6 and 8 are the corners
 * and 4 is the centre. Each image carries a tag made from its cell number, which lets a drawn
 * pixel be traced to its cell. The tests cover the layout, fractional scales, boxes too small for
 * their corners, missing images, and hit testing and clipping.
 */
#include "datamodel/guiwidgets/GUIImageGroupBox.h"

#include "core/text/Color.h"
#include "datamodel/guiwidgets/ImageWidgetTestSupport.h"
#include "graphics/drawing/DrawSurface.h"

#include <gtest/gtest.h>

#include <bitset>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CGUIImageGroupBox;
using GUIWidgets::CImageGroupBoxGraphics;
using GUIWidgets::CRedrawLog;
using GUIWidgets::CRendered;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Graphics::CImageGraphics;

// The tags run from 0x10 to 0x18, so no cell has a tag of 0.
std::uint8_t TagOf(int cell) {
    return static_cast<std::uint8_t>(0x10 + cell);
}

// The cells whose bits are set get a 10 x 10 image tagged with the cell's number.
void GiveImages(CImageGroupBoxGraphics& box, std::bitset<9> present = 0x1FF, int side = 10) {
    // All nine cells are set in each call, so a cell whose bit is clear loses any image it had
    // before.
    for (int cell = 0; cell < 9; ++cell)
        box.SetImage(cell,
                     present[cell] ? GUIWidgets::TaggedImage(side, side, TagOf(cell)) : nullptr,
                     nullptr);
}

TEST(ImageGroupBox, CornersKeepTheirSizeAndEdgesAndCentreFillTheRest) {
    CGUIImageGroupBox widget;
    auto& box = widget.GetBoxGraphics();
    GiveImages(box);
    box.SetSize({100, 60});
    EXPECT_FALSE(widget.IsMouseSensitive());
    EXPECT_EQ(widget.GetSize(), C2DSize(100, 60));

    // The corners take 10 pixels at each end, which leaves 100 - 20 = 80 by 60 - 20 = 40 for the
    // centre.
    const C2DRectangle expected[9] = {
        {0, 0, 10, 10},   {10, 0, 80, 10}, {90, 0, 10, 10},  {0, 10, 10, 40},  {10, 10, 80, 40},
        {90, 10, 10, 40}, {0, 50, 10, 10}, {10, 50, 80, 10}, {90, 50, 10, 10},
    };
    const CRendered drawn(widget.GetGraphics(), {100, 60});
    for (int cell = 0; cell < 9; ++cell) {
        SCOPED_TRACE(cell);
        const C2DRectangle& r = expected[cell];
        EXPECT_EQ(C2DRectangle(box.GetCellPosition(cell), box.GetCell(cell).GetSize()), r);
        // Repeated edges and centre start each tile at the cell's corner.
        EXPECT_EQ(drawn.TagAt(r.x + r.width - 3, r.y + r.height - 3), TagOf(cell));
        // For the top edge this is x = 87, or 77 pixels into the cell, so pixel 7 of the eighth
        // tile.
        EXPECT_EQ(drawn.SourceXAt(r.x + r.width - 3, r.y + r.height - 3), (r.width - 3) % 10);
        EXPECT_EQ(drawn.SourceYAt(r.x + r.width - 3, r.y + r.height - 3), (r.height - 3) % 10);
    }
    EXPECT_FALSE(box.IsTransparent());

    // Stretched: the top edge's 10 pixels span its 80, the corners stay as they were.
    CRedrawLog redraws(box);
    box.SetResizeMode(CImageGraphics::kDrawStretch);
    // The second call changes nothing and must not ask for another redraw, so one is counted
    // below.
    box.SetResizeMode(CImageGraphics::kDrawStretch);
    EXPECT_EQ(redraws.rects.size(), 1u);
    for (const int cell : {1, 3, 4, 5, 7})
        EXPECT_EQ(box.GetCell(cell).GetDrawMode(), CImageGraphics::kDrawStretch);
    for (const int cell : {0, 2, 6, 8})
        EXPECT_EQ(box.GetCell(cell).GetDrawMode(), CImageGraphics::kDrawNormal);
    const CRendered stretched(widget.GetGraphics(), {100, 60});
    EXPECT_EQ(stretched.TagAt(87, 5), TagOf(1));
    // Stretched, 77 of 80 pixels into the cell is 9.6 of the image's 10, so the last source pixel
    // or close to it.
    EXPECT_GE(stretched.SourceXAt(87, 5), 9); // repeated: 7
    EXPECT_EQ(stretched.SourceXAt(5, 5), 5);
    EXPECT_EQ(box.GetCell(0).GetSize(), C2DSize(10, 10));
}

TEST(ImageGroupBox, CellsMeetWithoutSeamsAtAFractionalDisplayScale) {
    // 7-pixel cells put the inner edges on half device pixels at 1.5.
    for (const C2DSize size : {C2DSize(50, 30), C2DSize(9, 9)}) {
        // At 1.5 a 7-pixel corner ends at 10.5 device pixels. The 9 × 9 box is also smaller than
        // its two corners together, so the cells overlap there.
        CImageGroupBoxGraphics box;
        GiveImages(box, 0x1FF, 7);
        box.SetSize(size);
        // Integer division drops the last half pixel: 9 × 3 / 2 is 13, so each device pixel tested
        // is fully inside the box.
        const C2DSize device(size.width * 3 / 2, size.height * 3 / 2);
        const CRendered drawn(box, device, 1.5);
        for (int y = 0; y < device.height; ++y)
            for (int x = 0; x < device.width; ++x)
                ASSERT_EQ(drawn.At(x, y) >> 24, 0xFFu) << x << ", " << y;
    }
}

TEST(ImageGroupBox, ABoxSmallerThanItsCornersOverlapsThemAndEmptiesTheRest) {
    CImageGroupBoxGraphics box;
    GiveImages(box);
    box.SetSize({15, 15});
    for (const int cell : {1, 3, 4, 5, 7}) {
        // 15 - 20 is below 0, so the space between the corners is held at 0 and an edge loses its
        // width or height.
        const C2DSize size = box.GetCell(cell).GetSize();
        EXPECT_TRUE(size.width == 0 || size.height == 0) << cell;
    }
    // The last corner stays at the far end, 15 - 10 = 5, and covers part of the first one.
    EXPECT_EQ(box.GetCellPosition(8), C2DPoint(5, 5));
    const CRendered drawn(box, {15, 15});
    EXPECT_EQ(drawn.TagAt(12, 12), TagOf(8));
    // The corner is not shrunk: x = 12 is 7 pixels from its start at 5.
    EXPECT_EQ(drawn.SourceXAt(12, 12), 7);
    EXPECT_EQ(drawn.TagAt(2, 2), TagOf(0));
    box.SetSize({0, 0});
    CRendered(box, {15, 15}); // nothing to draw, still defined
}

TEST(ImageGroupBox, TransparentWhereMissingCellsLeaveGaps) {
    struct {
        const char* name;
        // Bit n stands for cell n: 0x049 is bits 0, 3 and 6, the left column; 0x145 is bits 0, 2,
        // 6 and 8, the corners; 0x038 is bits 3, 4 and 5, the middle row.
        std::bitset<9> present;
        bool transparent;
    } const cases[] = {
        {"all nine", 0x1FF, false},
        {"none", 0, true},
        {"only the centre", 1u << 4, false},
        {"no left column", 0x1FF & ~0x049u, true},
        {"no corners", 0x1FF & ~0x145u, true},
        {"middle row only", 0x038, true}, // columns with gaps: answered conservatively
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CImageGroupBoxGraphics box;
        GiveImages(box, test.present);
        box.SetSize({100, 60});
        EXPECT_EQ(box.IsTransparent(), test.transparent);
    }
    // The centre alone fills the whole box.
    CImageGroupBoxGraphics box;
    GiveImages(box, 1u << 4);
    box.SetSize({100, 60});
    // Missing neighbours take no space, so the centre starts at 0, 0 instead of 10, 10.
    EXPECT_EQ(C2DRectangle(box.GetCellPosition(4), box.GetCell(4).GetSize()),
              C2DRectangle(0, 0, 100, 60));
}

// Paints white where the box's opaque area was not clipped out.
struct CPaintAroundBox : Tovik::Graphics::C2DEmptyGraphics {
    explicit CPaintAroundBox(CImageGroupBoxGraphics& box)
        : C2DEmptyGraphics(false, false)
        , m_box(box) {}
    void Draw(Tovik::Graphics::IDrawSurface& surface) override {
        // The clip has to come before the paint; what it leaves out keeps the 0 of the empty
        // surface.
        m_box.ClipOutOpaqueArea(surface, {0, 0}, {0, 0, 100, 60});
        surface.SetSourceColor(Tovik::Core::CColor(255, 255, 255), 1.0);
        surface.Paint();
    }
    CImageGroupBoxGraphics& m_box;
};

TEST(ImageGroupBox, AFrameWithoutCentreIsHitAndClippedOnlyWhereItsImagesAre) {
    CImageGroupBoxGraphics box;
    // Clears bit 4, which leaves a frame with a hole from 10, 10 to 90, 50.
    GiveImages(box, 0x1FF & ~(1u << 4));
    box.SetSize({100, 60});
    EXPECT_TRUE(box.HitTest({5, 5}));
    EXPECT_TRUE(box.HitTest({50, 55}));
    // Inside the frame: the repeated edges do not answer for points past their cells.
    EXPECT_FALSE(box.HitTest({50, 30}));

    CPaintAroundBox paint(box);
    const CRendered painted(paint, {100, 60});
    // Points under a corner and the top edge stay unpainted, while the point in the hole turns
    // white.
    EXPECT_EQ(painted.At(5, 5), 0u);
    EXPECT_EQ(painted.At(50, 5), 0u);
    EXPECT_EQ(painted.At(50, 30), 0xFFFFFFFFu);
}

} // namespace
