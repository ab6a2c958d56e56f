#include "graphics/drawing/Image.h"

#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/text/Color.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/SVGDataImages.h"
#include "graphics/drawing/SVGImage.h"
#include "graphics/drawing/SVGInstances.h"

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

CSharedNativeObject* ShareRecord(CSharedNativeObject* record) {
    if (record == nullptr)
        return CSharedNativeObject::Create(nullptr);
    record->Share();
    return record;
}

} // namespace

CSharedImage::CSharedImage(CSharedNativeObject* record)
    : CImage(ShareRecord(record)) {}

CSharedImage::CSharedImage(W::HBITMAP bitmap)
    : CImage(CSharedNativeObject::Create(bitmap)) {}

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
        return static_cast<std::uint32_t>(static_cast<unsigned char>(header[at]));
    };
    const auto word = [&](std::size_t at) {
        return byte(at) | byte(at + 1) << 8;
    };
    const auto dword = [&](std::size_t at) {
        return word(at) | word(at + 2) << 16;
    };
    long long width = 0;
    long long height = 0;
    if (dword(14) == 12) {
        width = word(18);
        height = word(20);
    } else {
        width = static_cast<std::int32_t>(dword(18));
        height = static_cast<std::int32_t>(dword(22));
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    size = Core::C2DSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

std::uint64_t CountOf(const std::string& text, std::string_view part) {
    std::uint64_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

bool WeighImageFile(const char* path, SImageFileWeight& weight,
                    const std::function<bool(std::uint64_t bytes)>& mayParse) {
    weight = {};
    if (path == nullptr || *path == 0)
        return false;
    const Core::CCharString extension = GetLowerCaseExtension(path);
    const Core::CCharString native = System::ToNativePath(path);
    Core::C2DSize size;
    if (extension == ".svg") {
        std::string content;
        if (System::ReadRegularFile(native, kMaxImageFileBytes, content) != 0)
            return false;
        if (mayParse && !mayParse(content.size() * kSVGParseBytesPerFileByte))
            return false;
        const std::unique_ptr<IConstSVGImage> image(ParseSVGImage(content.c_str(), {}));
        if (image == nullptr)
            return false;
        // As the rasterizer rounds the sides.
        const double width = std::round(image->GetWidth());
        const double height = std::round(image->GetHeight());
        if (!(width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX))
            return false;
        weight.pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        // Each element fills its own box (SSVGInstances::filledPixels) and costs its parse and
        // outline; what the <use> elements instantiate is drawn over the whole image at most, as
        // often as they instantiate it (read as the parser reads the text); the filters' passes
        // cost many fills, the effects (octaves, kernels, markers) what they ask, and the layers
        // (translucent groups, blend modes, masks) the image's area whatever the element's; its
        // text what laying it out takes.
        BoundEmbeddedImages(content);
        SSVGInstances counted;
        if (!CountSVGInstances(content, counted, width, height))
            return false;
        const std::uint64_t filters =
            std::min((kSVGFilterElements - 1) * CountOf(content, "<fe"), UINT64_MAX / 4) +
            std::min(counted.effects, UINT64_MAX / 4) + std::min(counted.layers, UINT64_MAX / 4);
        const std::uint64_t added = counted.instances - counted.written;
        const std::uint64_t fills =
            added >= UINT64_MAX - 1 - filters ? UINT64_MAX : 1 + added + filters;
        const auto add = [](std::uint64_t a, std::uint64_t b) {
            return a > UINT64_MAX - b ? UINT64_MAX : a + b;
        };
        const double filled = counted.filledPixels;
        weight.work = weight.pixels != 0 && fills > UINT64_MAX / weight.pixels
                          ? UINT64_MAX
                          : weight.pixels * fills;
        weight.work =
            add(weight.work, filled >= 0x1p63 ? UINT64_MAX : static_cast<std::uint64_t>(filled));
        weight.work = add(weight.work, counted.written > UINT64_MAX / kSVGElementPixels
                                           ? UINT64_MAX
                                           : counted.written * kSVGElementPixels);
        weight.work = add(weight.work, counted.textWork);
        return true;
    }
    if (!(extension == ".png" ? ReadPNGFileSize(native, size) : ReadBMPFileSize(native, size)))
        return false;
    weight.pixels =
        static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
    weight.work = weight.pixels;
    return true;
}

CSharedNativeObject* LoadImageFile(const char* path, bool* hasAlpha) {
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
        bitmap = RasterizeSVGFile(native, 1.0, hasAlpha);
    else
        bitmap = LoadBitmapFile(native, hasAlpha);
    if (bitmap == nullptr) {
        if (hasAlpha != nullptr)
            *hasAlpha = false;
        return nullptr;
    }
    return CSharedNativeObject::Create(bitmap);
}

} // namespace Tovik::Graphics
