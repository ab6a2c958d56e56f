#pragma once

#include "graphics/drawing/BufferLimits.h"

#include <cstdint>

namespace Tovik::Core {
struct CColor;
} // namespace Tovik::Core

namespace Tovik::Graphics {
class CDIBBitmap;
class CHSVColorRange;
} // namespace Tovik::Graphics

namespace Tovik::DataModel::GUIWidgets {

// What the colour maps and the colour scale share to fill their 32-bit bitmaps and to size their
// sample grids. Plain functions; any thread.

// The alpha byte of an opacity: opacity × 255 rounded, with the opacity limited to 0..1 (NaN
// counts as 0).
std::uint32_t OpacityToAlpha(double opacity);

// The pixel of a colour at the alpha, premultiplied as cairo's ARGB32 layout requires (each
// colour byte × alpha / 255, rounded), so that a faded colour is never brighter than its alpha.
std::uint32_t PremultipliedPixel(const Core::CColor& color, std::uint32_t alpha);

// The premultiplied pixel of the range's colour at a position from 0 to 1.
std::uint32_t ColorRangePixel(const Graphics::CHSVColorRange& range, double position,
                              std::uint32_t alpha);

// The samples along an axis of length pixels: length × samplesPerPixel for a continuous axis
// (visibleCount below 0), else the visible positions rounded, but never more than
// max(length × samplesPerPixel, length), so that a wide discrete axis costs no more than a
// continuous one. Counts are computed in double and never below 0.
int AxisSampleCount(double visibleCount, int length, double samplesPerPixel);

// The two sample counts of a map's grid, cut down in proportion so that the grid holds no more
// samples than most (a drawing buffer's pixels unless told), each count at least 1: a map laid
// out larger than any screen would otherwise sample and keep a bitmap of its whole laid-out size
// on every paint.
void BoundGridSamples(int& first, int& second, double most = Graphics::kMaxBufferPixels);

// The normalised place of sample k of count along an axis: 0 for a single sample.
inline double SamplePosition(int k, int count) {
    return count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
}

// Gives the bitmap exactly the size (a new section when it differs, whose pixels are then
// cleared) and returns its top-down rows of pixels, or null when it has none.
std::uint32_t* PrepareColorMapBitmap(Graphics::CDIBBitmap& bitmap, int width, int height);

} // namespace Tovik::DataModel::GUIWidgets
