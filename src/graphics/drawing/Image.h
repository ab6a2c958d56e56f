#pragma once

#include <cstdint>

#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/SVGDrawer.h"
#include "win/Types.h"

namespace Tovik::Graphics {

class CSharedNativeObject;

// A read-only view of a native bitmap. One thread at a time per object.
class IImage {
public:
    virtual Platform::Win::HBITMAP GetSystemHandle() const = 0;
    virtual Platform::Win::HBITMAP GetSystemHandle() = 0;
    // Width and absolute height; (0, 0) when the system cannot tell.
    virtual Core::C2DSize GetSize() const = 0;
    // 0 when the system cannot tell.
    virtual int GetBitsPerPixel() const = 0;
    virtual ~IImage() = default;
};

// A native bitmap that several holders share through an atomically counted record, so handles
// may be made and released on different threads.
class ISharedImage : public virtual IImage {
public:
    // A new handle on the same native bitmap, owned by the caller.
    virtual ISharedImage* Share() const = 0;
    virtual ISharedImage* Share() = 0;
    virtual int GetShareCount() const = 0;
};

// The image over one share of a native bitmap record; its destructor gives the share back (the
// last one deletes an owned bitmap).
class CImage : public virtual IImage {
public:
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    ~CImage() override;

    Platform::Win::HBITMAP GetSystemHandle() const override;
    Platform::Win::HBITMAP GetSystemHandle() override;
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;

protected:
    // Takes one share of the record (already counted by the caller); null holds nothing.
    explicit CImage(CSharedNativeObject* record)
        : m_record(record) {}

    CSharedNativeObject* m_record;
};

class CSharedImage : public CImage, public virtual ISharedImage {
public:
    // Adds a share to the record (which notifies its change event); a null record gets a new,
    // empty one.
    explicit CSharedImage(CSharedNativeObject* record);
    // A new record (count 1) owning the bitmap.
    explicit CSharedImage(Platform::Win::HBITMAP bitmap);

    ISharedImage* Share() const override;
    ISharedImage* Share() override;
    int GetShareCount() const override;
};

// Reads an image file into a new native bitmap record (count 1, owning the bitmap; the caller
// releases it), or null. The reader is chosen by the extension of the file name, in any letter
// case: ".png" the PNG reader, ".svg" the SVG drawing program at scale 1 within the time (how it
// ended in svgEnd, when given), anything else (or no extension) the BMP reader. hasAlpha (may be
// null) receives whether the image has transparency. '\' in the path counts as a separator.
CSharedNativeObject* LoadImageFile(const char* path, bool* hasAlpha,
                                   const SSVGDrawTime& svgTime = kSkinSVGDrawTime,
                                   ESVGDrawEnd* svgEnd = nullptr);
// The pixels of the bitmap LoadImageFile would make, found before decoding it: read from the
// header of a PNG or BMP file; an SVG document's natural size read by the drawing program within
// the time (a parse, no drawing: what drawing it costs is found by drawing it). False for a file
// that cannot be weighed (LoadImageFile would not read it).
struct SImageFileWeight {
    std::uint64_t pixels = 0;
};
bool WeighImageFile(const char* path, SImageFileWeight& weight,
                    const SSVGDrawTime& svgTime = kSkinSVGDrawTime, ESVGDrawEnd* svgEnd = nullptr);
// The size the header of a PNG image file (a document path, as LoadImageFile takes) declares,
// read without decoding; false for another format or an unreadable file.
bool ReadPNGImageFileSize(const char* path, Core::C2DSize& size);

} // namespace Tovik::Graphics
