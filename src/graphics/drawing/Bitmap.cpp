/*
 * Puts native GDI bitmaps and cairo image surfaces behind one bitmap interface. A GDI bitmap is
 * reached through a share-counted record: holders point at the record, and the last one to let go
 * frees the handle. Size, depth and pixel address are asked of GDI on each call, except that a DIB
 * bitmap answers from its own fields while it holds a section it made itself. Drawing goes through
 * a cairo surface wrapped by CreateDrawSurfaceOn, which uses up the surface reference it is given.
 * Pixel accessors work on the bitmap's memory, so they need its row length and row order.
 */
#include "graphics/drawing/Bitmap.h"

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/Image.h"
#include "graphics/drawing/PixelAccess.h"
#include "win/Bitmaps.h"
#include "win/Clipboard.h"
#include "win/Gdi.h"

#include <cairo.h>

#include <cstring>

namespace Tovik::Graphics {

namespace W = Platform::Win;

// ---- shared record

CSharedNativeObject* CSharedNativeObject::Create(W::HGDIOBJ handle) {
    return new CSharedNativeObject(handle);
}

// Two ways lead to no deletion: Detach has emptied the handle, or ReleaseOwnership has cleared the
// flag.
CSharedNativeObject::~CSharedNativeObject() {
    if (m_handle != nullptr && m_owned)
        W::DeleteObject(m_handle);
}

void CSharedNativeObject::Share() {
    // The count goes up before the event fires, so a listener that reads it already sees the new
    // holder. Release fires no event.
    m_shareCount.fetch_add(1);
    m_changeEvent.Notify();
}

void CSharedNativeObject::Release() {
    // fetch_sub returns the count before the subtraction: with two holders the first Release sees
    // 2 and leaves the record, the second sees 1 and deletes it.
    if (m_shareCount.fetch_sub(1) == 1)
        delete this;
}

// The record itself lives on with a null handle, so other holders sharing it lose the bitmap as
// well.
W::HGDIOBJ CSharedNativeObject::Detach() {
    W::HGDIOBJ handle = m_handle;
    m_handle = nullptr;
    return handle;
}

// ---- native bitmap queries

void* GetBitmapBits(W::HBITMAP bitmap) {
    W::BITMAP info{};
    if (bitmap == nullptr || W::GetObjectW(bitmap, sizeof(info), &info) == 0)
        return nullptr;
    // Null for a device-dependent bitmap too, since GDI fills in an address only for DIB sections.
    return info.bmBits;
}

int GetBitmapBitsPerPixel(W::HBITMAP bitmap) {
    W::BITMAP info{};
    if (bitmap == nullptr || W::GetObjectW(bitmap, sizeof(info), &info) == 0)
        return 0;
    return info.bmBitsPixel;
}

Core::C2DSize GetBitmapSize(W::HBITMAP bitmap) {
    W::BITMAP info{};
    if (bitmap == nullptr || W::GetObjectW(bitmap, sizeof(info), &info) == 0)
        return {};
    return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

const void* GetTopDown32BitPixels(const IBitmap& bitmap) {
    W::HBITMAP handle = bitmap.GetSystemHandle();
    W::DIBSECTION section{};
    // GDI fills the whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
    // returns the smaller size of a BITMAP, which this comparison rejects.
    if (handle == nullptr ||
        W::GetObjectW(handle, sizeof(section), &section) != static_cast<int>(sizeof(section)))
        return nullptr;
    const Core::C2DSize size = bitmap.GetSize();
    // A negative biHeight means the first row in memory is the top one. A 64 x 32 bitmap passes
    // with a width of 64 and a biHeight of -32.
    if (section.dsBm.bmBitsPixel != 32 || section.dsBmih.biHeight >= 0 ||
        section.dsBm.bmWidth != size.width || -section.dsBmih.biHeight != size.height)
        return nullptr;
    return section.dsBm.bmBits;
}

W::HBITMAP CreateTopDownDIB(const Core::C2DSize& size, int bitsPerPixel) {
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    const int colours = bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? 256 : 0;
    // BITMAPINFO declares room for a single colour, so the block is sized by hand: 40 header bytes
    // plus 256 * 4 gives 1064 for 8 bits, and just the 40 for depths without a table.
    const std::size_t bytes = sizeof(W::BITMAPINFOHEADER) + colours * sizeof(W::RGBQUAD);
    // Zeroed memory matters: biClrUsed stays 0, which tells GDI that the table has the full number
    // of colours for the depth.
    W::HGLOBAL block = W::GlobalAlloc(W::GMEM_FIXED | W::GMEM_ZEROINIT, bytes);
    if (block == nullptr)
        return nullptr;
    auto* info = static_cast<W::BITMAPINFO*>(W::GlobalLock(block));
    info->bmiHeader.biSize = sizeof(W::BITMAPINFOHEADER);
    info->bmiHeader.biWidth = size.width;
    info->bmiHeader.biHeight = -size.height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<W::WORD>(bitsPerPixel);
    info->bmiHeader.biCompression = W::BI_RGB;
    info->bmiHeader.biSizeImage = 0;
    // Black then white for 1 bit, 256 greys for 8 bits.
    for (int i = 0; i < colours; ++i) {
        const auto level = static_cast<W::BYTE>(colours == 2 ? i * 255 : i);
        info->bmiColors[i] = {level, level, level, 0};
    }
    // The memory's address is not asked for: callers that read it ask the bitmap when they do.
    W::HBITMAP bitmap = W::CreateDIBSection(nullptr, info, W::DIB_RGB_COLORS, nullptr, nullptr, 0);
    W::GlobalUnlock(block);
    W::GlobalFree(block);
    return bitmap;
}

// Takes over the caller's surface reference on success and failure alike, so callers must not
// destroy the surface afterwards.
IDrawSurface* CreateDrawSurfaceOn(cairo_surface_t* surface) {
    if (surface == nullptr)
        return nullptr;
    cairo_t* cairo = cairo_create(surface);
    // The context holds its own reference by now. cairo_create reports failure through the status,
    // not by returning null, and a failed context still has to be destroyed.
    cairo_surface_destroy(surface);
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        return nullptr;
    }
    IDrawSurface* result = new CairoDrawSurface(cairo);
    cairo_destroy(cairo);
    return result;
}

std::size_t DIBRowBytes(int width, int depth) {
    // Rounds the bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes. The cast comes first so that the product is not computed in int.
    return ((static_cast<std::size_t>(width) * depth + 31) / 32) * 4;
}

namespace {

bool IsBottomUp(W::HBITMAP bitmap) {
    W::DIBSECTION section{};
    return W::GetObjectW(bitmap, sizeof(section), &section) == static_cast<int>(sizeof(section)) &&
           section.dsBmih.biHeight > 0;
}

} // namespace

// ---- CBitmap

CBitmap::CBitmap(W::HBITMAP bitmap)
    : m_record(CSharedNativeObject::Create(bitmap)) {}

CBitmap::CBitmap(SShareRecord, CSharedNativeObject* record)
    : m_record(record) {
    // A fresh record already counts this holder, so Share is called only for an existing one.
    // Either way m_record is not null, which the other methods rely on.
    if (m_record == nullptr)
        m_record = CSharedNativeObject::Create(nullptr);
    else
        m_record->Share();
}

CBitmap::~CBitmap() {
    m_record->Release();
}

// Only this holder moves to the new record; others that shared the old one keep the old bitmap.
void CBitmap::Attach(W::HBITMAP bitmap) {
    m_record->Release();
    m_record = CSharedNativeObject::Create(bitmap);
}

W::HBITMAP CBitmap::GetSystemHandle() const {
    return static_cast<W::HBITMAP>(m_record->GetHandle());
}

Core::C2DSize CBitmap::GetSize() const {
    return GetBitmapSize(GetSystemHandle());
}

int CBitmap::GetBitsPerPixel() const {
    return GetBitmapBitsPerPixel(GetSystemHandle());
}

const void* CBitmap::GetData() const {
    return GetBitmapBits(GetSystemHandle());
}

void* CBitmap::GetData() {
    return GetBitmapBits(GetSystemHandle());
}

IDrawSurface* CBitmap::CreateDrawSurface() const {
    return CreateDrawSurfaceOn(CreateCairoSurfaceForDrawing(*this));
}

IDrawSurface* CBitmap::CreateDrawSurface() {
    return CreateDrawSurfaceOn(CreateCairoSurfaceForDrawing(*this));
}

void CBitmap::Clear() {
    void* data = GetData();
    if (data == nullptr)
        return;
    const Core::C2DSize size = GetSize();
    const int depth = GetBitsPerPixel();
    const auto height = static_cast<std::size_t>(size.height);
    std::size_t bytes = 0;
    // Rows are padded to 4 bytes. For 16 bits an odd width gains one pixel: 5 becomes 6, 12 bytes
    // a row. Depths not listed, such as 1 bit, leave the byte count at 0 and the pixels untouched.
    if (depth == 8 || depth == 24)
        bytes = height * DIBRowBytes(size.width, depth);
    else if (depth == 16)
        bytes = height * static_cast<std::size_t>(size.width + size.width % 2) * 2;
    else if (depth == 32)
        bytes = height * static_cast<std::size_t>(size.width) * 4;
    std::memset(data, 0, bytes);
}

ISharedImage* CBitmap::CreateSharedImage() {
    return new CSharedImage(m_record);
}

IRGBPixelAccess* CBitmap::CreatePixelAccess() const {
    return const_cast<CBitmap*>(this)->CreatePixelAccess();
}

IRGBPixelAccess* CBitmap::CreatePixelAccess() {
    void* data = GetData();
    if (data == nullptr)
        return nullptr;
    const Core::C2DSize size = GetSize();
    const int depth = GetBitsPerPixel();
    // Direct memory access is tried first; when no accessor comes back for this layout, the one
    // working on the handle takes over.
    if (IRGBPixelAccess* access = CreateDIBPixelAccess(
            data, size, depth, DIBRowBytes(size.width, depth), IsBottomUp(GetSystemHandle())))
        return access;
    return new CSysBitmapPixelAccess(GetSystemHandle());
}

// ---- shared and DIB bitmaps

CSharedBitmap::CSharedBitmap(W::HBITMAP bitmap)
    : CBitmap(bitmap) {}

CSharedBitmap::CSharedBitmap(CSharedNativeObject* record)
    : CBitmap(SShareRecord{}, record) {}

ISharedBitmap* CSharedBitmap::Share() const {
    // The new object shares the record but is a plain CSharedBitmap: even when made from a
    // CDIBBitmap, it asks GDI for size and depth.
    return new CSharedBitmap(m_record);
}

ISharedBitmap* CSharedBitmap::Share() {
    return new CSharedBitmap(m_record);
}

int CSharedBitmap::GetShareCount() const {
    return m_record->GetShareCount();
}

CDIBBitmap::CDIBBitmap(const Core::C2DSize& size, int bitsPerPixel)
    : m_bitsPerPixel(bitsPerPixel) {
    MakeSection(size);
}

void CDIBBitmap::MakeSection(const Core::C2DSize& size) {
    W::HBITMAP section = CreateTopDownDIB(size, m_bitsPerPixel);
    // The base version is called by name because the override would mark the bitmap as someone
    // else's.
    CBitmap::Attach(section);
    // If no section could be made the size becomes (0, 0), so GetSize does not promise pixels that
    // do not exist.
    m_size = section != nullptr ? size : Core::C2DSize{};
    m_ownSection = true;
}

void CDIBBitmap::Attach(W::HBITMAP bitmap) {
    CBitmap::Attach(bitmap);
    m_ownSection = false;
}

Core::C2DSize CDIBBitmap::GetSize() const {
    return m_ownSection ? m_size : CBitmap::GetSize();
}

int CDIBBitmap::GetBitsPerPixel() const {
    // Remembers an attached bitmap's depth for the next section: after an 8-bit bitmap is attached
    // to a 32-bit object, this answers 8 and SetSize then builds 8 bits.
    if (!m_ownSection && GetSystemHandle() != nullptr)
        m_bitsPerPixel = CBitmap::GetBitsPerPixel();
    return m_bitsPerPixel;
}

void CDIBBitmap::SetSize(const Core::C2DSize& size) {
    if (size.width <= 0 || size.height <= 0) {
        MakeSection({});
        return;
    }
    // An equal size keeps the current bitmap and its pixels, even an attached one.
    if (size == GetSize())
        return;
    GetBitsPerPixel(); // the depth of an attached bitmap carries over
    MakeSection(size);
}

// ---- adapter

CBitmapAdapter::CBitmapAdapter(W::HBITMAP bitmap)
    : CBitmap(bitmap) {}

void CBitmapAdapter::Attach(W::HBITMAP bitmap) {
    CBitmap::Attach(bitmap);
}

// The caller must now delete the handle if the record owned it.
W::HBITMAP CBitmapAdapter::Detach() {
    return static_cast<W::HBITMAP>(m_record->Detach());
}

void CBitmapAdapter::ReleaseOwnership() {
    // The flag belongs to the current record. A later Attach makes a new, owning record, so this
    // has to be called again for that bitmap.
    m_record->ReleaseOwnership();
}

// ---- cairo bitmap

CCairoBitmap::CCairoBitmap(cairo_surface_t* surface)
    : m_surface(surface != nullptr ? cairo_surface_reference(surface) : nullptr) {}

CCairoBitmap::~CCairoBitmap() {
    if (m_surface != nullptr)
        cairo_surface_destroy(m_surface);
}

Core::C2DSize CCairoBitmap::GetSize() const {
    if (m_surface == nullptr || cairo_surface_get_type(m_surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return {};
    return {cairo_image_surface_get_width(m_surface), cairo_image_surface_get_height(m_surface)};
}

int CCairoBitmap::GetBitsPerPixel() const {
    if (m_surface == nullptr || cairo_surface_get_type(m_surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return 0;
    switch (cairo_image_surface_get_format(m_surface)) {
    case CAIRO_FORMAT_ARGB32:
        return 32;
    case CAIRO_FORMAT_RGB24:
    // Both formats store 4 bytes a pixel despite the 24 reported here, so row lengths must come
    // from the stride.
    case CAIRO_FORMAT_RGB30:
        return 24;
    case CAIRO_FORMAT_A8:
        return 8;
    case CAIRO_FORMAT_A1:
        return 1;
    case CAIRO_FORMAT_RGB16_565:
        return 16;
    default:
        return 0;
    }
}

const void* CCairoBitmap::GetData() const {
    return const_cast<CCairoBitmap*>(this)->GetData();
}

void* CCairoBitmap::GetData() {
    if (m_surface == nullptr || cairo_surface_get_type(m_surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    // Finishes pending drawing before the memory is read or written directly. Whoever writes
    // through the pointer must mark the surface dirty afterwards, as Clear does.
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

IDrawSurface* CCairoBitmap::CreateDrawSurface() const {
    return const_cast<CCairoBitmap*>(this)->CreateDrawSurface();
}

IDrawSurface* CCairoBitmap::CreateDrawSurface() {
    if (m_surface == nullptr)
        return nullptr;
    // The extra reference is the one CreateDrawSurfaceOn uses up; without it the destructor would
    // drop a reference this object no longer has.
    return CreateDrawSurfaceOn(cairo_surface_reference(m_surface));
}

void CCairoBitmap::Clear() {
    // cairo's rows have their own stride (RGB24 takes 4 bytes a pixel): clear whole rows.
    void* data = GetData();
    if (data == nullptr || GetBitsPerPixel() == 1)
        return;
    std::memset(data, 0,
                static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface)) *
                    cairo_image_surface_get_height(m_surface));
    // Tells cairo the pixels changed behind its back, so that it does not go on using cached
    // contents.
    cairo_surface_mark_dirty(m_surface);
}

IRGBPixelAccess* CCairoBitmap::CreatePixelAccess() const {
    return const_cast<CCairoBitmap*>(this)->CreatePixelAccess();
}

IRGBPixelAccess* CCairoBitmap::CreatePixelAccess() {
    void* data = GetData();
    if (data == nullptr)
        return nullptr;
    // cairo's RGB24 keeps 32-bit pixels; RGB16_565 and RGB30 have no accessor.
    const cairo_format_t format = cairo_image_surface_get_format(m_surface);
    // GetBitsPerPixel would not do here: it gives 24 for RGB24, and the accessor would then step 3
    // bytes a pixel instead of 4.
    const int depth = format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24 ? 32
                      : format == CAIRO_FORMAT_A8                                   ? 8
                                                                                    : 0;
    return CreateDIBPixelAccess(data, GetSize(), depth,
                                static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface)),
                                false);
}

// ---- PNG writing

bool SaveBitmapToPNG(const IBitmap& bitmap, const char* path) {
    if (path == nullptr)
        return false;
    cairo_surface_t* surface = CreateCairoSurfaceForBitmap(bitmap);
    if (surface == nullptr)
        return false;
    // The status is reduced to a bool before the surface is destroyed, which happens after a
    // failed write too.
    const bool written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

} // namespace Tovik::Graphics
