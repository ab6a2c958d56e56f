#include "datamodel/guiwidgets/AxisPixelWalk.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

namespace {

// Bounds every index computation, far beyond any pixel count.
constexpr double kIndexLimit = 1e15;

std::int64_t ToIndex(double value) {
    return static_cast<std::int64_t>(std::clamp(value, -kIndexLimit, kIndexLimit));
}

// Rounding of the jump may miss by an index; a few corrections settle it.
constexpr int kCorrections = 16;

} // namespace

std::int64_t SAxisPixelWalk::Pixel(double position) const {
    return ToIndex(std::trunc(position * scale + 0.5));
}

std::int64_t SAxisPixelWalk::NextIndex(std::int64_t k, std::int64_t q, int direction) const {
    if (direction > 0) {
        // The first position whose pixel is q + 1 or more.
        std::int64_t next =
            std::max(k + 1, ToIndex(std::ceil(((q + 0.5) / scale - origin) / step)));
        for (int i = 0; i < kCorrections && PixelOfIndex(next) <= q; ++i)
            ++next;
        for (int i = 0; i < kCorrections && next - 1 > k && PixelOfIndex(next - 1) > q; ++i)
            --next;
        return next;
    }
    // The integer part truncates toward zero: below pixel 0 lies -1 only from -1.5 down.
    const double threshold = q > 0 ? q - 0.5 : -1.5;
    std::int64_t next = std::min(k - 1, ToIndex(std::floor((threshold / scale - origin) / step)));
    for (int i = 0; i < kCorrections && PixelOfIndex(next) >= q; ++i)
        --next;
    for (int i = 0; i < kCorrections && next + 1 < k && PixelOfIndex(next + 1) < q; ++i)
        ++next;
    return next;
}

} // namespace Tovik::DataModel::GUIWidgets
