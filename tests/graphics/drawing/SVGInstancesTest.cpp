#include "graphics/drawing/SVGInstances.h"

#include "core/text/Color.h"
#include "graphics/drawing/SVGImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Tovik::Graphics;

// A document of the given side whose <use> elements nest `levels` deep, each level using the one
// below ten times: 10^levels fills of the whole image, written in a few dozen tags.
std::string NestedUses(int side, int levels) {
    const std::string size = std::to_string(side);
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' "
                       "xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
                       size + "' height='" + size + "'><defs><rect id='g0' width='" + size +
                       "' height='" + size + "' fill='#204080'/>";
    for (int level = 1; level <= levels; ++level) {
        text += "<g id='g" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            text += "<use xlink:href='#g" + std::to_string(level - 1) + "'/>";
        text += "</g>";
    }
    return text + "</defs><use href='#g" + std::to_string(levels) + "'/></svg>";
}

// A square document of the side with one filter of the primitive, applied to a rect over it.
std::string Filtered(int side, const std::string& primitive) {
    const std::string size = std::to_string(side);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + size + "' height='" + size +
           "'><filter id='f'>" + primitive + "</filter><rect width='" + size + "' height='" + size +
           "' filter='url(#f)'/></svg>";
}

// A convolution of the order with that many numbers in its kernel.
std::string Convolution(const std::string& order, int numbers, const char* number = "1 ") {
    std::string kernel;
    for (int i = 0; i < numbers; ++i)
        kernel += number;
    return "<feConvolveMatrix order='" + order + "' kernelMatrix='" + kernel + "'/>";
}

// A path of that many vertices, each drawn with a marker of one circle.
std::string Marked(int side, int vertices) {
    const std::string size = std::to_string(side);
    std::string path = "M0 0";
    for (int i = 1; i < vertices; ++i)
        path += " L" + std::to_string(i % side) + " " + std::to_string(i * 7 % side);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + size + "' height='" + size +
           "'><marker id='m' markerWidth='4' markerHeight='4'><circle cx='2' cy='2' r='2'/>"
           "</marker><path d='" +
           path + "' fill='none' stroke='black' marker-mid='url(#m)'/></svg>";
}

// A text of that many lines of that many characters each, one <tspan> a line.
std::string Lines(int lines, int characters) {
    std::string text;
    for (int line = 0; line < lines; ++line)
        text += "<tspan x='0' dy='12'>" + std::string(characters, 'a' + line % 26) + "</tspan>";
    return text;
}

TEST(SVGInstances, CountWhatTheUseElementsInstantiate) {
    struct SCase {
        const char* name;
        std::string document;
        std::uint64_t written;
        std::uint64_t instances;
    };
    const SCase cases[] = {
        {"no use", "<svg><!-- <use href='#a'/> --><g id='a'><rect/><rect/></g></svg>", 4, 4},
        {"a use of a group", "<svg><g id='a'><rect/><rect/></g><use href='#a'/></svg>", 5, 8},
        {"a use before what it refers to",
         "<svg><use xlink:href=' #a '/><g id=\"a\"><rect/></g></svg>", 4, 6},
        {"a use of nothing, of another file, and without a reference",
         "<svg><use href='#none'/><use href='other.svg#a'/><use/></svg>", 4, 4},
        {"markup that holds no elements",
         "<?xml version='1.0'?><!DOCTYPE svg [<!ELEMENT svg ANY>]><svg><![CDATA[<use "
         "href='#x'/>]]><x id='x'/></svg>",
         2, 2},
        // A level is 1 + 10 * (1 + the level below), the rect 1; the defs hold them all, and the
        // last use draws the top level once more.
        {"nested uses", NestedUses(10, 2), 26, 1 + (1 + 1 + 21 + 221) + (1 + 221)},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        SSVGInstances counted;
        ASSERT_TRUE(CountSVGInstances(each.document, counted));
        EXPECT_EQ(counted.written, each.written);
        EXPECT_EQ(counted.instances, each.instances);
    }
}

TEST(SVGInstances, ACycleOfReferencesHasNoCount) {
    for (const char* document :
         {"<svg><use id='a' href='#a'/></svg>", "<svg><g id='a'><use href='#a'/></g></svg>",
          "<svg><g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g></svg>"}) {
        SCOPED_TRACE(document);
        SSVGInstances counted;
        EXPECT_FALSE(CountSVGInstances(document, counted));
    }
}

