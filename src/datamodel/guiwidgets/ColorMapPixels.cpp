/*
 * Turns opacities, colours and colour-range positions into 32-bit pixels, and decides how many
 * samples a strip or grid holds. A caller settles the counts first, then gets a bitmap of that
 * size, then fills it through ColorRangePixel, which ends in PremultipliedPixel. No state is kept
 * between calls.
 */
#include "datamodel/guiwidgets/ColorMapPixels.h"

#include "core/text/Color.h"
#include "datamodel/controls/ParamViewerConfig.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/HSVColorRange.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

std::uint32_t OpacityToAlpha(double opacity) {
    // Written as a negation so that NaN, which fails the comparison, leaves here and never reaches
    // the integer cast.
    if (!(opacity > 0.0))
        return 0;
    if (opacity >= 1.0)
        return 255;
    return static_cast<std::uint32_t>(opacity * 255.0 + 0.5);
}

std::uint32_t PremultipliedPixel(const Core::CColor& color, std::uint32_t alpha) {
    if (alpha >= 255)
        return 0xFF000000u | (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) |
               color.b;
    const auto scale = [alpha](std::uint8_t c) {
        // Adding 127 rounds to the nearest value: a byte of 200 at alpha 128 gives 25727 / 255 =
        // 100, and 255 gives 128, the alpha itself.
        return (c * alpha + 127) / 255;
    };
    return (alpha << 24) | (scale(color.r) << 16) | (scale(color.g) << 8) | scale(color.b);
}

std::uint32_t ColorRangePixel(const Graphics::CHSVColorRange& range, double position,
                              std::uint32_t alpha) {
    Core::CColor color;
    range.GetColor(position, color);
    return PremultipliedPixel(color, alpha);
}

int AxisSampleCount(double visibleCount, int length, double samplesPerPixel) {
    const double continuous = static_cast<double>(length) * samplesPerPixel;
    double count = continuous;
    if (visibleCount >= 0)
        count = std::min(std::trunc(visibleCount + 0.5), std::max(continuous, double(length)));
    return std::max(Controls::TruncateToClampedCount(count), 0);
}

void BoundGridSamples(int& first, int& second, double most) {
    const double samples = static_cast<double>(first) * second;
    if (samples <= most)
        return;
    // Both counts shrink by the same factor, hence the root: 4000 × 1000 with a limit of 1000000
    // gives 0.5 and so 2000 × 500.
    const double shrink = std::sqrt(std::max(most, 0.0) / samples);
    first = std::max(1, static_cast<int>(first * shrink));
    second = std::max(1, static_cast<int>(second * shrink));
}

std::uint32_t* PrepareColorMapBitmap(Graphics::CDIBBitmap& bitmap, int width, int height) {
    if (bitmap.GetSize() != Core::C2DSize(width, height)) {
        bitmap.SetSize(Core::C2DSize(width, height));
        bitmap.Clear();
    }
    // Checked again because callers write width × height pixels: a bitmap that did not take the
    // size must not reach them.
    if (bitmap.GetSize() != Core::C2DSize(width, height))
        return nullptr;
    return static_cast<std::uint32_t*>(bitmap.GetData());
}

} // namespace Tovik::DataModel::GUIWidgets
