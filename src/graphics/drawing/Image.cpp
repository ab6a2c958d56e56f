/*
 * Holds native bitmaps through counted records, and loads or weighs image files. Loading picks a
 * reader by the file name's extension and wraps the resulting bitmap in a new record. Weighing
 * makes the same choice by extension but reads only the header, or the natural size of an SVG
 * document, to count the pixels. Both convert the path to its native form before a reader sees it.
 */
#include "graphics/drawing/Image.h"

#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/text/Color.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/SVGImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Tovik::Graphics {

namespace W = Platform::Win;

// ---- CImage

CImage::~CImage() {
    if (m_record != nullptr)
        m_record->Release();
}

W::HBITMAP CImage::GetSystemHandle() const {
    return m_record != nullptr ? static_cast<W::HBITMAP>(m_record->GetHandle()) : nullptr;
}

// The cast selects the const overload; without it this method would call itself forever.
W::HBITMAP CImage::GetSystemHandle() {
    return static_cast<const CImage*>(this)->GetSystemHandle();
}

Core::C2DSize CImage::GetSize() const {
    return GetBitmapSize(GetSystemHandle());
}

int CImage::GetBitsPerPixel() const {
    return GetBitmapBitsPerPixel(GetSystemHandle());
}

// ---- CSharedImage

namespace {

// CImage takes over a share that is already counted, so the count goes up before the record
// reaches the base constructor. Replacing null by an empty record lets GetShareCount use m_record
// without a check.
CSharedNativeObject* ShareRecord(CSharedNativeObject* record) {
    if (record == nullptr)
        return CSharedNativeObject::Create(nullptr);
    record->Share();
    return record;
}

} // namespace

CSharedImage::CSharedImage(CSharedNativeObject* record)
    : CImage(ShareRecord(record)) {}

// A new record starts with count 1, which is this image's share, so ShareRecord is not needed
// here.
CSharedImage::CSharedImage(W::HBITMAP bitmap)
    : CImage(CSharedNativeObject::Create(bitmap)) {}

// The constructor adds the share for the new handle, and that handle's destructor gives it back.
ISharedImage* CSharedImage::Share() const {
    return new CSharedImage(m_record);
}

ISharedImage* CSharedImage::Share() {
    return new CSharedImage(m_record);
}

int CSharedImage::GetShareCount() const {
    return m_record->GetShareCount();
}

// ---- files

namespace {

// The lower-case extension of the last path component ("" without one): a '.' in a folder
// name does not make an extension.
Core::CCharString GetLowerCaseExtension(const char* path) {
    // Taking the file name first makes "skin.v2/knob" yield no extension. The returned arrays
    // belong to the caller, hence the unique_ptrs.
    const std::unique_ptr<char[]> fileName(System::CPath(path).GetFileName());
    if (fileName == nullptr)
        return {};
    const std::unique_ptr<char[]> extension(System::CPath(fileName.get()).GetExtension());
    Core::CCharString text(extension.get());
    text.ToLower();
    return text;
}

} // namespace

bool ReadPNGImageFileSize(const char* path, Core::C2DSize& size) {
    if (path == nullptr || *path == 0 || GetLowerCaseExtension(path) != ".png")
        return false;
    return ReadPNGFileSize(System::ToNativePath(path), size);
}

