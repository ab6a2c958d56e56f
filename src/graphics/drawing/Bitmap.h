#pragma once

#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

#include <atomic>
#include <cstddef>

struct _cairo_surface;

namespace Tovik::Core {
struct CColor;
} // namespace Tovik::Core

namespace Tovik::Graphics {

class IDrawSurface;
class ISharedImage;

// Reads and writes single pixels of a bitmap. Neither operation checks the point: callers keep
// 0 <= x < width and 0 <= y < height. An accessor must not outlive its bitmap; one thread.
class IRGBPixelAccess {
public:
    virtual Core::CColor& GetPixel(Core::CColor& colour, const Core::C2DPoint& point) = 0;
    virtual void SetPixel(const Core::C2DPoint& point, const Core::CColor& colour) = 0;
    virtual ~IRGBPixelAccess() = default;
};

// A block of pixels: a DIB section (memory the program addresses), a device-dependent bitmap
// (reached through GDI only) or a cairo image surface. 32-bit pixels are top-down, premultiplied
// 0xAARRGGBB. One thread at a time; the objects made by Create... belong to the caller.
class IBitmap {
public:
    virtual Platform::Win::HBITMAP GetSystemHandle() const = 0;
    // Width and absolute height; (0, 0) when unknown.
    virtual Core::C2DSize GetSize() const = 0;
    virtual int GetBitsPerPixel() const = 0;
    virtual const void* GetData() const = 0;
    virtual void* GetData() = 0;
    // A surface drawing into the bitmap, or null.
    virtual IDrawSurface* CreateDrawSurface() const = 0;
    virtual IDrawSurface* CreateDrawSurface() = 0;
    // Zeroes the pixel memory of 8-, 16-, 24- and 32-bit bitmaps.
    virtual void Clear() = 0;
    // A new image holding a share of the bitmap's native record, owned by the caller; null
    // without a native record (a cairo image surface).
    virtual ISharedImage* CreateSharedImage() = 0;
    virtual IRGBPixelAccess* CreatePixelAccess() const = 0;
    virtual IRGBPixelAccess* CreatePixelAccess() = 0;
    virtual ~IBitmap() = default;
};

// A bitmap whose native bitmap may be held by several objects at once.
class ISharedBitmap : public virtual IBitmap {
public:
    // A new holder of the same native bitmap (a new empty record when this one has none).
    virtual ISharedBitmap* Share() const = 0;
    virtual ISharedBitmap* Share() = 0;
    virtual int GetShareCount() const = 0;
};

// The share-counted record of one native GDI object. The count changes atomically, so holders
// may be made and released on different threads; the change event and the handle belong to one
// thread at a time. Made with a count of 1, freed by the Release that takes it to 0, which
// deletes the handle when the record owns it.
class CSharedNativeObject {
public:
    static CSharedNativeObject* Create(Platform::Win::HGDIOBJ handle);

    // Adds a holder and notifies the change event.
    void Share();
    void Release();

    Platform::Win::HGDIOBJ GetHandle() const { return m_handle; }
    // Gives the handle up: the record then deletes nothing.
    Platform::Win::HGDIOBJ Detach();
    void ReleaseOwnership() { m_owned = false; }
    int GetShareCount() const { return m_shareCount.load(); }
    Core::CEventProvider& GetChangeEvent() { return m_changeEvent; }

private:
    explicit CSharedNativeObject(Platform::Win::HGDIOBJ handle)
        : m_handle(handle) {}
    ~CSharedNativeObject();

    bool m_owned = true;
    Core::CEventProvider m_changeEvent;
    Platform::Win::HGDIOBJ m_handle = nullptr;
    std::atomic<int> m_shareCount{1};
};

// A native bitmap held through a share-counted record.
class CBitmap : public virtual IBitmap {
public:
    explicit CBitmap(Platform::Win::HBITMAP bitmap = nullptr);
    ~CBitmap() override;

    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // Drops this holder's share and holds a new owning record for the handle (null allowed).
    virtual void Attach(Platform::Win::HBITMAP bitmap);

    Platform::Win::HBITMAP GetSystemHandle() const override;
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;
    const void* GetData() const override;
    void* GetData() override;
    IDrawSurface* CreateDrawSurface() const override;
    IDrawSurface* CreateDrawSurface() override;
    void Clear() override;
    ISharedImage* CreateSharedImage() override;
    IRGBPixelAccess* CreatePixelAccess() const override;
    IRGBPixelAccess* CreatePixelAccess() override;

protected:
    // Shares the record (null: a new empty one).
    struct SShareRecord {};
    CBitmap(SShareRecord, CSharedNativeObject* record);

