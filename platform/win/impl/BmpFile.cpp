// The BMP decoder.
#include "win/impl/BmpFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Tovik::Platform::Win::Impl {

namespace {

// Turns the bytes of a BMP file into a top-down image and keeps no state between calls. DecodeBmp
// checks the header fields, then the masks or the palette, then the pixel range, and only after
// that allocates and copies rows. For bit-field files ReadBitFields makes one SChannel per colour,
// and ConvertRow uses them to rewrite each row right after it is copied. A failed check returns an
// empty optional, so the caller gets a complete image or nothing.
constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

// Builds a little-endian value of up to 4 bytes one byte at a time, so neither alignment nor the
// host's byte order matters: the bytes 36 04 give 0x0436. There is no bounds check here; the
// caller must already know that offset + bytes lies inside the data.
std::uint32_t Read(const unsigned char* data, std::size_t offset, int bytes) noexcept {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(data[offset + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

// One colour channel of a bit-field pixel: where it sits and how wide it is.
struct SChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0; // the largest value of the field

    // The field's value scaled to 0..outMax, rounded.
    std::uint32_t Scaled(std::uint32_t pixel, std::uint32_t outMax) const noexcept {
        // The product needs 64 bits because a wide field times 255 overflows 32. Adding max / 2
        // rounds to nearest: a 6-bit value of 32 scaled to 31 is (992 + 31) / 63 = 16. max must
        // not be 0, which ChannelOf ensures by refusing empty masks.
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((value * outMax + max / 2) / max);
    }
};

// A mask is usable when it is one run of set bits within the pixel.
std::optional<SChannel> ChannelOf(std::uint32_t mask, int bitCount) noexcept {
    // The width is tested before the shift because shifting a 32-bit value by 32 is undefined.
    if (mask == 0 || (bitCount < 32 && (mask >> bitCount) != 0))
        return std::nullopt;
    const int shift = std::countr_zero(mask);
    const std::uint32_t run = mask >> shift;
    // A solid run plus one shares no bit with the run. Mask 0x07E0 gives shift 5 and run 0x3F, and
    // 0x3F & 0x40 is 0; mask 0x0500 gives run 5, and 5 & 6 is 4, so it is refused.
    if ((run & (run + 1)) != 0)
        return std::nullopt;
    return SChannel{mask, shift, run};
}

// An empty alpha means the file defines none, and ConvertRow then writes 255.
struct SBitFields {
    SChannel red, green, blue;
    std::optional<SChannel> alpha;
};

// Takes the masks in the order red, green, blue, alpha. The caller must have checked that 12
// bytes, or 16 with alpha, are present at this offset. A zero colour mask fails the file, while a
// zero alpha mask only means there is no alpha.
std::optional<SBitFields> ReadBitFields(const unsigned char* data, std::size_t at, bool withAlpha,
                                        int bitCount) {
    const std::uint32_t masks[4] = {Read(data, at, 4), Read(data, at + 4, 4), Read(data, at + 8, 4),
                                    withAlpha ? Read(data, at + 12, 4) : 0};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (masks[i] & masks[j])
                return std::nullopt; // channels may not share bits
        }
    }
    const auto red = ChannelOf(masks[0], bitCount);
    const auto green = ChannelOf(masks[1], bitCount);
    const auto blue = ChannelOf(masks[2], bitCount);
    if (!red || !green || !blue)
        return std::nullopt;
    SBitFields fields{*red, *green, *blue, std::nullopt};
    if (masks[3]) {
        fields.alpha = ChannelOf(masks[3], bitCount);
        if (!fields.alpha)
            return std::nullopt;
    }
    return fields;
}

// Rewrites one row of bit-field pixels in place as 5-5-5 (16 bits) or B, G, R, A (32 bits).
void ConvertRow(unsigned char* row, int width, int bitCount, const SBitFields& fields) {
    for (int x = 0; x < width; ++x) {
        if (bitCount == 16) {
            unsigned char* at = row + 2 * static_cast<std::size_t>(x);
            // The whole pixel is read before any byte is written, since the result lands on the
            // same bytes. White in 5-6-5, 0xFFFF, becomes 0x7FFF.
            const std::uint32_t pixel = Read(at, 0, 2);
            const std::uint32_t out = (fields.red.Scaled(pixel, 31) << 10) |
                                      (fields.green.Scaled(pixel, 31) << 5) |
                                      fields.blue.Scaled(pixel, 31);
            at[0] = static_cast<unsigned char>(out);
            at[1] = static_cast<unsigned char>(out >> 8);
        } else {
            unsigned char* at = row + 4 * static_cast<std::size_t>(x);
            const std::uint32_t pixel = Read(at, 0, 4);
            at[0] = static_cast<unsigned char>(fields.blue.Scaled(pixel, 255));
            at[1] = static_cast<unsigned char>(fields.green.Scaled(pixel, 255));
            at[2] = static_cast<unsigned char>(fields.red.Scaled(pixel, 255));
            at[3] =
                static_cast<unsigned char>(fields.alpha ? fields.alpha->Scaled(pixel, 255) : 255);
        }
    }
}

} // namespace

