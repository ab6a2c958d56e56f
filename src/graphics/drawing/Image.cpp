#include "graphics/drawing/Image.h"

#include "core/files/Files.h"
#include "core/files/Path.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/SVGImage.h"

#include <memory>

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
