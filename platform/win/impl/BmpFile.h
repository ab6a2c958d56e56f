#pragma once

// The window system's BMP decoder: a pure function over the bytes of a file.

#include "win/impl/BitmapLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Tovik::Platform::Win::Impl {

// A decoded BMP file laid out as a top-down DIB section of its depth: rows padded to 4 bytes,
// 32 bits as B, G, R, A bytes, 16 bits as 5-5-5, 1, 4 and 8 bits as palette indices (most
// significant bits first).
struct SBmpImage {
    int width = 0;
    int height = 0; // rows, top-down
    int bitCount = 0;
    // For 1, 4 and 8 bits: 2^bitCount RGBQUAD values (0x00RRGGBB); entries the file does not
    // define are black.
    std::vector<std::uint32_t> palette;
    std::vector<unsigned char> pixels;
};

// Decodes a BMP file: the file header, BITMAPINFOHEADER or its larger forms (52, 56, 108 and
// 124 bytes), 1, 4, 8, 16, 24 and 32 bits, uncompressed or with bit fields (16 and 32 bits;
// converted to 5-5-5 and to B, G, R, A). Bottom-up files are turned top-down. A 32-bit image
// whose alpha bytes are all 0 is made opaque.
//
// Every field, offset, palette and row size is checked against the file before it is used; a
// malformed or compressed file, or an image over 32768 pixels on a side or 1 GiB, gives nothing.
// Nothing is read outside [data, data + size).
std::optional<SBmpImage> DecodeBmp(const unsigned char* data, std::size_t size);

} // namespace Tovik::Platform::Win::Impl
