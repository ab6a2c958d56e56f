#pragma once

#include <cstdint>

namespace Tovik::DataModel::GUIWidgets {

// The pixels of the evenly spaced positions origin + k * step of an axis, each at the integer
// part of position * scale + 0.5, and the walk from one pixel to the next one that differs. Grids
// and rulers walk through it, so that an axis of millions of positions costs no more than its
// pixels. A plain value; any thread.
struct SAxisPixelWalk {
    double scale; // pixels per unit of position, above 0
    double origin;
    double step; // above 0

    std::int64_t Pixel(double position) const;
    std::int64_t PixelOfIndex(std::int64_t k) const { return Pixel(PositionOfIndex(k)); }
    double PositionOfIndex(std::int64_t k) const { return origin + static_cast<double>(k) * step; }
    // The index nearest to k in the direction (+1 or -1) whose pixel differs from q, the pixel of
    // k.
    std::int64_t NextIndex(std::int64_t k, std::int64_t q, int direction) const;
};

} // namespace Tovik::DataModel::GUIWidgets