namespace {

// The side a BMP file's header gives, read from its first bytes (the small header of the oldest
// files, or the larger ones with signed sides; a negative height is a top-down image).
bool ReadBMPFileSize(const char* path, Core::C2DSize& size) {
    // In the larger headers the height is the last field needed: four bytes at offset 22, ending
    // at 26. A shorter file is refused below, so the fixed offsets stay inside the string.
    static constexpr std::size_t kHeaderBytes = 26;
    std::string header;
    const int read = System::ReadRegularFileByHeader(
        path, kMaxImageFileBytes, kHeaderBytes,
        [](std::string_view, std::uint64_t measured) {
            return std::min<std::uint64_t>(measured, kHeaderBytes);
        },
        header);
    if (read != 0 || header.size() < kHeaderBytes || header.compare(0, 2, "BM") != 0)
        return false;
    const auto byte = [&](std::size_t at) {
        // The step through unsigned char keeps bytes from 0x80 up from being sign-extended into
        // the higher bits.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(header[at]));
    };
    // BMP numbers are little-endian: the bytes 0x2C 0x01 read as 44 + 256 = 300.
    const auto word = [&](std::size_t at) {
        return byte(at) | byte(at + 1) << 8;
    };
    const auto dword = [&](std::size_t at) {
        return word(at) | word(at + 2) << 16;
    };
    long long width = 0;
    long long height = 0;
    // The header's own length tells the layouts apart: 12 means unsigned 16-bit sides, otherwise
    // the sides are signed and 32 bits wide.
    if (dword(14) == 12) {
        width = word(18);
        height = word(20);
    } else {
        width = static_cast<std::int32_t>(dword(18));
        height = static_cast<std::int32_t>(dword(22));
    }
    // In 64 bits even the lowest 32-bit height can be negated; the 2147483648 it gives then fails
    // the range check.
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    size = Core::C2DSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

} // namespace

bool WeighImageFile(const char* path, SImageFileWeight& weight, const SSVGDrawTime& svgTime,
                    ESVGDrawEnd* svgEnd) {
    // The results are reset before the first return, so a failure on the path or a non-SVG file
    // leaves zero pixels and Refused.
    weight = {};
    if (svgEnd != nullptr)
        *svgEnd = ESVGDrawEnd::Refused;
    if (path == nullptr || *path == 0)
        return false;
    const Core::CCharString extension = GetLowerCaseExtension(path);
    const Core::CCharString native = System::ToNativePath(path);
    Core::C2DSize size;
    if (extension == ".svg") {
        const std::unique_ptr<IConstSVGImage> image(LoadSVGImageFile(native, svgTime, svgEnd));
        if (image == nullptr)
            return false;
        // As the drawing program rounds the sides.
        const double width = std::round(image->GetWidth());
        const double height = std::round(image->GetHeight());
        // Written as a negated condition so that NaN is refused too; the bounds also keep the
        // conversions to integers defined.
        if (!(width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX))
            return false;
        weight.pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        return true;
    }
    if (!(extension == ".png" ? ReadPNGFileSize(native, size) : ReadBMPFileSize(native, size)))
        return false;
    // The product is taken in 64 bits: 70000 by 70000 is 4.9 billion, too much for 32.
    weight.pixels =
        static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
    return true;
}

// svgEnd is only handed on to the SVG reader; for other files it keeps the caller's value, whereas
// WeighImageFile presets it.
CSharedNativeObject* LoadImageFile(const char* path, bool* hasAlpha, const SSVGDrawTime& svgTime,
                                   ESVGDrawEnd* svgEnd) {
    if (hasAlpha != nullptr)
        *hasAlpha = false;
    if (path == nullptr || *path == 0)
        return nullptr;
    const Core::CCharString extension = GetLowerCaseExtension(path);
    const Core::CCharString native = System::ToNativePath(path);
    W::HBITMAP bitmap = nullptr;
    if (extension == ".png")
        bitmap = ReadPNGFile(native, hasAlpha);
    else if (extension == ".svg")
        bitmap = RasterizeSVGFile(native, 1.0, hasAlpha, svgTime, svgEnd);
    else
        bitmap = LoadBitmapFile(native, hasAlpha);
    // Whatever the reader wrote to hasAlpha, a failed load reports no transparency.
    if (bitmap == nullptr) {
        if (hasAlpha != nullptr)
            *hasAlpha = false;
        return nullptr;
    }
    return CSharedNativeObject::Create(bitmap);
}

} // namespace Tovik::Graphics
