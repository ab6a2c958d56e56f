/*
 * Checks the way from SVG text to pixels, hit tests and redraw events. A document is parsed into
 * an image object, which a rasteriser turns into a bitmap at a given scale. CSVGGraphics stretches
 * such an image to its own size and answers hit tests. CSVGSourceGraphics first composes the
 * document from a body, attributes, margins, scale and current colour, so its tests also compare
 * the composed text. The expected numbers follow from small documents with hard colour edges,
 * which is why pixels and points on both sides of an edge are compared.
 */
#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include "core/Command.h"
#include "core/text/Color.h"
#include "core/text/NamedAttributes.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/SVGGraphics.h"
#include "graphics/drawing/SVGImage.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::SImage;
using Tovik::Containers::CNamedAttributes;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;
namespace W = Tovik::Platform::Win;

// 20 x 10: the left half opaque white, the right half opaque black.
constexpr const char* kHalves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
  <rect width="10" height="10" fill="#ffffff"/><rect x="10" width="10" height="10" fill="#000000"/>
</svg>)";

// The raw pointer goes straight into an owner, so the image is released even when a failed ASSERT
// leaves the test early. A null text is passed on unchanged, which FailuresGiveNothing relies on.
std::unique_ptr<IConstSVGImage> Parse(const char* text, CColor colour = {}) {
    return std::unique_ptr<IConstSVGImage>(ParseSVGImage(text, colour));
}

// Relies on the composed document having a line break right after its opening tag, as the
// "<svg>\n" comparison in OpeningTagOfTheRebuiltDocument pins down. An attribute value holding a
// line break would cut the tag short.
std::string OpeningTag(const CSVGSourceGraphics& graphics, bool withSize) {
    const std::string document(graphics.ComposeDocument(withSize));
    return document.substr(0, document.find('\n'));
}

TEST(SVGImages, NaturalSizeAndRasterisation) {
    const auto image = Parse(kHalves);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->GetHeight(), 10);

    // Starts at the opposite of the expected answer, so the check below fails if the call leaves
    // the flag untouched.
    bool transparent = true;
    W::HBITMAP bitmap = RasterizeSVGImage(*image, 2.0, &transparent);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetBitmapSize(bitmap), C2DSize(40, 20));
    EXPECT_FALSE(transparent);
    const auto* pixels = static_cast<const std::uint32_t*>(GetBitmapBits(bitmap));
    // Rows follow each other without padding, so row 5, column 19 is index 5 * 40 + 19 = 219. The
    // colour edge at x = 10 lands on column 20 at scale 2.
    EXPECT_EQ(pixels[5 * 40 + 19], 0xFFFFFFFFu); // last white column at scale 2
    EXPECT_EQ(pixels[5 * 40 + 20], 0xFF000000u);
    // The bitmap belongs to the caller, and the variable is used again below, so it has to be
    // deleted first.
    W::DeleteObject(bitmap);

    // A document that gives only a viewBox is sized by it.
    const auto boxed = Parse(R"(<svg viewBox="0 0 8 4"><rect width="4" height="4"/></svg>)");
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->GetWidth(), 8);
    bitmap = RasterizeSVGImage(*boxed, 1.0, &transparent);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(transparent); // the right half stays empty
    W::DeleteObject(bitmap);
}

TEST(SVGImages, FailuresGiveNothing) {
    EXPECT_EQ(Parse("not svg"), nullptr);
    EXPECT_EQ(Parse(""), nullptr);
    EXPECT_EQ(Parse(nullptr), nullptr);
    EXPECT_EQ(Parse("<svg width=\"4\" height=\"4\">"), nullptr); // unclosed
    EXPECT_EQ(LoadSVGImageFile("/nonexistent/file.svg"), nullptr);
    // A failed rasterisation must still report transparent, so the flag starts as false to show
    // that the call sets it.
    bool transparent = false;
    EXPECT_EQ(RasterizeSVGFile("/nonexistent/file.svg", 1.0, &transparent), nullptr);
    EXPECT_TRUE(transparent);

    // The document itself is sound, so the null result below comes from the scale and not from
    // parsing.
    const auto image = Parse(R"(<svg width="40" height="40"><rect width="40" height="40"/></svg>)");
    ASSERT_NE(image, nullptr);
    transparent = false;
    EXPECT_EQ(RasterizeSVGImage(*image, 0.01, &transparent), nullptr); // 0.4 rounds to 0
    EXPECT_TRUE(transparent);
}

