#pragma once

#include <cstdint>
#include <string_view>

namespace Tovik::Graphics {

// How many elements drawing an SVG document goes through: the elements it writes, and for each
// <use> once more every element of what it refers to ("#id", with the <use> elements in there
// counted the same way), so that a few nested <use> elements that draw a shape 100,000 times
// weigh 100,000 and not a few. An upper bound: what is never drawn (<defs>) counts as well.
// Counted without recursion, whatever the nesting. Instances saturate at the largest count.
struct SSVGInstances {
    std::uint64_t written = 0;
    std::uint64_t instances = 0;
};
// The most drawing work (pixels at the natural size times elements drawn) that a document's <use>
// elements may add to what it writes: past it, the renderer would hold its thread for seconds
// on a file of a few lines, and the document is refused.
inline constexpr std::uint64_t kMaxSVGUseDrawWork = 4000000000;

// False for a document whose references form a cycle (a <use> that reaches itself), which has
// no count: callers refuse it.
bool CountSVGInstances(std::string_view document, SSVGInstances& counted);

} // namespace Tovik::Graphics
