#pragma once

namespace Tovik::AppEngine {

// Font sizes stay within what a face can sensibly be asked for (device pixels), whatever a skin,
// a formula or a written property says.
inline constexpr int kMaxFontSize = 2048;

// A computed size rounded half away from zero and kept within 0..kMaxFontSize; NaN gives 0.
int BoundedFontSize(double size);

} // namespace Tovik::AppEngine
