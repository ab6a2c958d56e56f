#pragma once

#include <cairo.h>

#include <cstdint>
#include <limits>

namespace DrawingTest {

// Opaque pixels as SImage reads them.
inline constexpr std::uint32_t kRed = 0xFFFF0000;
inline constexpr std::uint32_t kGreen = 0xFF00FF00;
inline constexpr std::uint32_t kBlue = 0xFF0000FF;

// Values that no position, range or level can take.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// An ARGB32 image surface with its own context; pixels read as 0xAARRGGBB.
struct SImage {
    SImage(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
        , cairo(cairo_create(surface)) {}
    ~SImage() {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    SImage(const SImage&) = delete;
    SImage& operator=(const SImage&) = delete;

    std::uint32_t Pixel(int x, int y) const {
        cairo_surface_flush(surface);
        const unsigned char* row = cairo_image_surface_get_data(surface) +
                                   static_cast<long>(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }

    cairo_surface_t* surface;
    cairo_t* cairo;
};

} // namespace DrawingTest
