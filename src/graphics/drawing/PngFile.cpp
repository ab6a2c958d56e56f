#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"

#include "core/files/Files.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Tovik::Graphics {

namespace W = Platform::Win;

namespace {

// Skins are untrusted files: an image must fit the window system's bitmap limits before any
// memory is set aside for it.
constexpr png_uint_32 kMaxSide = 32768;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;

// Everything one read holds, released on every way out (including libpng's longjmp).
struct SPngRead {
    std::string content;
    std::size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    W::HBITMAP bitmap = nullptr;
    std::vector<png_bytep> rows;

    ~SPngRead() {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (bitmap != nullptr)
            W::DeleteObject(bitmap);
    }
};

void ReadFromContent(png_structp png, png_bytep data, png_size_t length) {
    auto* read = static_cast<SPngRead*>(png_get_io_ptr(png));
    if (length > read->content.size() - read->offset)
        png_error(png, "truncated file");
    std::memcpy(data, read->content.data() + read->offset, length);
    read->offset += length;
}

// Reads the image into read.bitmap; libpng errors longjmp out of here only. Returns whether some
// pixel is not opaque; on a refusal leaves read.bitmap null.
bool Decode(SPngRead& read) {
    png_read_info(read.png, read.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(read.png, read.info, &width, &height, &depth, &colourType, &interlace, nullptr,
                 nullptr);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t{width} * height * 4 > kMaxPixelBytes)
        return false;

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(read.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(read.png);
    const bool hasTRNS = png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0;
    if (hasTRNS)
        png_set_tRNS_to_alpha(read.png);
    if (depth == 16)
        png_set_strip_16(read.png);
    if (depth < 8)
        png_set_packing(read.png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTRNS)
        png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(read.png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    if (png_get_rowbytes(read.png, read.info) != std::size_t{width} * 4)
        return false;

    const Core::C2DSize size{static_cast<int>(width), static_cast<int>(height)};
    read.bitmap = CreateTopDownDIB(size, 32);
    auto* pixels = static_cast<std::uint8_t*>(GetBitmapBits(read.bitmap));
    if (pixels == nullptr)
        return false;
    read.rows.resize(height);
    for (png_uint_32 i = 0; i < height; ++i)
        read.rows[i] = pixels + std::size_t{i} * width * 4;
    png_read_image(read.png, read.rows.data());

    // R, G, B, A bytes become premultiplied B, G, R, A (0xAARRGGBB), a whole pixel read and
    // written at once: every film strip of a skin passes here each time the skin opens.
    bool transparent = false;
    const std::size_t count = std::size_t{width} * height;
    static_assert(std::endian::native == std::endian::little, "pixels are read as words");
    auto* words = reinterpret_cast<std::uint32_t*>(pixels);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rgba = words[i];
        const std::uint32_t a = rgba >> 24;
        if (a == 255) {
            words[i] = (rgba & 0xFF00FF00u) | ((rgba & 0xFFu) << 16) | ((rgba >> 16) & 0xFFu);
            continue;
        }
        const std::uint32_t r = ((rgba & 0xFFu) * a + 127) / 255;
        const std::uint32_t g = (((rgba >> 8) & 0xFFu) * a + 127) / 255;
        const std::uint32_t b = (((rgba >> 16) & 0xFFu) * a + 127) / 255;
        words[i] = (a << 24) | (r << 16) | (g << 8) | b;
        transparent = true;
    }
    return transparent;
}

// Reads the file (a regular file within the image size limit) and readies libpng to read it
// from memory; none of these calls longjmps.
bool OpenPng(const char* path, SPngRead& read) {
    if (path == nullptr || System::ReadRegularFile(path, kMaxImageFileBytes, read.content) != 0)
        return false;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (read.png == nullptr)
        return false;
    read.info = png_create_info_struct(read.png);
    if (read.info == nullptr)
        return false;
    png_set_read_fn(read.png, &read, ReadFromContent);
    return true;
}

} // namespace

bool ReadPNGFileSize(const char* path, Core::C2DSize& size) {
    SPngRead read;
    if (!OpenPng(path, read))
        return false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (setjmp(png_jmpbuf(read.png)) != 0)
        return false;
    png_read_info(read.png, read.info);
    png_get_IHDR(read.png, read.info, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (width > kMaxSide || height > kMaxSide)
        return false;
    size = Core::C2DSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

W::HBITMAP ReadPNGFile(const char* path, bool* hasTransparency) {
    if (hasTransparency != nullptr)
        *hasTransparency = false;
    SPngRead read;
    if (!OpenPng(path, read))
        return nullptr;
    bool transparent = false;
    // Decode keeps no object with a destructor on its own frame across a libpng call that can
    // fail, so jumping back here loses nothing; SPngRead releases what was made.
    if (setjmp(png_jmpbuf(read.png)) != 0)
        return nullptr;
    transparent = Decode(read);
    if (read.bitmap == nullptr || GetBitmapBits(read.bitmap) == nullptr)
        return nullptr;
    if (hasTransparency != nullptr)
        *hasTransparency = transparent;
    W::HBITMAP bitmap = read.bitmap;
    read.bitmap = nullptr;
    return bitmap;
}

} // namespace Tovik::Graphics