TEST(SVGImages, CurrentColorIsTheGivenColour) {
    const char* text =
        R"(<svg width="4" height="4"><rect width="4" height="4" fill="currentColor"/></svg>)";
    // The colour is an argument of the parse and not of the rasterisation, so each colour needs an
    // image of its own.
    for (const CColor colour : {CColor(255, 0, 0), CColor(0, 0, 255), CColor()}) {
        const auto image = Parse(text, colour);
        ASSERT_NE(image, nullptr);
        W::HBITMAP bitmap = RasterizeSVGImage(*image, 1.0, nullptr);
        ASSERT_NE(bitmap, nullptr);
        const std::uint32_t pixel = *static_cast<const std::uint32_t*>(GetBitmapBits(bitmap));
        // The expected word is opaque alpha, then red, green and blue from high to low: (255, 0,
        // 0) gives 0xFFFF0000.
        EXPECT_EQ(pixel, 0xFF000000u | colour.r << 16 | colour.g << 8 | colour.b);
        W::DeleteObject(bitmap);
    }
}

TEST(SVGGraphics, DrawsStretchedAndHitTestsByBrightness) {
    CSVGGraphics graphics;
    graphics.SetImage(ParseSVGImage(kHalves, {}), true);
    graphics.UpdateSizeFromImage();
    EXPECT_EQ(graphics.GetSize(), C2DSize(20, 10));
    EXPECT_FALSE(graphics.IsTransparent());
    EXPECT_FALSE(graphics.SetOpacity(0.5));
    // The last row and last white column still hit: the bounds are half open, 0 to 19 across and 0
    // to 9 down. Both halves are opaque, so the miss at column 10 comes from brightness and not
    // from alpha.
    EXPECT_TRUE(graphics.HitTest({9, 9}));   // white
    EXPECT_FALSE(graphics.HitTest({10, 0})); // black: brightness 0
    EXPECT_FALSE(graphics.HitTest({20, 0})); // outside
    EXPECT_FALSE(graphics.HitTest({-1, 0}));

    // Resized, the cache follows the new size.
    graphics.SetSize({40, 10});
    // Doubling only the width moves the colour edge from column 10 to column 20. Column 20 lay
    // outside the natural size and is now inside but black.
    EXPECT_TRUE(graphics.HitTest({19, 5}));
    EXPECT_FALSE(graphics.HitTest({20, 5}));
    SImage image(40, 10);
    CairoDrawSurface surface(image.cairo);
    graphics.Draw(surface);
    EXPECT_EQ(image.Pixel(19, 5), 0xFFFFFFFFu);
    EXPECT_EQ(image.Pixel(21, 5), 0xFF000000u);

    // An empty graphics draws nothing and leaves the surface usable.
    graphics.SetSize({0, 10});
    graphics.Draw(surface);
    // A cairo context keeps its first error and ignores later drawing, so a success status shows
    // that the zero width never reached it as an invalid scale.
    EXPECT_EQ(cairo_status(image.cairo), CAIRO_STATUS_SUCCESS);

    graphics.SetImage(nullptr, true);
    graphics.UpdateSizeFromImage();
    EXPECT_EQ(graphics.GetSize(), C2DSize(0, 0));
    EXPECT_TRUE(graphics.IsTransparent());
    EXPECT_FALSE(graphics.HitTest({0, 0}));
}

TEST(SVGSourceGraphics, OpeningTagOfTheRebuiltDocument) {
    struct SCase {
        const char* name;
        const char* value;
        const char* tag;
    };
    const SCase cases[] = {
        {"fill", "red",
         R"(<svg fill="red" width="100.000000" height="50.000000" )"
         R"(viewBox="0 0 100.000000 50.000000">)"},
        {"fill", "a\"b",
         R"(<svg fill="a&quot;b" width="100.000000" height="50.000000" )"
         R"(viewBox="0 0 100.000000 50.000000">)"},
        {"fill", "",
         R"(<svg fill="" width="100.000000" height="50.000000" )"
         R"(viewBox="0 0 100.000000 50.000000">)"},
        // A reference cut short cannot let a quote close the attribute.
        {"fill", "&#x\" onload=\"alert(1)",
         R"x(<svg fill="&amp;#x&quot; onload=&quot;alert(1)" width="100.000000" )x"
         R"(height="50.000000" viewBox="0 0 100.000000 50.000000">)"},
        // The element's own viewBox stays the only one.
        {"viewBox", "0 0 10 5",
         R"(<svg viewBox="0 0 10 5" width="100.000000" height="50.000000">)"},
    };
    // Each case gets a fresh graphics, so attributes of one case cannot show up in the tag of the
    // next. The element's own attributes come first, then the size, then a viewBox if the element
    // has none.
    for (const SCase& c : cases) {
        CSVGSourceGraphics graphics;
        CNamedAttributes attributes;
        attributes.SetAttribute(c.name, c.value);
        graphics.SetSource("<rect/>", attributes);
        graphics.SetSize({100, 50});
        EXPECT_EQ(OpeningTag(graphics, true), c.tag) << c.value;
    }
    CSVGSourceGraphics graphics;
    graphics.SetSource("<rect/>", CNamedAttributes());
    // Without the size, width, height and the derived viewBox are all left out.
    EXPECT_EQ(std::string(graphics.ComposeDocument(false)), "<svg>\n<rect/></svg>\n");
}

