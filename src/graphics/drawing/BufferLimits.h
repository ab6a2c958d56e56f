#pragma once

namespace Tovik::Graphics {

// The most device pixels a drawing buffer (a cache of drawn content, an off-screen copy of a
// window) holds: a 4K screen's. Sizes come from skins and layouts, which are untrusted; content
// laid out larger is drawn without a buffer, or through a coarser one, so that its size never
// decides how much memory a paint holds.
inline constexpr double kMaxBufferPixels = 3840.0 * 2160.0;

// The most device pixels the drawing buffers of one skin (every tree of widgets it shows, in all
// its windows) keep together between paints: two screens (CCachedPixels counts them). Past it, a
// widget is drawn through a buffer that is not kept, a colour map is sampled coarser.
inline constexpr double kMaxCachedPixelsPerTree = 2 * kMaxBufferPixels;

// The largest image file read (PNG, SVG): skins' images are far smaller, and skins are untrusted.
inline constexpr unsigned long kMaxImageFileBytes = 64ul << 20;

} // namespace Tovik::Graphics
