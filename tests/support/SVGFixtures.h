#pragma once

#include <string>
#include <vector>

// SVG documents in the shapes drawing programs export (a vector editor's own dialect, class style
// sheets and symbols, design-tool panels with drop shadows, clip paths and masks, film strips,
// icons, labels and text panels), and three hostile ones: a morphology filter of a large radius
// over a large image, a clip path of thousands of shapes applied by thousands of shapes, and a
// style sheet of thousands of class rules over elements of hundreds of classes. Made by code
// rather than kept as files: the large ones are a few lines here and hundreds of kilobytes as
// text.
namespace Tovik::Testing {

struct SSVGFixture {
    const char* name;
    std::string document;
    bool sound; // drawn; else refused within its bound
};

// Sized for the zoom (their width and height times it, their drawing in the same units).
std::vector<SSVGFixture> SVGFixtures(double zoom = 1);

} // namespace Tovik::Testing