TEST(SVGInstances, ADeepOrWideDocumentIsCountedWithoutRecursion) {
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<g>";
    deep += "<rect id='r'/>";
    for (int i = 0; i < 200000; ++i)
        deep += "</g>";
    deep += "<use href='#r'/>";
    SSVGInstances counted;
    ASSERT_TRUE(CountSVGInstances(deep, counted));
    EXPECT_EQ(counted.written, 200002u);
    EXPECT_EQ(counted.instances, 200003u);

    // Each level doubles what the next one draws: the count saturates, never wraps.
    std::string doubling = "<svg><rect id='u0'/>";
    for (int level = 1; level <= 80; ++level)
        doubling += "<g id='u" + std::to_string(level) + "'><use href='#u" +
                    std::to_string(level - 1) + "'/><use href='#u" + std::to_string(level - 1) +
                    "'/></g>";
    doubling += "</svg>";
    ASSERT_TRUE(CountSVGInstances(doubling, counted));
    EXPECT_EQ(counted.instances, UINT64_MAX);

    // Style sheets whose tags close once after all of them, or never: each is read once.
    std::string sheets = "<svg>";
    for (int i = 0; i < 20000; ++i)
        sheets += "<style x='1'>.a{fill:red}<svg:style ";
    CountSVGInstances(sheets + "></style></svg>", counted);
    CountSVGInstances(sheets, counted);
}

// What the renderer would draw for minutes is refused as it is parsed, wherever the document
// comes from (a skin's image, a script's): a few tags that instantiate 100,000 full fills.
TEST(SVGInstances, ADocumentWhoseUsesDrawTooMuchIsRefusedAsItIsParsed) {
    const std::unique_ptr<IConstSVGImage> small(
        ParseSVGImage(NestedUses(10, 3).c_str(), Tovik::Core::CColor{}));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetWidth(), 10);
    EXPECT_EQ(std::unique_ptr<IConstSVGImage>(
                  ParseSVGImage(NestedUses(500, 5).c_str(), Tovik::Core::CColor{})),
              nullptr);
    EXPECT_EQ(std::unique_ptr<IConstSVGImage>(
                  ParseSVGImage("<svg width='10' height='10'><g id='a'><use href='#a'/></g></svg>",
                                Tovik::Core::CColor{})),
              nullptr);
}

