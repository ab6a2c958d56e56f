// Bitmap records: DIB sections, compatible bitmaps, their pixel formats and GetObject.
#include "win/impl/Bitmap.h"
#include "win/impl/BitmapLimits.h"

#include "win/Errors.h"
#include "win/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Channel masks in red, green, blue order, the order of the three BI_BITFIELDS words. The 16-bit
// code compares the whole array with kMasks565 and treats anything else as 555, so another layout
// would need its own branch in DirectFormat, ReadPixel and WritePixel.
constexpr std::array<DWORD, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<DWORD, 3> kMasks565{0xF800, 0x07E0, 0x001F};
constexpr std::array<DWORD, 3> kMasks888{0xFF0000, 0x00FF00, 0x0000FF};

// The quad's reserved byte is ignored and alpha is forced to 255, so palette colours are always
// opaque.
std::uint32_t ArgbOfQuad(const RGBQUAD& quad) noexcept {
    return 0xFF000000u | (std::uint32_t{quad.rgbRed} << 16) | (std::uint32_t{quad.rgbGreen} << 8) |
           quad.rgbBlue;
}

// Palette index of a pixel in a 1, 4 or 8 bit row. With 1 bit, x = 10 lies in byte 1 and is
// shifted down by 7 - 2 = 5; with 4 bits, even x is the high half of the byte and odd x the low
// half. Neither x nor y is checked.
int IndexAt(const SBitmapPixels& pixels, int x, int y) noexcept {
    const unsigned char* row = pixels.Row(y);
    switch (pixels.bitCount) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1; // leftmost pixel in the top bit
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default:
        return row[x];
    }
}

// Mirror of IndexAt, keeping the neighbouring pixels that share the byte. For 1 bit, x = 10 gives
// the bit 0x80 >> 2 = 0x20, the one IndexAt reads, and any non-zero index sets it.
void SetIndexAt(SBitmapPixels& pixels, int x, int y, int index) noexcept {
    unsigned char* row = pixels.Row(y);
    switch (pixels.bitCount) {
    case 1: {
        const auto bit = static_cast<unsigned char>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<unsigned char>(index ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] =
            static_cast<unsigned char>((row[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
        break;
    }
    default:
        row[x] = static_cast<unsigned char>(index);
    }
}

// Repeats the top bits in the freed low ones so that the range ends map exactly: 31 becomes 248 |
// 7 = 255, where a bare shift would stop at 248, and 16 becomes 128 | 4 = 132.
std::uint32_t Expand5(std::uint32_t v) noexcept {
    return (v << 3) | (v >> 2);
}

// The same for the six-bit green of 565: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
std::uint32_t Expand6(std::uint32_t v) noexcept {
    return (v << 2) | (v >> 4);
}

// Wraps the caller's memory without copying it, so the buffer must outlive the image, and
// unreferencing the image doesn't free it. The stride is in bytes.
pixman_image_t* WrapArgb(std::uint32_t* argb, int width, int height, int stride) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, argb, stride);
}

// Address of bitmap pixel (x, y) in a buffer whose first element stands for origin. Rows step in
// bytes and columns in pixels: with stride 64 and origin (10, 20), pixel (12, 21) is 64 + 2 * 4 =
// 72 bytes in.
std::uint32_t* At(std::uint32_t* argb, int stride, POINT origin, int x, int y) noexcept {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(argb) +
                                            static_cast<std::ptrdiff_t>(y - origin.y) * stride) +
           (x - origin.x);
}

} // namespace

// Cairo chooses the row stride, padded to a multiple of 4, so dividing by 4 is exact: an A8 row of
// 5 pixels takes 8 bytes, or 2 elements. The size of data is computed from stride, so stride must
// stay declared before data in the struct.
SShadow::SShadow(cairo_format_t shadowFormat, int width, int height)
    : format(shadowFormat)
    , stride(cairo_format_stride_for_width(shadowFormat, width))
    , data(static_cast<std::size_t>(stride) / 4 * static_cast<std::size_t>(height)) {}

// Pairs with the calloc in CreateBitmapLocked, so bits must not come from new. A record whose
// allocation failed holds null, which free accepts.
SBitmapPixels::~SBitmapPixels() {
    std::free(bits);
}

