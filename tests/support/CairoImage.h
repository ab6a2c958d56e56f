#pragma once

#include "win/Driver.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// The pixels of a cairo ARGB32 image surface as a window-system image, for comparing bare-cairo
// drawings with captured windows.
inline Tovik::Platform::Win::CImage ImageOfCairoSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    Tovik::Platform::Win::CImage image(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
    return image;
}

// The largest difference of one 8-bit channel between two 0xAARRGGBB pixels; the alpha byte
// counts only when asked (captured windows are opaque).
inline int LargestChannelDifference(std::uint32_t a, std::uint32_t b, bool withAlpha = false) {
    int largest = 0;
    for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8)
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                             static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

// The red-to-blue gradient over (0, 0, 40, 20) that the script canvas tests' render scripts fill,
// drawn by bare cairo.
inline void FillScriptCanvasGradient(cairo_t* cr) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 40, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
    cairo_set_source(cr, gradient);
    cairo_rectangle(cr, 0, 0, 40, 20);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}