// The renderer aborts the process on a kernel of 400 numbers or more that does not match its
// order (a 1 KB document): such a document never reaches it, wherever it comes from, while
// kernels of the usual sizes are drawn.
TEST(SVGInstances, AKernelTheRendererCannotParseIsRefusedBeforeItSeesIt) {
    const struct {
        const char* name;
        std::string primitive;
        bool refused;
    } cases[] = {
        {"order 21, whole", Convolution("21", 441), true},
        {"order 3, too long", Convolution("3", 400), true},
        {"numbers written together", Convolution("3 3", 400, ".5"), true},
        {"numbers with exponents and commas", Convolution("1", 1000, "1e0,"), true},
        {"order 3", Convolution("3", 9), false},
        {"order 5 by 3", Convolution("5 3", 15), false},
        {"order 19 by 21, whole", Convolution("19 21", 399), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string document = Filtered(20, c.primitive);
        SSVGInstances counted;
        EXPECT_EQ(CountSVGInstances(document, counted), !c.refused);
        const std::unique_ptr<IConstSVGImage> image(
            ParseSVGImage(document.c_str(), Tovik::Core::CColor{}));
        EXPECT_EQ(image == nullptr, c.refused);
        if (image != nullptr) {
            bool transparent = false;
            EXPECT_NE(RasterizeSVGImage(*image, 1, &transparent), nullptr);
        }
    }
}

// What a few bytes ask of the renderer beyond one fill per element is weighed: octaves and
// kernel numbers at every pixel of every element that names a filter, a marker's content at
// every vertex of the shapes.
TEST(SVGInstances, EffectsWeighWhatTheyAsk) {
    const struct {
        const char* name;
        std::string document;
        std::uint64_t effects;
    } cases[] = {
        {"plain", "<svg><rect/><path d='M0 0 L5 5'/></svg>", 0},
        {"octaves", Filtered(10, "<feTurbulence numOctaves='1000'/>"),
         1000 * kSVGTurbulenceOctaveFills},
        {"one octave by default", Filtered(10, "<feTurbulence/>"), kSVGTurbulenceOctaveFills},
        {"a kernel", Filtered(10, Convolution("5", 25)), 25 * kSVGKernelNumberFills},
        {"a filter two elements name",
         "<svg><filter id='f'><feTurbulence numOctaves='2'/></filter><rect filter='url(#f)'/>"
         "<rect style='filter: url(#f)'/><rect/></svg>",
         2 * 2 * kSVGTurbulenceOctaveFills},
        {"a style sheet's filter",
         "<svg><style>rect { filter: url(#f) }</style><filter id='f'><feTurbulence/></filter>"
         "<rect/><rect/><circle/></svg>",
         2 * kSVGTurbulenceOctaveFills},
        // Three vertices (six numbers, three commands), a marker and its circle, three kinds.
        {"markers", "<svg><marker id='m'><circle/></marker><path d='M0 0 L1 1 L2 2'/></svg>",
         3 * 9 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SSVGInstances counted;
        ASSERT_TRUE(CountSVGInstances(c.document, counted));
        EXPECT_EQ(counted.effects, c.effects);
    }
}

// What an element drawn through a layer of the whole image asks is weighed whatever the element's
// size: a translucent group, a blend mode, a mask; and a radial gradient's paint, which the
// elements inside a painted one inherit. Fills that are translucent by their colour are no layer.
TEST(SVGInstances, LayersWeighTheWholeImage) {
    const std::string radial = "<radialGradient id='r'><stop/></radialGradient>";
    const struct {
        const char* name;
        std::string document;
        std::uint64_t layers;
    } cases[] = {
        {"plain", "<svg><rect/><path d='M0 0 L5 5'/></svg>", 0},
        {"translucent colours",
         "<svg><rect fill-opacity='0.5' stroke-opacity='.5'/><rect opacity='1'/>"
         "<rect style='fill-opacity: 0.5; stop-opacity: 0'/><rect fill='#ff000080'/></svg>",
         0},
        {"an opacity", "<svg><rect opacity='0.5'/><rect style='fill:red;opacity:.2'/></svg>",
         2 * kSVGLayerFills},
        {"an isolated group", "<svg><g isolation='isolate'><rect/></g></svg>", kSVGLayerFills},
        {"a blend mode",
         "<svg><rect mix-blend-mode='multiply'/><rect mix-blend-mode='normal'/></svg>",
         kSVGBlendFills},
        {"a mask", "<svg><mask id='m'><rect/></mask><rect mask='url(#m)'/></svg>", kSVGMaskFills},
        {"instances of a translucent shape",
         "<svg><defs><circle id='c' opacity='0.5'/></defs><use href='#c'/><use href='#c'/></svg>",
         3 * kSVGLayerFills},
        {"a style sheet's opacity",
         "<svg><style>rect { opacity: 0.5 }</style><rect/><circle/></svg>", kSVGLayerFills},
        // A drawing program writes every property, each at its initial value.
        {"a full style dump",
         "<svg><rect style='opacity:1;isolation:auto;mix-blend-mode:normal;mask:none;"
         "fill-opacity:1;color-interpolation-filters:linearRGB;filter:none'/>"
         "<g opacity='100%' mask='none' isolation='auto' style='opacity: 1.0 !important'/></svg>",
         0},
        {"style values that ask for layers",
         "<svg><rect style='opacity:0.5;isolation:isolate;mix-blend-mode:multiply;"
         "mask:url(#m)'/><rect style='OPACITY: 50% !important'/><rect style='opacity/**/:0.2'/>"
         "</svg>",
         2 * kSVGLayerFills + kSVGBlendFills + kSVGMaskFills + 2 * kSVGLayerFills},
        // A rule asks for its layer on the elements its selectors may match.
        {"a style sheet's values",
         "<svg><style>rect { opacity: 1; mix-blend-mode: normal } .a { mix-blend-mode: screen }"
         " svg|circle:not(.b) { opacity: 0.5 } #c, g > *.d[x='.e'] { isolation: isolate }"
         " @media screen { .f { mask: url(#m) } }</style><rect/><rect class=' x a'/><circle/>"
         "<g><path class='d' id='c'/><path class='f'/></g></svg>",
         kSVGBlendFills + kSVGLayerFills + kSVGLayerFills + kSVGMaskFills},
        // An instance a <use> adds is painted over the whole image at most, with a radial
        // gradient when what it instantiates is, or when the <use> is.
        {"a radial gradient's paint, over the whole image in the instances of a use",
         "<svg>" + radial +
             "<g id='a' fill='url(#r)'><rect/></g><use href='#a'/><use href='#a'/>"
             "<rect id='b'/><use href='#b'/></svg>",
         2 * kSVGRadialPaintFills},
        {"a use painted with a radial gradient",
         "<svg>" + radial + "<rect id='b'/><g fill='url(#r)'><use href='#b'/></g></svg>",
         kSVGRadialPaintFills},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SSVGInstances counted;
        ASSERT_TRUE(CountSVGInstances(c.document, counted));
        EXPECT_EQ(counted.layers, c.layers);
    }
}

// Each shape fills its own box (grown by a stroke's reach, 2 at the default width and miter
// limit), through the transforms around it, clipped to the image, an opaque one at a share of
// that (an image's pixels blend); what the weighing cannot read fills the whole image, a
// container nothing. The image is 100 by 100.
TEST(SVGInstances, EachShapeFillsItsOwnBox) {
    constexpr double kWhole = 100 * 100;
    constexpr double kOpaque = 1 / kSVGOpaqueFillShare;
    const struct {
        const char* name;
        std::string document;
        double filled;
    } cases[] = {
        {"an opaque rect in groups", "<svg><g><g><rect width='10' height='20'/></g></g></svg>",
         14 * 24 * kOpaque},
        {"translucent paints",
         "<svg><rect width='10' height='20' fill-opacity='0.5'/>"
         "<g fill='#ff000080'><rect width='10' height='20'/></g></svg>",
         2 * 14 * 24},
        {"shapes of each kind",
         "<svg><circle r='5'/><ellipse rx='5'/><line x1='-5' x2='5' y2='10'/>"
         "<polygon points='0,0 10 0 10,10'/><image width='6' height='6' href='a.png'/></svg>",
         (14 * 14 + 14 * 14 + 14 * 14 + 14 * 14) * kOpaque + 10 * 10},
        {"a path's curves and arc",
         "<svg><path d='M10 10 l30 0 0 40 z'/><path d='M0 0C0 0 6-4 6 0S0 5 0 5'/>"
         "<path d='M0 0 A 5 5 0 0 1 10 0'/></svg>",
         (34 * 44 + 10 * 13 + 24 * 24) * kOpaque},
        {"transforms and the view box",
         "<svg viewBox='0 0 50 50'><g transform='translate(5 5) scale(2)'>"
         "<rect width='10' height='20' transform='rotate(90)'/></g></svg>",
         56 * 96 * kOpaque},
        {"a wide stroke",
         "<svg><g style='stroke-width: 4'><rect width='10' height='20'/></g></svg>",
         26 * 36 * kOpaque},
        {"a shape larger than the image", "<svg><rect width='1000' height='90'/></svg>",
         100 * 94 * kOpaque},
        {"what is not read",
         "<svg><rect width='10%' height='5'/><rect style='transform: scale(9)'/>"
         "<rect transform='perspective(2)'/><path d='M0 0 L 1'/><image/><text>a</text>"
         "<pattern id='p'><rect/></pattern></svg>",
         7 * kWhole},
        {"a style sheet's transform",
         "<svg><style>rect { transform: scale(50) }</style><rect/></svg>", kWhole},
        // Paints, strokes and miter limits of a style sheet's rules, on every shape.
        {"a style sheet's stroke",
         "<svg><style>.a { fill: #336; stroke-width: 4px } .b { stroke-width: 2 }</style>"
         "<rect class='a' width='10' height='20'/></svg>",
         26 * 36 * kOpaque},
        {"a style sheet's translucent paint",
         "<svg><style><![CDATA[ g > .a { fill: rgba(0, 0, 0, 0.5) } ]]></style>"
         "<g><rect class='a' width='10' height='20'/><rect width='10' height='20'/></g></svg>",
         14 * 24 * (1 + kOpaque)},
        {"a full style dump",
         "<svg><rect width='10' height='20' style='opacity:1;vector-effect:none;fill:#ff0000;"
         "fill-opacity:1;stroke:none;stroke-width:2;stroke-miterlimit:4;stroke-opacity:1;"
         "isolation:auto;mix-blend-mode:normal'/></svg>",
         18 * 28 * kOpaque},
        {"a non-scaling stroke", "<svg><rect width='10' height='20' vector-effect='x'/></svg>",
         kWhole},
        // A radial gradient's paint is computed at every pixel of the box it paints, a linear
        // one's is a translucent fill; the paint is inherited, fill and stroke each paint.
        {"gradients' paints",
         "<svg><radialGradient id='r'/><linearGradient id='l'/><g fill='url(#r)'>"
         "<rect width='10' height='20'/></g><rect width='10' height='20' fill='url(#l)'/>"
         "<rect width='10' height='20' style='stroke: url(\"#r\")'/>"
         "<rect width='10' height='20' fill='url(#r)' stroke='url(#r)'/></svg>",
         14 * 24 * (4 + 4 * kSVGRadialPaintFills)},
        {"a style sheet's radial paint",
         "<svg><style>circle { fill: url(#r) }</style><radialGradient id='r'/><circle r='5'/>"
         "</svg>",
         14 * 14 * (1 + kSVGRadialPaintFills)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SSVGInstances counted;
        ASSERT_TRUE(CountSVGInstances(c.document, counted, 100, 100));
        EXPECT_NEAR(counted.filledPixels, c.filled, 1e-9 * kWhole);
    }
}

// The renderer lays a run of text out (the characters between two tags) in time that grows with
// the square of its characters and the square root of its font's size on the image: each run is
// weighed so, at its font (inherited, relative to its parent's, scaled by the transforms and the
// view box; the largest when not read), as often as <use> elements instantiate it. Comments and
// CDATA sections do not end a run; text outside a <text> element is not laid out.
TEST(SVGInstances, TextWeighsTheSquareOfEachRun) {
    const auto work = [](double characters, double pixels) {
        return kSVGTextPairFills * characters * characters * std::sqrt(pixels);
    };
    const std::string ten = "abcdefghij";
    const struct {
        const char* name;
        std::string document;
        double work;
    } cases[] = {
        {"no text", "<svg><title>abc</title><desc>abc</desc><style>rect {}</style><rect/></svg>",
         0},
        {"one run", "<svg><text>" + ten + ten + "</text></svg>", work(20, 16)},
        {"runs between tags", "<svg><text>" + ten + "<tspan>abcd</tspan><tspan/>ab</text></svg>",
         work(10, 16) + work(4, 16) + work(2, 16)},
        {"comments and sections in a run",
         "<svg><text>ab<!-- abcdef -->cd<![CDATA[ef]]><?x abc?></text></svg>", work(6, 16)},
        {"characters of several bytes", "<svg><text>\u00e9\u00e9\u20ac</text></svg>", work(3, 16)},
        {"a small font", "<svg><text font-size='4'>" + ten + "</text></svg>", work(10, 16)},
        {"a font scaled", "<svg><text font-size='64' transform='scale(4)'>" + ten + "</text></svg>",
         work(10, 256)},
        {"relative fonts",
         "<svg><g style='font-size: 24pt'><text font-size='2em'><tspan font-size='50%'>" + ten +
             "</tspan></text></g></svg>",
         work(10, 32)},
        {"the view box", "<svg viewBox='0 0 25 25'><text>" + ten + "</text></svg>", work(10, 64)},
        {"a font not read", "<svg><text font-size='larger'>" + ten + "</text></svg>",
         work(10, kMostSVGTextPixels)},
        {"a style sheet's font",
         "<svg><style>.a { font-size: 100px }</style><text class='a'>" + ten + "</text><text>" +
             ten + "</text></svg>",
         work(10, 100) + work(10, 16)},
        {"instances", "<svg><defs><text id='t'>" + ten + "</text></defs><use href='#t'/></svg>",
         2 * work(10, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SSVGInstances counted;
        ASSERT_TRUE(CountSVGInstances(c.document, counted, 100, 100));
        EXPECT_NEAR(static_cast<double>(counted.textWork), c.work, 1 + 1e-9 * c.work);
    }
}

// A turbulence of a thousand octaves in 250 bytes, a marker at each of 50,000 vertices: each
// held the renderer for half a minute, and is refused as it is parsed; the same at sizes that
// sound images use is drawn.
TEST(SVGInstances, EffectsThatDrawTooMuchAreRefusedAsTheyAreParsed) {
    const struct {
        const char* name;
        std::string document;
        bool refused;
    } cases[] = {
        {"a thousand octaves",
         Filtered(300, "<feTurbulence baseFrequency='0.05' numOctaves='1000'/>"), true},
        {"four octaves", Filtered(300, "<feTurbulence baseFrequency='0.05' numOctaves='4'/>"),
         false},
        {"markers at 50,000 vertices", Marked(400, 50000), true},
        {"markers at 100 vertices", Marked(400, 100), false},
        // A line of text of 20,000 characters took seconds; one of 2,000 at a font that fills
        // the image as many.
        {"a line of 20,000 characters",
         "<svg width='400' height='100'><text y='50'>" + std::string(20000, 'a') + "</text></svg>",
         true},
        {"a line of 2,000 characters at a large font",
         "<svg width='400' height='100'><text y='50' font-size='30000'>" + std::string(2000, 'a') +
             "</text></svg>",
         true},
        {"a label",
         "<svg width='400' height='100'><text y='50'>A label of a few words</text></svg>", false},
        {"a paragraph of lines",
         "<svg width='400' height='400'><text>" + Lines(30, 60) + "</text></svg>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<IConstSVGImage> image(
            ParseSVGImage(c.document.c_str(), Tovik::Core::CColor{}));
        EXPECT_EQ(image == nullptr, c.refused);
    }
}

} // namespace