// The pixman format with the same memory layout as the pixels, or 0 for the palette depths. That 0
// makes WrapDirect return null, which sends ReadBox and WriteRegion down their pixel-by-pixel
// paths.
pixman_format_code_t SBitmapPixels::DirectFormat() const noexcept {
    switch (bitCount) {
    case 32:
        return PIXMAN_a8r8g8b8;
    case 24:
        return PIXMAN_r8g8b8;
    case 16:
        return masks == kMasks565 ? PIXMAN_r5g6b5 : PIXMAN_x1r5g5b5;
    default:
        return static_cast<pixman_format_code_t>(0);
    }
}

// The image refers to the bitmap's own memory, so compositing onto it changes the bitmap even
// though this method is const. The caller must unreference it.
pixman_image_t* SBitmapPixels::WrapDirect() const noexcept {
    const pixman_format_code_t format = DirectFormat();
    if (!format)
        return nullptr;
    // Bottom-up memory is read top-down from its last row with a negative stride.
    return pixman_image_create_bits(format, width, height, reinterpret_cast<std::uint32_t*>(Row(0)),
                                    topDown ? stride : -stride);
}

// Asking the handle table for the Bitmap kind is what makes the downcast valid.
CBitmap* FindBitmapLocked(HGDIOBJ object) noexcept {
    return static_cast<CBitmap*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(object), EHandleKind::Bitmap));
}

// Builds the pixel record and the bitmap around it and hands the bitmap to the handle table.
// Height must already be positive, with the row order given by topDown; zero or negative sides are
// refused. On failure the result is null with the last error set. Both public creators call this
// with the desktop mutex held.
HBITMAP CreateBitmapLocked(int width, int height, bool topDown, int bitCount, DWORD compression,
                           const std::array<DWORD, 3>& masks, const std::vector<RGBQUAD>& colours,
                           bool dibSection) {
    // Checked in 64 bits before anything is allocated: a side or a total beyond the caps fails.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        DibRowBytes(width, bitCount) * static_cast<std::uint64_t>(height) > kMaxBitmapBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto stride = static_cast<std::int64_t>(DibRowBytes(width, bitCount));
    auto pixels = std::make_shared<SBitmapPixels>();
    // Zeroed memory makes a new bitmap start at index 0, or at black with zero alpha in 32 bits.
    // The record owns the block from here on, so an exception in a later step still frees it.
    pixels->bits =
        static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(stride * height), 1));
    if (!pixels->bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pixels->width = width;
    pixels->height = height;
    pixels->topDown = topDown;
    pixels->bitCount = bitCount;
    pixels->compression = compression;
    pixels->masks = masks;
    pixels->colours = colours;
    pixels->stride = static_cast<int>(stride);
    auto bitmap = std::make_shared<CBitmap>();
    bitmap->pixels = std::move(pixels);
    bitmap->dibSection = dibSection;
    return reinterpret_cast<HBITMAP>(Desktop().handles.Add(EHandleKind::Bitmap, std::move(bitmap)));
}

// One shared 1x1 monochrome bitmap, made on first use, with index 0 black and index 1 white. The
// static starts as null and is filled by a plain test, so the caller's lock is what keeps two
// threads from both creating it.
HBITMAP StockBitmapLocked() {
    static HBITMAP stock = nullptr;
    if (!stock) {
        stock = CreateBitmapLocked(1, 1, true, 1, BI_RGB, {},
                                   {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}, false);
        FindBitmapLocked(stock)->pixels->stock = true;
    }
    return stock;
}