    CSharedNativeObject* m_record = nullptr;
};

class CSharedBitmap : public CBitmap, public virtual ISharedBitmap {
public:
    explicit CSharedBitmap(Platform::Win::HBITMAP bitmap = nullptr);
    // Shares the record (null: a new empty one).
    explicit CSharedBitmap(CSharedNativeObject* record);

    ISharedBitmap* Share() const override;
    ISharedBitmap* Share() override;
    int GetShareCount() const override;
};

// A top-down DIB section of a requested size and depth. Its size and depth are known without
// asking the native bitmap, whose description would hand its memory out: the window system keeps
// the pixels of a section nobody reads directly where drawing and blitting them cost least.
class CDIBBitmap : public CSharedBitmap {
public:
    CDIBBitmap(const Core::C2DSize& size, int bitsPerPixel);

    // Someone else's bitmap: its size and depth are asked from it.
    void Attach(Platform::Win::HBITMAP bitmap) override;
    Core::C2DSize GetSize() const override;
    // The native bitmap's depth, or the requested one without a native bitmap.
    int GetBitsPerPixel() const override;
    // A new section when the size changes (pixels undefined: callers clear them); empty when a
    // side is not positive.
    void SetSize(const Core::C2DSize& size);

private:
    void MakeSection(const Core::C2DSize& size);

    mutable int m_bitsPerPixel;
    Core::C2DSize m_size;
    bool m_ownSection = true; // made here: m_size and m_bitsPerPixel describe it
};

// Wraps a native bitmap someone else made.
class CBitmapAdapter : public CBitmap {
public:
    explicit CBitmapAdapter(Platform::Win::HBITMAP bitmap = nullptr);

    void Attach(Platform::Win::HBITMAP bitmap) override;
    // Returns the handle and empties the record, which then deletes nothing.
    virtual Platform::Win::HBITMAP Detach();
    // The adapter never deletes the wrapped bitmap.
    void ReleaseOwnership();
};

// A view of a cairo image surface's pixels; holds one reference to the surface.
class CCairoBitmap : public virtual IBitmap {
public:
    explicit CCairoBitmap(_cairo_surface* surface);
    ~CCairoBitmap() override;

    CCairoBitmap(const CCairoBitmap&) = delete;
    CCairoBitmap& operator=(const CCairoBitmap&) = delete;

    Platform::Win::HBITMAP GetSystemHandle() const override { return nullptr; }
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;
    const void* GetData() const override;
    void* GetData() override;
    IDrawSurface* CreateDrawSurface() const override;
    IDrawSurface* CreateDrawSurface() override;
    void Clear() override;
    ISharedImage* CreateSharedImage() override { return nullptr; }
    IRGBPixelAccess* CreatePixelAccess() const override;
    IRGBPixelAccess* CreatePixelAccess() override;

private:
    _cairo_surface* m_surface;
};

// Bytes a row of a DIB section of the width and depth takes, padded to whole 4-byte words.
std::size_t DIBRowBytes(int width, int bitsPerPixel);

// Native bitmap queries; each asks the system for the bitmap's description.
void* GetBitmapBits(Platform::Win::HBITMAP bitmap);
int GetBitmapBitsPerPixel(Platform::Win::HBITMAP bitmap);
Core::C2DSize GetBitmapSize(Platform::Win::HBITMAP bitmap);
// The pixels of a bitmap that is a 32-bit top-down DIB section of its own size, for reading in
// place; null for any other bitmap.
const void* GetTopDown32BitPixels(const IBitmap& bitmap);

// A top-down DIB section (1 bit: black and white table; 8 bits: 256 greys); null when a side is
// not positive or the system refuses.
Platform::Win::HBITMAP CreateTopDownDIB(const Core::C2DSize& size, int bitsPerPixel);

// A 32-bit premultiplied top-down DIB section read from a PNG file, or null. The flag, when
// given and a bitmap is returned, tells whether some pixel is not opaque.
Platform::Win::HBITMAP ReadPNGFile(const char* path, bool* hasTransparency);
// The size a PNG file's header declares, read without decoding a pixel; false for a file that is
// not a readable PNG.
bool ReadPNGFileSize(const char* path, Core::C2DSize& size);
bool SaveBitmapToPNG(const IBitmap& bitmap, const char* path);

} // namespace Tovik::Graphics
