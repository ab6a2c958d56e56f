// LoadImageA/LoadImageW over the BMP decoder and the cursor reader, and DrawIcon.
#include "win/Images.h"

#include "win/Bitmaps.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/impl/BmpFile.h"
#include "win/impl/Icons.h"
#include "win/impl/Text.h"

#include "system/FileSystem.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// The largest BMP file read: the largest image (1 GiB) and its headers and palette.
constexpr std::size_t kMaxFileBytes = (std::size_t{1} << 30) + 4096;

HBITMAP SectionOf(const SBmpImage& image) {
    // The header, then the colour table (at most 256 entries).
    std::vector<unsigned char> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = image.width;
    info->bmiHeader.biHeight = -image.height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(image.bitCount);
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biClrUsed = static_cast<DWORD>(image.palette.size());
    if (!image.palette.empty()) // files of 16 bits and more have no colour table
        std::memcpy(buffer.data() + sizeof(BITMAPINFOHEADER), image.palette.data(),
                    image.palette.size() * sizeof(std::uint32_t));
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits)
        std::memcpy(bits, image.pixels.data(), image.pixels.size());
    return bitmap;
}

HANDLE LoadFromFile(HINSTANCE instance, const char* path, UINT type, int width, int height,
                    UINT flags) {
    if (instance || !path || !(flags & LR_LOADFROMFILE)) {
        SetLastError(ERROR_INVALID_PARAMETER); // no module resources here
        return nullptr;
    }
    if (type == IMAGE_CURSOR)
        return LoadCursorFromFileA(path);
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Regular files only, opened without waiting: a pipe never blocks the caller, which may
    // hold the graphic resources' lock.
    std::string bytes;
    if (ReadRegularFile(path, kMaxFileBytes, bytes) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const std::optional<SBmpImage> image =
        DecodeBmp(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (!image || (width && width != image->width) || (height && height != image->height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return SectionOf(*image);
}

} // namespace

HANDLE LoadImageA(HINSTANCE instance, const char* path, UINT type, int width, int height,
                  UINT flags) noexcept {
    return LoadFromFile(instance, path, type, width, height, flags);
}

HANDLE LoadImageW(HINSTANCE instance, const char16_t* path, UINT type, int width, int height,
                  UINT flags) noexcept {
    const std::string utf8 = path ? Utf16ToUtf8(path) : std::string();
    return LoadFromFile(instance, path ? utf8.c_str() : nullptr, type, width, height, flags);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) noexcept {
    const std::optional<SIconFace> face = IconFaceOf(icon);
    if (!face) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The colour says which icon it is: the application's, error, question, warning, information.
    COLORREF colour = 0xA0A0A0;
    switch (face->standardId) {
    case 32513:
        colour = 0x0000D0;
        break;
    case 32514:
    case 32516:
        colour = 0xD07800;
        break;
    case 32515:
        colour = 0x00C8F0;
        break;
    default:
        break;
    }
    const int width = face->size.cx;
    const int height = face->size.cy;
    const RECT outline{x, y, x + width, y + height};
    const RECT inside{x + 1, y + 1, x + width - 1, y + height - 1};
    const RECT mark{x + width / 2 - width / 16, y + height / 4, x + width / 2 + width / 16,
                    y + height * 3 / 4};
    const HBRUSH fill = CreateSolidBrush(colour);
    const BOOL drawn = FillRect(hdc, &outline, GetSysColorBrush(COLOR_WINDOWFRAME)) &&
                       FillRect(hdc, &inside, fill) &&
                       FillRect(hdc, &mark, GetSysColorBrush(COLOR_WINDOW));
    DeleteObject(fill);
    return drawn;
}

} // namespace Tovik::Platform::Win