// Swaps red and blue, since a COLORREF has red in its low byte, and makes the result opaque:
// 0x000000FF becomes 0xFFFF0000. The COLORREF's top byte is dropped.
std::uint32_t ArgbOfColour(COLORREF colour) noexcept {
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// The inverse swap, losing alpha: 0xFF112233 becomes 0x00332211.
COLORREF ColourOfArgb(std::uint32_t argb) noexcept {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// Smallest squared distance in RGB, with alpha ignored. Against black and white, 0xFF808080 scores
// 3 * 128² = 49152 and 3 * 127² = 48387, so white wins. Ties keep the lower index, and an empty
// palette answers 0.
int NearestIndex(const std::vector<RGBQUAD>& colours, std::uint32_t argb) noexcept {
    const int r = static_cast<int>((argb >> 16) & 0xFF);
    const int g = static_cast<int>((argb >> 8) & 0xFF);
    const int b = static_cast<int>(argb & 0xFF);
    int best = 0;
    // Above any possible distance, whose maximum is 3 * 255² = 195075, so the first entry is
    // always taken.
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int dr = colours[i].rgbRed - r;
        const int dg = colours[i].rgbGreen - g;
        const int db = colours[i].rgbBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Returns 0xAARRGGBB. Alpha is the stored byte in 32 bits and 255 in the other depths. Coordinates
// aren't checked, so the caller must keep them inside the bitmap.
std::uint32_t ReadPixel(const SBitmapPixels& pixels, int x, int y) noexcept {
    const unsigned char* row = pixels.Row(y);
    switch (pixels.bitCount) {
    case 32: {
        std::uint32_t value;
        std::memcpy(&value, row + x * 4, 4);
        return value;
    }
    case 24:
        return 0xFF000000u | (std::uint32_t{row[x * 3 + 2]} << 16) |
               (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
    case 16: {
        const std::uint32_t v = row[x * 2] | (std::uint32_t{row[x * 2 + 1]} << 8);
        if (pixels.masks == kMasks565)
            return 0xFF000000u | (Expand5((v >> 11) & 31) << 16) | (Expand6((v >> 5) & 63) << 8) |
                   Expand5(v & 31);
        return 0xFF000000u | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) |
               Expand5(v & 31);
    }
    default: {
        const auto index = static_cast<std::size_t>(IndexAt(pixels, x, y));
        // A palette may be shorter than the depth allows (see biClrUsed in CreateDIBSection), so
        // an index past its end reads as opaque black.
        return index < pixels.colours.size() ? ArgbOfQuad(pixels.colours[index]) : 0xFF000000u;
    }
    }
}

// Returns the colour actually stored, read back after rounding to the format. In 565, 0xFF808080
// is packed as 0x8410 and comes back as 0xFF848284; in a palette depth the answer is the nearest
// entry.
std::uint32_t WritePixel(SBitmapPixels& pixels, int x, int y, std::uint32_t argb) noexcept {
    unsigned char* row = pixels.Row(y);
    switch (pixels.bitCount) {
    case 32:
        std::memcpy(row + x * 4, &argb, 4);
        break;
    case 24:
        row[x * 3] = static_cast<unsigned char>(argb);
        row[x * 3 + 1] = static_cast<unsigned char>(argb >> 8);
        row[x * 3 + 2] = static_cast<unsigned char>(argb >> 16);
        break;
    case 16: {
        const std::uint32_t r = (argb >> 16) & 0xFF;
        const std::uint32_t g = (argb >> 8) & 0xFF;
        const std::uint32_t b = argb & 0xFF;
        const std::uint32_t v = pixels.masks == kMasks565
                                    ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                    : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[x * 2] = static_cast<unsigned char>(v);
        row[x * 2 + 1] = static_cast<unsigned char>(v >> 8);
        break;
    }
    default:
        SetIndexAt(pixels, x, y, NearestIndex(pixels.colours, argb));
    }
    return ReadPixel(pixels, x, y);
}

// Copies a box of the bitmap into an ARGB buffer whose first element stands for origin, so box and
// origin share bitmap coordinates. An empty or inverted box copies nothing. The palette path reads
// without bounds checks, so the box must lie inside the bitmap.
void ReadBox(const SBitmapPixels& pixels, const pixman_box32_t& box, std::uint32_t* argb,
             int stride, POINT origin) {
    const int width = box.x2 - box.x1;
    const int height = box.y2 - box.y1;
    if (width <= 0 || height <= 0)
        return;
    if (pixman_image_t* source = pixels.WrapDirect()) {
        pixman_image_t* target =
            WrapArgb(At(argb, stride, origin, box.x1, box.y1), width, height, stride);
        // SRC replaces the target pixels, alpha included, instead of blending. The target image
        // already starts at the box's corner, hence its 0, 0.
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, box.x1, box.y1, 0, 0, 0, 0,
                                 width, height);
        pixman_image_unref(target);
        pixman_image_unref(source);
        return;
    }
    for (int y = box.y1; y < box.y2; ++y) {
        std::uint32_t* out = At(argb, stride, origin, box.x1, y);
        for (int x = box.x1; x < box.x2; ++x)
            *out++ = ReadPixel(pixels, x, y);
    }
}

// The reverse of ReadBox, for a region: only pixels inside it change, and argb must cover its
// extents as seen from origin.
void WriteRegion(SBitmapPixels& pixels, const pixman_region32_t& region, const std::uint32_t* argb,
                 int stride, POINT origin) {
    if (!pixman_region32_not_empty(&region))
        return;
    auto* source = const_cast<std::uint32_t*>(argb); // only read
    if (pixman_image_t* target = pixels.WrapDirect()) {
        const pixman_box32_t* box = pixman_region32_extents(&region);
        const int width = box->x2 - box->x1;
        const int height = box->y2 - box->y1;
        pixman_image_t* from =
            WrapArgb(At(source, stride, origin, box->x1, box->y1), width, height, stride);
        // The composite below covers the whole bounding box, and this clip is what protects the
        // pixels between the region's rectangles.
        pixman_image_set_clip_region32(target, const_cast<pixman_region32_t*>(&region));
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, target, 0, 0, 0, 0, box->x1, box->y1,
                                 width, height);
        pixman_image_unref(from);
        pixman_image_unref(target);
        return;
    }
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &count);
    // Remembers the last colour and its index across pixels, rows and rectangles, so a run of one
    // colour searches the palette once. The -1 marks that nothing is cached yet, since any colour
    // value could be a real pixel.
    std::uint32_t last = 0;
    int lastIndex = -1;
    for (int i = 0; i < count; ++i) {
        for (int y = boxes[i].y1; y < boxes[i].y2; ++y) {
            const std::uint32_t* in = At(source, stride, origin, boxes[i].x1, y);
            for (int x = boxes[i].x1; x < boxes[i].x2; ++x, ++in) {
                if (lastIndex < 0 || *in != last) {
                    last = *in;
                    lastIndex = NearestIndex(pixels.colours, last);
                }
                SetIndexAt(pixels, x, y, lastIndex);
            }
        }
    }
}

