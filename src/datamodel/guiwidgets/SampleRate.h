#pragma once

#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

// The most samples per pixel a graph or a colour map takes along an axis: more only costs
// evaluations (and a colour map's bitmap grows with its square) without showing anything more.
inline constexpr float kMaxSampleRate = 4.0f;

// A sample rate of at most kMaxSampleRate: larger rates are limited, NaN and infinities give
// the fallback. Zero and negative rates stay (a drawer draws nothing at them).
inline float BoundSampleRate(float rate, float fallback) {
    if (!std::isfinite(rate))
        return fallback;
    return rate > kMaxSampleRate ? kMaxSampleRate : rate;
}

} // namespace Tovik::DataModel::GUIWidgets
