#pragma once

#include <cstdint>
#include <string_view>

namespace Tovik::Graphics {

// How many elements drawing an SVG document goes through: the elements it writes, and for each
// <use> once more every element of what it refers to ("#id", with the <use> elements in there
// counted the same way), so that a few nested <use> elements that draw a shape 100,000 times
// weigh 100,000 and not a few. An upper bound: what is never drawn (<defs>) counts as well.
// Counted without recursion, whatever the nesting. Instances saturate at the largest count.
//
// Effects are the fills' worth of drawing, each over the whole image at most, that what a few
// bytes ask of the renderer adds: a turbulence's octaves, a convolution's kernel at every pixel,
// the content of a marker drawn at every vertex of the shapes. Also an upper bound: a filter is
// taken as applied by every element that names one (or that a style sheet's rule that names one
// may match), and markers at every vertex of every shape once the document has one.
//
// Presentation attributes and the declarations of a style (an element's style attribute, or a
// style sheet's rules) are read alike, by their values, as the renderer reads them. A style
// sheet's rule is taken as setting what it sets on every element its selector's subject may
// match (an element of its name, id or class, whatever else the selector asks): an element gets
// the largest stroke, font and miter limit of those rules, and any translucent paint, layer,
// filter or paint server one of them sets.
//
// Layers are the fills' worth of drawing, each over the whole image, that the renderer spends on
// elements it draws through a layer of the image's size whatever their own size (a translucent
// group, an isolated one, a blend mode, a mask). An upper bound too: an instance a <use> adds is
// taken as drawn through what the element it instantiates asks, and as painted with a radial
// gradient over the whole image when that element paints with one, or when any <use> does (its
// instances inherit the paint).
//
// Filled pixels are what the written elements fill at the image's size (when it is given), in
// pixels of a translucent fill: each shape its bounding box, its stroke's reach included, through
// the transforms around it, clipped to the image, and one whose paints are all opaque colours at
// 1 / kSVGOpaqueFillShare of that; a container nothing; any other element, and a shape whose
// box its attributes do not tell (a length in other units, a style that sets its geometry or
// transform), the whole image. A shape painted with a radial gradient (named by its fill or
// stroke, its own or inherited, or by a style sheet's rule) adds kSVGRadialPaintFills times its
// box for each such paint: the renderer computes it pixel by pixel.
//
// Text work is what laying out the document's text takes, in pixels of a translucent fill: the
// renderer's work for a run of characters (between two tags) grows with the square of its
// characters and the square root of its font's size on the image (TextWork), the instances a
// <use> adds included. A font whose size the weighing does not read (a keyword, a unit of its
// own, a transform it does not read) is taken at the largest the renderer draws.
struct SSVGInstances {
    std::uint64_t written = 0;
    std::uint64_t instances = 0;
    std::uint64_t effects = 0;
    std::uint64_t layers = 0;
    double filledPixels = 0;
    std::uint64_t textWork = 0;
};
// The most drawing work (pixels at the natural size times elements drawn) that a document's <use>
// elements and effects may add to what it writes: past it, the renderer would hold its thread
// for seconds on a file of a few lines, and the document is refused.
inline constexpr std::uint64_t kMaxSVGUseDrawWork = 4000000000;

// What one octave of a turbulence, and one number of a convolution's kernel, cost at a pixel, in
// fills of a pixel (as measured with the renderer).
inline constexpr std::uint64_t kSVGTurbulenceOctaveFills = 64;
inline constexpr std::uint64_t kSVGKernelNumberFills = 4;
// What drawing one element through a layer of the whole image costs beyond its own fill, in fills
// of the whole image (as measured with the renderer): a translucent group (opacity below 1,
// isolation), a blend mode, a mask; and a radial gradient's paint, in fills of what it paints.
inline constexpr std::uint64_t kSVGLayerFills = 8;
inline constexpr std::uint64_t kSVGBlendFills = 30;
inline constexpr std::uint64_t kSVGMaskFills = 250;
inline constexpr std::uint64_t kSVGRadialPaintFills = 25;
// What laying out text costs, in pixels of a translucent fill, for each pair of characters of a
// run and square root of its font's size in pixels on the image (as measured with the renderer,
// a stroke around the glyphs included), and the font sizes, in pixels, from which the cost grows
// and at which it stops (the renderer draws no larger font).
inline constexpr double kSVGTextPairFills = 80;
inline constexpr double kSVGSmallestTextPixels = 16;
inline constexpr double kMostSVGTextPixels = 65536;
// The most text work (SSVGInstances::textWork) a document may ask: past it, the renderer would
// hold its thread for seconds on a line of a few kilobytes, and the document is refused.
inline constexpr std::uint64_t kMaxSVGTextWork = 1000000000;
// How many times faster the renderer fills with an opaque colour than with a translucent one
// (at least: it mostly copies the colour where it blends every pixel), and what drawing one
// element costs beside its fill (its parse, style and outline), in pixels of a translucent fill.
inline constexpr double kSVGOpaqueFillShare = 2;
inline constexpr std::uint64_t kSVGElementPixels = 50000;
// The renderer aborts the process while it parses a convolution's kernel of this many numbers or
// more that does not match its order: a document with such a kernel is never handed to it.
// Sound documents' kernels are 3 by 3 or 5 by 5.
inline constexpr std::uint64_t kMostSVGKernelNumbers = 399;

// False for a document whose references form a cycle (a <use> that reaches itself), which has
// no count, or that holds what the renderer cannot parse safely (a kernel past
// kMostSVGKernelNumbers): callers refuse it.
bool CountSVGInstances(std::string_view document, SSVGInstances& counted, double width = 0,
                       double height = 0);

} // namespace Tovik::Graphics
