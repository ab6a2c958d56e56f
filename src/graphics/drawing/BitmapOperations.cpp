#include "graphics/drawing/BitmapOperations.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"

#include <cstdint>
#include <memory>

namespace Tovik::Graphics {

namespace {

// A cleared 32-bit copy of the bitmap at the size (the bitmap at its origin), or null.
std::unique_ptr<CDIBBitmap> CopyAs32Bit(const IBitmap& bitmap, const Core::C2DSize& size) {
    auto copy = std::make_unique<CDIBBitmap>(size, 32);
    if (copy->GetData() == nullptr)
        return nullptr;
    copy->Clear();
    CopyBitmapInto(bitmap, *copy);
    return copy;
}

bool Contains(const Core::C2DSize& size, const Core::C2DPoint& point) {
    return point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height;
}

} // namespace

ISharedBitmap* ScaleBitmap(const IBitmap& bitmap, double factor) {
    const Core::C2DSize size = bitmap.GetSize();
    const Core::C2DSize scaled{Core::RoundToPixel(size.width * factor),
                               Core::RoundToPixel(size.height * factor)};
    if (size.width <= 0 || size.height <= 0 || scaled.width <= 0 || scaled.height <= 0)
        return nullptr;
    auto result = std::make_unique<CDIBBitmap>(scaled, bitmap.GetBitsPerPixel());
    if (result->GetSystemHandle() == nullptr)
        return nullptr;
    result->Clear();
    const std::unique_ptr<IDrawSurface> surface(result->CreateDrawSurface());
    if (surface == nullptr)
        return nullptr;
    surface->GetTransform().Scale(static_cast<double>(scaled.width) / size.width,
                                  static_cast<double>(scaled.height) / size.height);
    surface->GetSource().SetBitmap(&bitmap, 0, 0, kExtendPad, kFilterBilinear);
    surface->ClipToRectangle({0, 0, size.width, size.height});
    surface->Paint();
    return result.release();
}

void CopyBitmapInto(const IBitmap& source, IBitmap& target) {
    const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    if (surface == nullptr)
        return;
    surface->GetSource().SetBitmap(&source, 0, 0, kExtendNone, kFilterBilinear);
    surface->Paint();
}

ISharedBitmap* CombineWithMask(const IBitmap& image, const IBitmap& mask) {
    const Core::C2DSize size = image.GetSize();
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    // Both as 32-bit pixels of the image's size, so a smaller mask is never read past its end.
    const std::unique_ptr<CDIBBitmap> colours = CopyAs32Bit(image, size);
    const std::unique_ptr<CDIBBitmap> levels = CopyAs32Bit(mask, size);
    auto result = std::make_unique<CDIBBitmap>(size, 32);
    if (colours == nullptr || levels == nullptr || result->GetData() == nullptr)
        return nullptr;
    const auto* in = static_cast<const std::uint8_t*>(colours->GetData());
    const auto* m = static_cast<const std::uint8_t*>(levels->GetData());
    auto* out = static_cast<std::uint8_t*>(result->GetData());
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = 4 * i;
        const unsigned alpha = (m[p] + 2u * m[p + 1] + m[p + 2]) / 4;
        for (int c = 0; c < 3; ++c)
            out[p + c] = static_cast<std::uint8_t>(in[p + c] * alpha / 255);
        out[p + 3] = static_cast<std::uint8_t>(alpha);
    }
    return result.release();
}

ISharedBitmap* ExtractAlphaMask(const IBitmap& image) {
    const Core::C2DSize size = image.GetSize();
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    // Every knob's film strip of a skin passes here as it loads, a decoded image that is already
    // 32-bit and top-down: its alpha is read in place rather than from a cleared copy.
    std::unique_ptr<CDIBBitmap> pixels;
    const void* source = GetTopDown32BitPixels(image);
    if (source == nullptr) {
        pixels = CopyAs32Bit(image, size);
        source = pixels != nullptr ? pixels->GetData() : nullptr;
    }
    auto result = std::make_unique<CDIBBitmap>(size, 8);
    if (source == nullptr || result->GetData() == nullptr)
        return nullptr;
    // Straight from row to row: both sections are top-down, and the 8-bit section's table is a
    // ramp of greys, so each level is the alpha itself.
    const auto* in = static_cast<const std::uint8_t*>(source);
    auto* out = static_cast<std::uint8_t*>(result->GetData());
    const auto width = static_cast<std::size_t>(size.width);
    const std::size_t rowBytes = DIBRowBytes(size.width, 8);
    for (std::size_t y = 0; y < static_cast<std::size_t>(size.height); ++y) {
        const std::uint8_t* from = in + 4 * width * y + 3;
        std::uint8_t* to = out + rowBytes * y;
        for (std::size_t x = 0; x < width; ++x)
            to[x] = from[4 * x];
    }
    return result.release();
}

Core::CColor GetPixel(const IBitmap& bitmap, const Core::C2DPoint& point) {
    Core::CColor colour;
    if (!Contains(bitmap.GetSize(), point))
        return colour;
    const std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
    if (access != nullptr)
        access->GetPixel(colour, point);
    return colour;
}

bool IsBrightPixel(const IBitmap& bitmap, const Core::C2DPoint& point) {
    if (!Contains(bitmap.GetSize(), point))
        return false;
    const Core::CColor colour = GetPixel(bitmap, point);
    const int grey = (colour.r + 2 * colour.g + colour.b) / 4;
    return grey / 255.0 > 0.2;
}

} // namespace Tovik::Graphics