// Answers GetObject for a bitmap. A null out returns the size needed; a buffer smaller than BITMAP
// fails with 0. A DIB section given room for only a BITMAP gets just that: with the x64 layout, 64
// bytes yield 32 and 104 yield the full DIBSECTION.
int GetBitmapObjectLocked(CBitmap& bitmap, int size, void* out) {
    SBitmapPixels& pixels = *bitmap.pixels;
    const bool dib = bitmap.dibSection;
    // The caller may read the memory next, and a DIB section's description gives its address.
    if (dib && out && size >= static_cast<int>(sizeof(BITMAP)))
        HandOutMemoryLocked(pixels);
    else
        WriteBackLocked(pixels);
    if (!out)
        return dib ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    BITMAP description{};
    description.bmWidth = pixels.width;
    description.bmHeight = pixels.height;
    description.bmWidthBytes = pixels.stride;
    description.bmPlanes = 1;
    description.bmBitsPixel = static_cast<WORD>(pixels.bitCount);
    // Only a DIB section reveals its address, which matches the condition for HandOutMemoryLocked
    // above; change the two together.
    description.bmBits = dib ? pixels.bits : nullptr;
    if (!dib || size < static_cast<int>(sizeof(DIBSECTION))) {
        std::memcpy(out, &description, sizeof description);
        return static_cast<int>(sizeof description);
    }
    DIBSECTION section{};
    section.dsBm = description;
    BITMAPINFOHEADER& header = section.dsBmih;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = pixels.width;
    // The sign carries the row order, negative for top-down, just as CreateDIBSection reads it.
    header.biHeight = pixels.topDown ? -pixels.height : pixels.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(pixels.bitCount);
    header.biCompression = pixels.compression;
    header.biSizeImage = static_cast<DWORD>(pixels.stride) * static_cast<DWORD>(pixels.height);
    header.biClrUsed = static_cast<DWORD>(pixels.colours.size());
    std::copy(pixels.masks.begin(), pixels.masks.end(), section.dsBitfields);
    std::memcpy(out, &section, sizeof section);
    return static_cast<int>(sizeof section);
}

} // namespace Impl