TEST(SVGSourceGraphics, MarginsAndScaleSizeTheDocument) {
    CSVGSourceGraphics graphics;
    CNamedAttributes attributes;
    attributes.SetAttribute("viewBox", "0 0 10 5");
    graphics.SetSource(R"(<rect width="10" height="5" fill="#ffffff"/>)", attributes);
    graphics.SetSkinScale(2);
    graphics.SetHorizontalMargin(3);
    graphics.SetVerticalMargin(4);
    graphics.UpdateNaturalSize();
    // The viewBox gives 10 x 5, scale 2 makes it 20 x 10, and the margins, which are not scaled,
    // add 3 and 4 on each side: 26 x 18.
    EXPECT_EQ(graphics.GetSize(), C2DSize(26, 18));
    // The document's size is the reverse of that sum: (26 - 6) / 2 = 10 and (18 - 8) / 2 = 5.
    EXPECT_EQ(OpeningTag(graphics, true),
              R"(<svg viewBox="0 0 10 5" width="10.000000" height="5.000000">)");

    CSVGSourceGraphics margins;
    margins.SetSource(R"(<rect width="80" height="40" fill="#ffffff"/>)", CNamedAttributes());
    margins.SetHorizontalMargin(10);
    margins.SetVerticalMargin(5);
    margins.SetSize({100, 50});
    EXPECT_EQ(OpeningTag(margins, true),
              R"(<svg width="80.000000" height="40.000000" viewBox="0 0 80.000000 40.000000">)");
    // The inner 80 x 40 graphics sits inside the margins.
    EXPECT_TRUE(margins.HitTest({10, 5}));
    // Columns 10 to 89 and rows 5 to 44 are the inner area, so this is its last point and column
    // 90 is already margin.
    EXPECT_TRUE(margins.HitTest({89, 44}));
    EXPECT_FALSE(margins.HitTest({9, 5}));
    EXPECT_FALSE(margins.HitTest({90, 44}));
    SImage image(100, 50);
    CairoDrawSurface surface(image.cairo);
    margins.Draw(surface);
    EXPECT_EQ(image.Pixel(10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(image.Pixel(89, 44), 0xFFFFFFFFu);
    EXPECT_EQ(image.Pixel(9, 5), 0u);
    EXPECT_EQ(image.Pixel(90, 44), 0u);
}

TEST(SVGSourceGraphics, OnlyChangesRebuild) {
    CSVGSourceGraphics graphics;
    graphics.SetSource(R"(<rect width="4" height="4" fill="currentColor"/>)", CNamedAttributes());
    graphics.SetSize({4, 4});
    graphics.SetCurrentColor({255, 0, 0});
    SImage image(4, 4);
    CairoDrawSurface surface(image.cairo);
    // Puts the surface back as it was before the first draw, because the second draw below uses
    // the same one.
    surface.SaveState();
    graphics.Draw(surface);
    surface.RestoreState();
    EXPECT_EQ(image.Pixel(1, 1), 0xFFFF0000u);

    // Created after the setup and the first draw, so only the calls from here on are counted. The
    // next four repeat values already in force, the scale and margin being the defaults.
    DrawingTest::SRedrawCounter redraws(graphics);
    graphics.SetCurrentColor({255, 0, 0});
    graphics.SetSkinScale(1.0);
    graphics.SetHorizontalMargin(0);
    graphics.SetSize({4, 4});
    EXPECT_EQ(redraws.count, 0);
    graphics.SetCurrentColor({0, 0, 255});
    EXPECT_EQ(redraws.count, 1);
    EXPECT_EQ(graphics.GetCurrentColor(), CColor(0, 0, 255));
    graphics.Draw(surface);
    // Blue pixels show that the new colour led to a new parse and raster instead of the earlier
    // red one being drawn again.
    EXPECT_EQ(image.Pixel(1, 1), 0xFF0000FFu);
    // The counter is declared after the graphics and so is destroyed before it; removing it here
    // leaves no listener behind that has gone.
    graphics.GetInvalidateEvent().RemoveListener(&redraws);

    // Text that does not parse draws nothing and is transparent.
    graphics.SetSourceText("<rect");
    // The text is kept as given even though it yields no image. The size is still 4 x 4, so the
    // missed hit below is due to the missing image and not to the bounds.
    EXPECT_STREQ(graphics.GetSourceText(), "<rect");
    EXPECT_TRUE(graphics.IsTransparent());
    EXPECT_FALSE(graphics.HitTest({1, 1}));
}

} // namespace
