/*
 * Generates the SVG test documents as strings on each call, so their size and contents follow from
 * a few counts and formulas. SVGFixtures first stores the zoom in a thread-local variable, then
 * runs the builders one after another; each assembles its elements, mostly through Repeat, and
 * passes them to Svg, which adds the root element. Only Svg reads the zoom, and only for the outer
 * width and height, so the body of a document is the same at any zoom.
 */
#include "SVGFixtures.h"

namespace Tovik::Testing {

namespace {

// Leaves the svg tag open and ends in a space, so that Svg can append attributes before closing
// it. The xlink prefix is declared here because bodies refer to symbols with xlink:href.
constexpr const char* kOpen = "<svg xmlns='http://www.w3.org/2000/svg' "
                              "xmlns:xlink='http://www.w3.org/1999/xlink' ";

// The zoom the documents being made are sized for: their drawing keeps its units (a view box).
thread_local double t_zoom = 1;

std::string Svg(int width, int height, const std::string& body, const char* more = "") {
    // Adding 0.5 before the cast rounds a positive size to the nearest pixel: 24 units at zoom 1.2
    // give 28.8 and become 29, not 28.
    const auto side = [](int units) {
        return std::to_string(static_cast<int>(units * t_zoom + 0.5));
    };
    // A view box in the extra attributes takes precedence, because an XML element may not carry
    // the same attribute twice. Otherwise the box spans the unscaled width and height, which is
    // what makes the drawing grow with the zoom.
    const std::string viewBox =
        std::string(more).find("viewBox") == std::string::npos
            ? "viewBox='0 0 " + std::to_string(width) + " " + std::to_string(height) + "' "
            : "";
    return std::string(kOpen) + "width='" + side(width) + "' height='" + side(height) + "' " +
           viewBox + more + ">" + body + "</svg>";
}

// Joins the results of each(0) to each(count - 1) in order; a count of zero gives an empty string.
std::string Repeat(int count, const auto& each) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += each(i);
    return text;
}

// Goes inside a single-quoted style attribute, so it must not contain a single quote.
const std::string kStyleDump =
    "opacity:1;fill:#3c3c3c;fill-opacity:1;fill-rule:nonzero;stroke:#101010;stroke-width:1.5;"
    "stroke-linecap:round;stroke-linejoin:round;stroke-miterlimit:4;stroke-dasharray:none;"
    "stroke-dashoffset:0;stroke-opacity:1;paint-order:normal;font-variant:normal;"
    "font-weight:normal;font-stretch:normal;font-size:12px;line-height:1.25;"
    "font-family:sans-serif;letter-spacing:0px;word-spacing:0px;enable-background:accumulate";

// A vector editor's own dialect: its namespaces, named view and metadata, a full style dump on
// every element, a blurred shadow and a few lines of text.
std::string EditorDialect() {
    const std::string body =
        "<sodipodi:namedview id='base' pagecolor='#ffffff' inkscape:zoom='1.4' "
        "inkscape:cx='300' inkscape:cy='200' inkscape:current-layer='layer1'/>"
        "<metadata><rdf:RDF><cc:Work rdf:about=''><dc:format>image/svg+xml</dc:format>"
        "</cc:Work></rdf:RDF></metadata>"
        "<defs><filter id='shadow' x='-0.2' y='-0.2' width='1.4' height='1.4'>"
        "<feGaussianBlur stdDeviation='4'/></filter></defs>"
        "<g inkscape:label='Layer 1' inkscape:groupmode='layer' id='layer1'>"
        "<rect x='40' y='40' width='520' height='320' rx='12' style='fill:#000;opacity:0.5' "
        "filter='url(#shadow)'/>" +
        Repeat(40,
               [](int i) {
                   // Squares of 50 units at a pitch of 65, eight to a row: the last one, i = 39,
                   // starts at 485, 290 and so ends inside the 600 by 400 drawing.
                   return "<path d='M " + std::to_string(30 + (i % 8) * 65) + " " +
                          std::to_string(30 + (i / 8) * 65) + " h 50 v 50 h -50 z' style='" +
                          kStyleDump + "'/>";
               }) +
        Repeat(6,
               [](int i) {
                   return "<text x='40' y='" + std::to_string(360 + i * 6) + "' style='" +
                          kStyleDump + "'><tspan sodipodi:role='line'>Line " + std::to_string(i) +
                          " of the panel</tspan></text>";
               }) +
        "</g>";
    // The body uses these prefixes, and a namespace-aware XML parser rejects a prefix that is not
    // declared.
    return Svg(600, 400, body,
               "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
               "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
               "xmlns:cc='http://creativecommons.org/ns#' "
               "xmlns:dc='http://purl.org/dc/elements/1.1/'");
}

// An export with a class style sheet and 16 knobs placed by <use> of one symbol.
std::string SymbolKnobs() {
    const std::string sheet = "<style>" +
                              Repeat(20,
                                     [](int i) {
                                         // The decimal digits are read as a hex colour. The sum
                                         // runs from 100000 to 100703, so it keeps the six digits
                                         // the colour needs.
                                         return ".st" + std::to_string(i) + "{fill:#" +
                                                std::to_string(100000 + i * 37) + ";stroke:#222}";
                                     }) +
                              "</style>";
    const std::string symbol =
        "<symbol id='knob' viewBox='0 0 64 64'><circle class='st0' cx='32' cy='32' r='30'/>"
        "<circle class='st1 st2' cx='32' cy='32' r='24' opacity='0.8'/>"
        "<path class='st3' d='M32 8 L34 30 L30 30 Z'/></symbol>";
    // Sixteen knobs of 64 units fill the width of 1024 exactly, and each matches the symbol's view
    // box, so it is drawn at scale 1.
    return Svg(1024, 128, "<defs>" + sheet + symbol + "</defs>" + Repeat(16, [](int i) {
                              return "<use xlink:href='#knob' x='" + std::to_string(i * 64) +
                                     "' y='32' width='64' height='64'/>";
                          }));
}

// A design tool's panel: 12 buttons, each with a drop shadow of its own (over the region the
// tool writes around it) and clipped.
std::string ShadowedButtons() {
    const std::string body = Repeat(12, [](int i) {
        const std::string n = std::to_string(i);
        const std::string x = std::to_string(40 + (i % 4) * 240);
        const std::string y = std::to_string(60 + (i / 4) * 180);
        // The filter region starts 20 units left of the button and 16 above it. With its size of
        // 240 by 160 that leaves 20 units on every side of the 200 by 120 shadow, which lies 4
        // units lower than the button.
        const std::string left = std::to_string(20 + (i % 4) * 240);
        const std::string top = std::to_string(44 + (i / 4) * 180);
        // Ids are unique across a document, so each button's filter and clip path carry its
        // number. In the filter, the colour matrix turns the blurred shape black at half its
        // alpha, and the first merge node, having no input named, takes that result and puts it
        // under the source graphic.
        return "<defs><filter id='ds" + n + "' filterUnits='userSpaceOnUse' x='" + left + "' y='" +
               top +
               "' width='240' height='160' color-interpolation-filters='sRGB'>"
               "<feOffset in='SourceAlpha' dx='0' dy='4'/><feGaussianBlur stdDeviation='6'/>"
               "<feColorMatrix values='0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.5 0'/>"
               "<feMerge><feMergeNode/><feMergeNode in='SourceGraphic'/></feMerge></filter>"
               "<clipPath id='cp" +
               n + "'><rect x='" + x + "' y='" + y +
               "' width='200' height='120' rx='16'/></clipPath></defs>"
               "<g filter='url(#ds" +
               n + ")'><rect x='" + x + "' y='" + y +
               "' width='200' height='120' rx='16' fill='#456'/></g>"
               "<g clip-path='url(#cp" +
               n + ")'><circle cx='" + x + "' cy='" + y +
               "' r='90' fill='#fff' opacity='0.2'/>"
               "</g>";
    });
    return Svg(1024, 600, "<rect width='1024' height='600' fill='#223'/>" + body);
}

// 8 meters, each masked by a gradient.
std::string MaskedMeters() {
    const std::string body = Repeat(8, [](int i) {
        const std::string n = std::to_string(i);
        const std::string x = std::to_string(20 + i * 100);
        // The gradient runs from white at the bottom to black at the top, and a mask shows what is
        // white and hides what is black. The green therefore fades out upwards, and the red top 60
        // of 260 units gets at most about 23% of its opacity.
        return "<defs><linearGradient id='g" + n +
               "' x1='0' y1='1' x2='0' y2='0'><stop offset='0' stop-color='#fff'/>"
               "<stop offset='1' stop-color='#000'/></linearGradient>"
               "<mask id='m" +
               n + "'><rect x='" + x + "' y='20' width='60' height='260' fill='url(#g" + n +
               ")'/></mask></defs>"
               "<g mask='url(#m" +
               n + ")'><rect x='" + x +
               "' y='20' width='60' height='260' fill='#0c0'/>"
               "<rect x='" +
               x + "' y='20' width='60' height='60' fill='#c00'/></g>";
    });
    return Svg(820, 300, body);
}

// A knob's film strip of 128 frames, each with a translucent shadow.
std::string FilmStrip() {
    return Svg(64, 64 * 128, Repeat(128, [](int i) {
                   const std::string y = std::to_string(i * 64);
                   // The pointer turns from -135 to 135 degrees in whole degrees. Multiplying
                   // before the integer division keeps both ends exact: i = 127 gives 270, and i =
                   // 64 gives 17280 / 127 = 136, an angle of 1.
                   return "<g transform='translate(0," + y +
                          ")'><circle cx='34' cy='35' r='28' fill='#000' opacity='0.35'/>"
                          "<circle cx='32' cy='32' r='28' fill='#888'/>"
                          "<path d='M32 32 L32 6' stroke='#fff' stroke-width='3' "
                          "transform='rotate(" +
                          std::to_string(-135 + i * 270 / 127) + " 32 32)'/></g>";
               }));
}

// 160 labels on a panel.
std::string Labels() {
    // Ten columns by sixteen rows; the last label, i = 159, lands at 910, 570.
    return Svg(1024, 600, Repeat(160, [](int i) {
                   return "<text x='" + std::to_string(10 + (i % 10) * 100) + "' y='" +
                          std::to_string(30 + (i / 10) * 36) +
                          "' font-family='sans-serif' font-size='13' fill='#333'>Label " +
                          std::to_string(i) + "</text>";
               }));
}

// An about panel of 200 lines of text.
std::string AboutPanel() {
    // The last baseline is 14 + 199 * 15 = 2999, just inside the height of 3000.
    return Svg(600, 3000, Repeat(200, [](int i) {
                   return "<text x='20' y='" + std::to_string(14 + i * 15) +
                          "' font-size='12'>Line " + std::to_string(i) +
                          ": thanks to everyone who tried the plug-in and wrote back</text>";
               }));
}

// A symbolic icon of 16 units shown at 512 px.
std::string SymbolicIcon() {
    // Passing its own view box keeps Svg from adding one of 512 units; each of the 16 units then
    // covers 32 pixels at zoom 1.
    return Svg(512, 512,
               "<g fill='#2e3436'><path d='M8 1a7 7 0 1 0 0 14A7 7 0 0 0 8 1zm0 2a5 5 0 1 1 0 "
               "10A5 5 0 0 1 8 3z'/><path d='M7 4h2v5H7zm0 6h2v2H7z' opacity='0.7'/></g>",
               "viewBox='0 0 16 16'");
}

// Text as skins write it: a line of 2,000 characters, and lines of 250 sized by the font
// shorthand, a keyword and rem, inside a symbol and inside a nested svg.
std::string LongTextLine() {
    return Svg(14000, 24,
               "<text x='0' y='16' font-size='12'>" + std::string(2000, 'a') + "</text>");
}
std::string SizedTextLines() {
    // Used five times. The texts in the symbol and in the nested svg name no font size, so they
    // fall back to the initial one.
    const std::string line(250, 'b');
    return Svg(2200, 200,
               "<defs><symbol id='s' viewBox='0 0 2200 20'><text y='15'>" + line +
                   "</text></symbol></defs>"
                   "<text y='20' style='font: 14px sans-serif'>" +
                   line + "</text><text y='50' font-size='medium'>" + line +
                   "</text><text y='80' font-size='1rem'>" + line +
                   "</text><use xlink:href='#s' y='100' width='2200' height='20'/>"
                   "<svg y='140' width='2200' height='40'><text y='20'>" +
                   line + "</text></svg>");
}

// Hostile: a morphology of radius 20 over 2048 px draws for seconds.
std::string Morphology() {
    // The filter gives no region, so the default adds 10% of the shape on each side: about 2458
    // units square to process.
    return Svg(2048, 2048,
               "<filter id='m'><feMorphology operator='dilate' radius='20'/></filter>"
               "<rect width='2048' height='2048' fill='#c00' filter='url(#m)'/>");
}

// Hostile: a clip path of 3,500 rectangles applied by 3,500 rectangles.
std::string ClipFlood() {
    const std::string clip = "<clipPath id='c'>" +
                             Repeat(3500,
                                    [](int i) {
                                        // Spreads the small squares over the whole 700 by 500
                                        // drawing; the last one, i = 3499, starts at 699, 499.
                                        return "<rect x='" + std::to_string(i % 700) + "' y='" +
                                               std::to_string(i / 7) + "' width='3' height='3'/>";
                                    }) +
                             "</clipPath>";
    // The large rectangles shift by at most 69 and 49 units, so they nearly coincide. Testing each
    // against each shape of the clip path would take 3500 * 3500, about 12 million, steps.
    return Svg(700, 500, "<defs>" + clip + "</defs>" + Repeat(3500, [](int i) {
                             return "<rect clip-path='url(#c)' x='" + std::to_string(i % 70) +
                                    "' y='" + std::to_string(i / 70) +
                                    "' width='630' height='450' fill='#0a0' opacity='0.5'/>";
                         }));
}

// Hostile: 4,000 class rules over elements of 400 classes each.
std::string ClassFlood() {
    const std::string sheet =
        "<style>" +
        Repeat(4000, [](int i) { return ".c" + std::to_string(i) + "{fill:#123456}"; }) +
        "</style>";
    // Takes every tenth class, c0 to c3990, so each name has a rule in the sheet. The trailing
    // space is harmless in a class list.
    const std::string classes =
        Repeat(400, [](int i) { return "c" + std::to_string(i * 10) + " "; });
    // Comparing each rule with each class of each element would take 4000 * 400 * 60 = 96 million
    // comparisons.
    return Svg(400, 400, sheet + Repeat(60, [&](int i) {
                             return "<rect class='" + classes + "' x='" + std::to_string(i) +
                                    "' width='10' height='10'/>";
                         }));
}

} // namespace

std::vector<SSVGFixture> SVGFixtures(double zoom) {
    // Must come before the list below, whose builders read the zoom through Svg. The value stays
    // set on this thread until the next call replaces it.
    t_zoom = zoom;
    // The elements of an initializer list are const, so the vector copies each document, and for a
    // moment all the text exists twice.
    return {
        {"editor-dialect", EditorDialect(), true},
        {"symbol-knobs", SymbolKnobs(), true},
        {"shadowed-buttons", ShadowedButtons(), true},
        {"masked-meters", MaskedMeters(), true},
        {"film-strip", FilmStrip(), true},
        {"labels", Labels(), true},
        {"about-panel", AboutPanel(), true},
        {"symbolic-icon", SymbolicIcon(), true},
        {"long-text-line", LongTextLine(), true},
        {"sized-text-lines", SizedTextLines(), true},
        {"morphology", Morphology(), false},
        {"clip-flood", ClipFlood(), false},
        {"class-flood", ClassFlood(), false},
    };
}

} // namespace Tovik::Testing
