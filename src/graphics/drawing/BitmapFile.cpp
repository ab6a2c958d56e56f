/*
 * Loads image files into GDI bitmaps ready for drawing with an alpha channel. A file decoded at 32
 * bits has its colours premultiplied in place, while a 24-bit one is redrawn into a new top-down
 * section with opaque alpha. Other depths pass through unchanged, so success alone does not
 * promise 32 bits. The handle returned belongs to the caller.
 */
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"

#include "core/text/WideCharConverter.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"
#include "win/Images.h"

#include <cstdint>

namespace Tovik::Graphics {

namespace W = Platform::Win;

// Takes over the handle: after a conversion the old bitmap is deleted, otherwise the same handle
// comes back, null included.
W::HBITMAP ConvertTo32BitDIB(W::HBITMAP bitmap) {
    W::BITMAP info{};
    if (bitmap == nullptr || W::GetObjectW(bitmap, sizeof(info), &info) == 0 ||
        info.bmBitsPixel != 24 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return bitmap;
    const Core::C2DSize size{info.bmWidth, info.bmHeight};
    W::HBITMAP converted = CreateTopDownDIB(size, 32);
    if (converted == nullptr)
        return bitmap;
    W::HDC source = W::CreateCompatibleDC(nullptr);
    W::HDC target = W::CreateCompatibleDC(nullptr);
    W::HGDIOBJ sourcePrevious = W::SelectObject(source, bitmap);
    W::HGDIOBJ targetPrevious = W::SelectObject(target, converted);
    W::BitBlt(target, 0, 0, size.width, size.height, source, 0, 0, W::SRCCOPY);
    // GDI cannot delete a bitmap that is still selected, so both contexts get their first objects
    // back.
    W::SelectObject(source, sourcePrevious);
    W::SelectObject(target, targetPrevious);
    W::DeleteDC(source);
    W::DeleteDC(target);
    W::DeleteObject(bitmap);

    // A 24-bit source has no alpha to copy, so each pixel's fourth byte is set to opaque here.
    auto* pixels = static_cast<std::uint8_t*>(GetBitmapBits(converted));
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    for (std::size_t i = 0; i < count; ++i)
        pixels[4 * i + 3] = 255;
    return converted;
}

W::HBITMAP LoadBitmapFile(const char* path, bool* hasTransparency) {
    if (path == nullptr || *path == 0)
        return nullptr;
    System::CWideCharConverter converter;
    auto* bitmap = static_cast<W::HBITMAP>(
        W::LoadImageW(nullptr, converter.ToWide(path), W::IMAGE_BITMAP, 0, 0,
                      W::LR_CREATEDIBSECTION | W::LR_DEFAULTSIZE | W::LR_LOADFROMFILE));
    W::BITMAP info{};
    if (bitmap != nullptr && W::GetObjectW(bitmap, sizeof(info), &info) != 0 &&
        info.bmBitsPixel == 32 && info.bmBits != nullptr) {
        // Files keep straight alpha; drawing wants it premultiplied. (A file whose alpha bytes
        // are all 0 has no alpha: the window system's decoder loads it opaque.)
        auto* pixels = static_cast<std::uint8_t*>(info.bmBits);
        const std::size_t count = static_cast<std::size_t>(info.bmWidth) * info.bmHeight;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* p = pixels + 4 * i;
            const unsigned alpha = p[3];
            // Colour 200 with alpha 128 becomes 200 * 128 / 255 = 100.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(p[c] * alpha / 255);
        }
        if (hasTransparency != nullptr)
            *hasTransparency = true;
        return bitmap;
    }
    if (hasTransparency != nullptr)
        *hasTransparency = false;
    return ConvertTo32BitDIB(bitmap);
}

} // namespace Tovik::Graphics