using namespace Impl;

// Checks and decodes the header before taking the lock, then creates the bitmap under it. The DC
// and offset are ignored, and a file mapping or palette-index colours are refused. The address
// given through bits belongs to the pixel record and must not be freed by the caller.
HBITMAP CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD /*offset*/) noexcept {
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int depth = header.biBitCount;
    // The sizes of BITMAPINFOHEADER, BITMAPV4HEADER and BITMAPV5HEADER.
    const bool sizeKnown = header.biSize == 40 || header.biSize == 108 || header.biSize == 124;
    const bool depthKnown =
        depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    if (!sizeKnown || header.biPlanes != 1 || !depthKnown) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* afterHeader = reinterpret_cast<const unsigned char*>(info) + header.biSize;
    std::array<DWORD, 3> masks{};
    if (depth == 16)
        masks = kMasks555;
    else if (depth == 32)
        masks = kMasks888;
    if (header.biCompression == BI_BITFIELDS) {
        // The masks follow a 40-byte header and sit at the same place inside the longer ones.
        std::memcpy(masks.data(), reinterpret_cast<const unsigned char*>(info) + 40, 12);
        // Accepts just the layouts the pixel code can handle, so BI_BITFIELDS with 24 bits or a
        // palette depth fails here.
        const bool known = (depth == 16 && (masks == kMasks555 || masks == kMasks565)) ||
                           (depth == 32 && masks == kMasks888);
        if (!known) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    } else if (header.biCompression != BI_RGB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RGBQUAD> colours;
    if (depth <= 8) {
        // A biClrUsed of 0 means a full table, and larger counts are cut to it: at depth 4, 0 and
        // 20 both give 16 colours, while 5 gives 5.
        const DWORD most = DWORD{1} << depth;
        const DWORD count = header.biClrUsed == 0 ? most : std::min(header.biClrUsed, most);
        colours.resize(count);
        std::memcpy(colours.data(), afterHeader, count * sizeof(RGBQUAD));
    }
    // Widened so that the most negative height can be negated: -2147483648 becomes 2147483648,
    // which is then cut to INT32_MAX to fit the int parameter.
    const std::int64_t height = header.biHeight;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const HBITMAP bitmap = CreateBitmapLocked(
        header.biWidth,
        static_cast<int>(std::min<std::int64_t>(height < 0 ? -height : height, INT32_MAX)),
        height < 0, depth, header.biCompression, masks, colours, true);
    if (bitmap && bits) {
        SBitmapPixels& pixels = *FindBitmapLocked(bitmap)->pixels;
        // Set only when the caller really receives the address; with a null bits pointer the flag
        // is left alone.
        pixels.memoryHandedOut = true;
        *bits = pixels.bits;
    }
    return bitmap;
}

// A null DC is allowed and gives the 32-bit default, but a non-null handle that isn't a DC fails.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = hdc ? FindDcLocked(hdc) : nullptr;
    if (hdc && !dc)
        return nullptr;
    // A DC holding a DIB section makes another like it, as the section's drawing code expects.
    if (CBitmap* selected = dc ? SelectedBitmapLocked(*dc) : nullptr;
        selected && selected->dibSection) {
        // Takes over depth, row order, masks and palette, but not the pixels or the size.
        const SBitmapPixels& like = *selected->pixels;
        return CreateBitmapLocked(width, height, like.topDown, like.bitCount, like.compression,
                                  like.masks, like.colours, true);
    }
    // Created with dibSection false, so GetBitmapObjectLocked reports a plain BITMAP with a null
    // address.
    return CreateBitmapLocked(width, height, true, 32, BI_RGB, kMasks888, {}, false);
}

} // namespace Tovik::Platform::Win