std::optional<SBmpImage> DecodeBmp(const unsigned char* data, std::size_t size) {
    // These 18 bytes cover just the file header and the header size field; the other fields wait
    // until the full header is known to fit.
    if (!data || size < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    const std::uint64_t pixelOffset = Read(data, 10, 4);
    const std::uint32_t headerSize = Read(data, kFileHeader, 4);
    // The smallest accepted size is 40, so once the header fits, the fixed reads below, which end
    // at byte 50, are in range.
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return std::nullopt;
    if (kFileHeader + headerSize > size)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(Read(data, 18, 4));
    const auto rawHeight = static_cast<std::int32_t>(Read(data, 22, 4));
    const std::uint32_t planes = Read(data, 26, 2);
    const int bitCount = static_cast<int>(Read(data, 28, 2));
    const std::uint32_t compression = Read(data, 30, 4);
    const std::uint32_t sizeImage = Read(data, 34, 4);
    const std::uint32_t coloursUsed = Read(data, 46, 4);
    // Widened before negating, because the lowest 32-bit value has no positive 32-bit counterpart.
    const std::int64_t height = rawHeight < 0 ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
    const bool topDown = rawHeight < 0;
    if (width <= 0 || height == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        planes != 1)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return std::nullopt;
    const bool bitFields = compression == kBitFields;
    if (compression != kRgb && !(bitFields && (bitCount == 16 || bitCount == 32)))
        return std::nullopt; // compressed forms are not read

    // What follows the header: bit-field masks (after a 40-byte header only), then the palette.
    std::size_t tableStart = kFileHeader + headerSize;
    std::optional<SBitFields> fields;
    if (bitFields) {
        // The masks start at byte 54 in both layouts: the larger headers contain them, while after
        // a 40-byte header they are 12 extra bytes that push the palette position back.
        std::size_t masksAt = kFileHeader + 40;
        if (headerSize == 40) {
            if (tableStart + 12 > size)
                return std::nullopt;
            tableStart += 12;
        }
        fields = ReadBitFields(data, masksAt, headerSize >= 56, bitCount);
        if (!fields)
            return std::nullopt;
    }
    SBmpImage image;
    std::size_t tableEnd = tableStart;
    if (bitCount <= 8) {
        const std::uint32_t entries = 1u << bitCount;
        // A count of 0 stands for the full palette, 16 entries at 4 bits. A count of 17 at that
        // depth is refused.
        const std::uint32_t count = coloursUsed ? coloursUsed : entries;
        if (count > entries)
            return std::nullopt;
        tableEnd = tableStart + 4 * static_cast<std::size_t>(count);
        if (tableEnd > size)
            return std::nullopt;
        // Sized for the full depth even when the file defines fewer entries, so that each index a
        // pixel can hold has an entry.
        image.palette.assign(entries, 0);
        for (std::uint32_t i = 0; i < count; ++i)
            image.palette[i] =
                Read(data, tableStart + 4 * static_cast<std::size_t>(i), 4) & 0xFFFFFF;
    }

    // The pixels may neither overlap the headers and palette nor run past the end of the file.
    const std::uint64_t rowBytes = DibRowBytes(width, bitCount);
    const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(height);
    // The order matters: pixelOffset > size must be ruled out before size - pixelOffset is
    // computed, or the unsigned subtraction would wrap to a huge value.
    if (imageBytes > kMaxBitmapBytes || pixelOffset < tableEnd || pixelOffset > size ||
        imageBytes > size - pixelOffset)
        return std::nullopt;
    // A stated size of 0 counts as not given, and a larger one than needed is tolerated.
    if (sizeImage != 0 && sizeImage < imageBytes)
        return std::nullopt;

    image.width = width;
    image.height = static_cast<int>(height);
    image.bitCount = bitCount;
    image.pixels.resize(static_cast<std::size_t>(imageBytes));
    const auto stride = static_cast<std::size_t>(rowBytes);
    const unsigned char* source = data + pixelOffset;
    for (std::int64_t y = 0; y < height; ++y) {
        // In a bottom-up file of 3 rows, output row 0 comes from stored row 2.
        const std::int64_t from = topDown ? y : height - 1 - y;
        unsigned char* row = image.pixels.data() + static_cast<std::size_t>(y) * stride;
        std::memcpy(row, source + static_cast<std::size_t>(from) * stride, stride);
        if (fields)
            ConvertRow(row, width, bitCount, *fields);
    }
    // Many 32-bit files leave the fourth byte at 0, which would make the picture fully
    // transparent. A single nonzero alpha byte is enough to keep all of them as they are.
    if (bitCount == 32) {
        bool anyAlpha = false;
        for (std::size_t i = 3; i < image.pixels.size() && !anyAlpha; i += 4)
            anyAlpha = image.pixels[i] != 0;
        if (!anyAlpha) {
            for (std::size_t i = 3; i < image.pixels.size(); i += 4)
                image.pixels[i] = 255;
        }
    }
    return image;
}

} // namespace Tovik::Platform::Win::Impl
