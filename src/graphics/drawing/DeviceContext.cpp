/*
 * Bridges cairo and the window system's device contexts, bitmaps and regions in both directions.
 * One direction makes cairo contexts or surfaces over a DC or bitmap, carrying the DC's clip and
 * viewport origin into cairo; the other carries cairo's clip and translation back to a DC so that
 * native code can paint in the same place. Where a bitmap needs a memory DC, the surface owns that
 * DC through cairo user data and frees it when it dies. For native painting, the DC's origin must
 * be offset before the clip is applied, because the clip is placed relative to that origin.
 */
#include "graphics/drawing/DeviceContext.h"

#include "graphics/drawing/Bitmap.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"
#include "win/GdiCairo.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace Tovik::Graphics {

namespace W = Platform::Win;

namespace {

// The memory DC a surface made over a bitmap owns.
const cairo_user_data_key_t kMemoryDCKey{};

// Keeps the object that was selected before the bitmap, because it has to go back into the DC
// before the DC is deleted.
struct SMemoryDC {
    W::HDC dc = nullptr;
    W::HGDIOBJ previous = nullptr;
};

// Has the signature of cairo's user-data destructor, and is also called directly when a surface
// could not take the record. Restoring the previous object first frees the bitmap from the DC; the
// bitmap itself is not deleted and stays with its owner.
void DestroyMemoryDC(void* data) {
    auto* record = static_cast<SMemoryDC*>(data);
    W::SelectObject(record->dc, record->previous);
    W::DeleteDC(record->dc);
    delete record;
}

// cairo reports most creation failures through an error surface rather than null, so both forms
// are tested.
bool IsInError(cairo_surface_t* surface) {
    return surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
}

void Destroy(cairo_surface_t* surface) {
    if (surface != nullptr)
        cairo_surface_destroy(surface);
}

// A memory DC with the bitmap selected, or null (the bitmap may be selected elsewhere).
std::unique_ptr<SMemoryDC> SelectIntoMemoryDC(W::HBITMAP bitmap) {
    auto record = std::make_unique<SMemoryDC>();
    record->dc = W::CreateCompatibleDC(nullptr);
    if (record->dc == nullptr)
        return nullptr;
    record->previous = W::SelectObject(record->dc, bitmap);
    if (record->previous == nullptr) {
        W::DeleteDC(record->dc);
        return nullptr;
    }
    return record;
}

// The window system's surface for a memory DC holding the bitmap, owning that DC.
cairo_surface_t* CreateSurfaceOwningMemoryDC(W::HBITMAP bitmap) {
    std::unique_ptr<SMemoryDC> record = SelectIntoMemoryDC(bitmap);
    if (record == nullptr)
        return nullptr;
    // Until the record is attached to the surface below, each failure path has to destroy the
    // surface and the DC separately, the surface first because it was made over that DC.
    cairo_surface_t* surface = W::CreateCairoSurfaceForDC(record->dc);
    if (IsInError(surface)) {
        Destroy(surface);
        DestroyMemoryDC(record.release());
        return nullptr;
    }
    // A failed attach does not run the destructor callback, so the record is still ours to destroy
    // here.
    if (cairo_surface_set_user_data(surface, &kMemoryDCKey, record.get(), DestroyMemoryDC) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        DestroyMemoryDC(record.release());
        return nullptr;
    }
    // The surface owns the record from here on; keeping it in the unique_ptr as well would free it
    // twice. Destroying the surface now also runs DestroyMemoryDC.
    record.release();
    if (IsInError(surface)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// Memory of a bitmap without a native handle (a cairo bitmap's), wrapped as it stands.
cairo_surface_t* WrapBitmapMemory(const IBitmap& bitmap) {
    const int depth = bitmap.GetBitsPerPixel();
    void* data = const_cast<void*>(bitmap.GetData());
    if (data == nullptr || (depth != 1 && depth != 32))
        return nullptr;
    // No pixels are copied, so the bitmap must outlive the surface and its rows must have the
    // stride cairo computes. A 1-bit row 33 pixels wide takes 8 bytes, as cairo rounds rows up to
    // 4-byte units; a 32-bit row of 100 pixels takes 400.
    const cairo_format_t format = depth == 1 ? CAIRO_FORMAT_A1 : CAIRO_FORMAT_ARGB32;
    const Core::C2DSize size = bitmap.GetSize();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(data), format, size.width, size.height,
        cairo_format_stride_for_width(format, size.width));
    if (IsInError(surface)) {
        Destroy(surface);
        return nullptr;
    }
    return surface;
}

// The depths that are handed to cairo as A1 or 32-bit pixels; a 24-bit bitmap, for example, has to
// go through a DC instead.
bool HasDirectDepth(int depth) {
    return depth == 1 || depth == 32;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Round(double value) {
    return static_cast<int>(std::round(value));
}

// The current matrix followed by the target's device scale; the device offset stays out (it is
// the window system's placement of a window DC's surface, not a drawing transform).
cairo_matrix_t GetMatrixToDevice(cairo_t* cairo) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    if (cairo_surface_t* target = cairo_get_target(cairo)) {
        double sx = 1;
        double sy = 1;
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_matrix_t device;
        cairo_matrix_init_scale(&device, sx, sy);
        // The current matrix applies first and the device scale second, so translations are scaled
        // too: an x0 of 10 on a target with scale 1.5 becomes 15.
        cairo_matrix_multiply(&matrix, &matrix, &device);
    }
    return matrix;
}

} // namespace

void EnsureCairoInitialised() {
    // cairo sets its locks up on first use; one throw-away surface does that under a one-time
    // guard. No exit action: resetting cairo's static data would break the release of the cairo
    // objects the window system and the process-wide managers hold until the process ends.
    static const bool initialised = [] {
        cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
        return true;
    }();
    (void)initialised;
}

// ---- adapted surface

CAdaptedCairoSurface::CAdaptedCairoSurface(cairo_t* cairo, W::HDC hdc)
    : CairoDrawSurface(cairo)
    , m_hdc(hdc) {}

// Ends drawing but leaves the DC alone: whoever supplied it still has to release it, whether or
// not Detach was called.
CAdaptedCairoSurface::~CAdaptedCairoSurface() {
    if (GetCairoContext() != nullptr) {
        Flush();
        ReleaseContext();
    }
}

W::HDC CAdaptedCairoSurface::Detach() {
    if (GetCairoContext() != nullptr) {
        // Pending drawing has to reach the DC before the context goes and the caller gets the DC
        // back.
        Flush();
        ReleaseContext();
    }
    W::HDC hdc = m_hdc;
    m_hdc = nullptr;
    return hdc;
}

IAdaptedDrawSurface* CreateAdaptedDrawSurface(W::HDC hdc) {
    if (hdc == nullptr)
        return nullptr;
    cairo_t* cairo = CreateCairoContextForDC(hdc);
    if (cairo == nullptr)
        return nullptr;
    auto* surface = new CAdaptedCairoSurface(cairo, hdc);
    // Drops this function's own reference, which relies on the surface holding one of its own.
    cairo_destroy(cairo);
    return surface;
}

// ---- contexts and surfaces

cairo_t* CreateCairoContextForDC(W::HDC hdc) {
    if (hdc == nullptr)
        return nullptr;
    EnsureCairoInitialised();
    cairo_surface_t* surface = W::CreateCairoSurfaceForDC(hdc);
    if (IsInError(surface)) {
        Destroy(surface);
        return nullptr;
    }
    cairo_t* cairo = cairo_create(surface);
    // The context holds its own reference to the surface, so the local one can go at once, even if
    // the context turns out to be in error.
    cairo_surface_destroy(surface);
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        return nullptr;
    }
    W::ApplyDCSystemClip(hdc, cairo);
    W::POINT previous{};
    // Moves the origin out of the DC and into cairo's matrix. With an origin of (30, 20), the DC
    // ends at (0, 0) and cairo's user (0, 0) lies at device (30, 20). The clip is copied before
    // the translation because its rectangles are in device coordinates; afterwards they would be
    // shifted by the origin.
    W::SetViewportOrgEx(hdc, 0, 0, &previous);
    CopyDCClipToCairo(hdc, cairo);
    cairo_translate(cairo, previous.x, previous.y);
    return cairo;
}

// Prefers a memory DC, so that native code can paint on the same target, and falls back to the
// pixel memory when the bitmap cannot be selected.
cairo_surface_t* CreateCairoSurfaceForDrawing(const IBitmap& bitmap) {
    EnsureCairoInitialised();
    W::HBITMAP handle = bitmap.GetSystemHandle();
    if (handle == nullptr)
        return WrapBitmapMemory(bitmap);
    if (cairo_surface_t* surface = CreateSurfaceOwningMemoryDC(handle))
        return surface;
    // Selected into another DC: drawing goes through its memory, without a DC of its own.
    if (bitmap.GetData() != nullptr && HasDirectDepth(bitmap.GetBitsPerPixel()))
        return CreateCairoSurfaceForHandle(handle);
    return nullptr;
}

// Tries the reverse order of CreateCairoSurfaceForDrawing: pixel memory first, which leaves the
// bitmap free to be selected elsewhere, and a memory DC when the pixels are not directly usable.
cairo_surface_t* CreateCairoSurfaceForBitmap(const IBitmap& bitmap) {
    EnsureCairoInitialised();
    W::HBITMAP handle = bitmap.GetSystemHandle();
    if (handle == nullptr)
        return WrapBitmapMemory(bitmap);
    if (bitmap.GetData() != nullptr && HasDirectDepth(bitmap.GetBitsPerPixel()))
        return CreateCairoSurfaceForHandle(handle);
    return CreateSurfaceOwningMemoryDC(handle);
}

cairo_surface_t* CreateCairoSurfaceForHandle(W::HBITMAP bitmap) {
    if (bitmap == nullptr)
        return nullptr;
    EnsureCairoInitialised();
    // A bitmap without accessible pixel memory can be reached only through a DC.
    if (GetBitmapBits(bitmap) == nullptr)
        return CreateSurfaceOwningMemoryDC(bitmap);
    if (!HasDirectDepth(GetBitmapBitsPerPixel(bitmap)))
        return nullptr;
    // The window system's view: a top-down 32-bit section's own memory, a top-down shadow of a
    // bottom-up one, and an A1 shadow in cairo's bit order for 1-bit sections.
    cairo_surface_t* surface = W::CreateCairoSurfaceForBitmapBits(bitmap);
    if (IsInError(surface)) {
        Destroy(surface);
        return nullptr;
    }
    return surface;
}

W::HDC GetCairoTargetDC(cairo_t* cairo) {
    if (cairo == nullptr)
        return nullptr;
    cairo_surface_t* target = cairo_get_target(cairo);
    if (target == nullptr)
        return nullptr;
    // Every surface made over a DC here is the window system's, which carries its DC.
    return W::GetDCOfCairoSurface(target);
}

IBitmap* CreateBitmapForCairoTarget(cairo_t* cairo) {
    if (cairo == nullptr)
        return nullptr;
    cairo_surface_t* target = cairo_get_target(cairo);
    if (target == nullptr || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    // A DIB section behind the target is preferred over the cairo surface. A target without a DC
    // passes null here, which GetSelectedDIBSection answers with null.
    if (W::HBITMAP section = GetSelectedDIBSection(GetCairoTargetDC(cairo))) {
        auto* adapter = new CBitmapAdapter(section);
        // The section belongs to whoever selected it into the DC, so deleting the adapter must not
        // delete it.
        adapter->ReleaseOwnership();
        return adapter;
    }
    return new CCairoBitmap(target);
}

// ---- clips and origins

void ApplyCairoClipToDC(cairo_t* cairo, W::HDC hdc) {
    if (cairo == nullptr || hdc == nullptr)
        return;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo);
    cairo_rectangle_t single{};
    const cairo_rectangle_t* rectangles = nullptr;
    int count = 0;
    // The list carries an error status when the clip is not made of rectangles in user space, for
    // example after a rotation or a curved clip. The bounding box of the clip then stands in for
    // it, which can be larger than the clip itself.
    if (list != nullptr && list->status == CAIRO_STATUS_SUCCESS) {
        rectangles = list->rectangles;
        count = list->num_rectangles;
    } else {
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
        cairo_clip_extents(cairo, &x1, &y1, &x2, &y2);
        single = {x1, y1, x2 - x1, y2 - y1};
        if (single.width != 0 && single.height != 0) {
            rectangles = &single;
            count = 1;
        }
    }
    if (count > 0) {
        const cairo_matrix_t matrix = GetMatrixToDevice(cairo);
        const Core::C2DPoint origin = GetViewportOrigin(hdc);
        // Starts empty and collects the union; CombineRgn needs an existing region as its
        // destination.
        W::HRGN clip = W::CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            const cairo_rectangle_t& r = rectangles[i];
            // Both edges are scaled and rounded, rather than the width, so that adjoining
            // rectangles still meet. With origin 100, scale 1.5, x 10 and width 5, the left edge
            // is 100 + 15 = 115 and the right one 100 + 23 = 123.
            W::HRGN part = W::CreateRectRgn(origin.x + Round(r.x * matrix.xx),
                                            origin.y + Round(r.y * matrix.yy),
                                            origin.x + Round((r.x + r.width) * matrix.xx),
                                            origin.y + Round((r.y + r.height) * matrix.yy));
            W::CombineRgn(clip, clip, part, W::RGN_OR);
            W::DeleteObject(part);
        }
        // Replaces the DC's clip with a copy of the region, so ours can be deleted straight away.
        W::SelectClipRgn(hdc, clip);
        W::DeleteObject(clip);
    }
    if (list != nullptr)
        cairo_rectangle_list_destroy(list);
}

void OffsetDCToCairoOrigin(cairo_t* cairo, W::HDC hdc) {
    if (cairo == nullptr || hdc == nullptr)
        return;
    const cairo_matrix_t matrix = GetMatrixToDevice(cairo);
    // Adds to the origin already there, so a second call shifts twice; SaveDCState and
    // RestoreLastSavedDC bracket it. A translation of 10.4 at scale 1.5 gives 15.6, hence 16
    // pixels.
    W::OffsetViewportOrgEx(hdc, Round(matrix.x0), Round(matrix.y0), nullptr);
}

void CopyDCClipToCairo(W::HDC hdc, cairo_t* cairo) {
    if (hdc == nullptr || cairo == nullptr)
        return;
    W::HRGN region = W::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 1 when it copied a clip region, 0 when the DC has none and -1 on error;
    // in the last two cases cairo's clip stays as it is.
    if (W::GetClipRgn(hdc, region) == 1)
        ClipCairoToRegion(region, cairo);
    W::DeleteObject(region);
}

void ClipCairoToRegion(W::HRGN region, cairo_t* cairo) {
    if (region == nullptr || cairo == nullptr)
        return;
    // The first call asks for the byte size, as the data is a header followed by a varying number
    // of rectangles.
    const W::DWORD size = W::GetRegionData(region, 0, nullptr);
    if (size == 0)
        return;
    auto* data = static_cast<W::RGNDATA*>(std::malloc(size));
    if (data == nullptr)
        return;
    // Clipping to a path without rectangles would shut out all drawing, hence the test on the
    // count.
    if (W::GetRegionData(region, size, data) != 0 && data->rdh.nCount > 0) {
        const auto* rects = reinterpret_cast<const W::RECT*>(data->Buffer);
        // Leftover path segments would otherwise become part of the clip. The rectangles pass
        // through cairo's current matrix, so the caller's transform decides where they land.
        cairo_new_path(cairo);
        for (W::DWORD i = 0; i < data->rdh.nCount; ++i)
            cairo_rectangle(cairo, rects[i].left, rects[i].top, rects[i].right - rects[i].left,
                            rects[i].bottom - rects[i].top);
        cairo_clip(cairo);
    }
    std::free(data);
}

// ---- small DC operations

W::HBITMAP GetSelectedDIBSection(W::HDC hdc) {
    if (hdc == nullptr)
        return nullptr;
    auto* bitmap = static_cast<W::HBITMAP>(W::GetCurrentObject(hdc, W::OBJ_BITMAP));
    if (bitmap == nullptr)
        return nullptr;
    W::DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it
    // returns the smaller BITMAP size, which fails this comparison.
    if (W::GetObjectW(bitmap, sizeof(section), &section) != static_cast<int>(sizeof(section)) ||
        section.dsBm.bmBits == nullptr)
        return nullptr;
    return bitmap;
}

void BlitBitmap(W::HDC hdc, W::HBITMAP bitmap, const Core::C2DPoint& source,
                const Core::C2DPoint& destination, const Core::C2DSize& size) {
    W::HDC memory = W::CreateCompatibleDC(hdc);
    if (memory == nullptr)
        return;
    W::HGDIOBJ previous = W::SelectObject(memory, bitmap);
    W::BitBlt(hdc, destination.x, destination.y, size.width, size.height, memory, source.x,
              source.y, W::SRCCOPY);
    // The bitmap has to leave the memory DC before that DC is deleted, so that its owner can
    // select or delete it again.
    W::SelectObject(memory, previous);
    W::DeleteDC(memory);
}

void ReleaseOrDeleteDC(W::HDC hdc) {
    if (hdc == nullptr)
        return;
    // A DC that belongs to a window goes back to that window; one without a window, such as a
    // memory DC, is deleted.
    if (W::HWND hwnd = W::WindowFromDC(hdc))
        W::ReleaseDC(hwnd, hdc);
    else
        W::DeleteDC(hdc);
}

Core::C2DPoint GetViewportOrigin(W::HDC hdc) {
    W::POINT origin{};
    W::GetViewportOrgEx(hdc, &origin);
    return {origin.x, origin.y};
}

void OffsetViewportOrigin(W::HDC hdc, int dx, int dy) {
    W::OffsetViewportOrgEx(hdc, dx, dy, nullptr);
}

// Can only shrink the clip. The right and bottom edges are exclusive: x 10 with width 5 keeps
// columns 10 to 14.
void IntersectClipRectangle(W::HDC hdc, const Core::C2DRectangle& rectangle) {
    W::IntersectClipRect(hdc, rectangle.x, rectangle.y, rectangle.x + rectangle.width,
                         rectangle.y + rectangle.height);
}

// A region whose box cannot be read, such as a null handle, counts as empty.
bool IsRegionEmpty(W::HRGN region) {
    W::RECT box{};
    if (W::GetRgnBox(region, &box) == W::RGN_ERROR)
        return true;
    return box.right == box.left || box.bottom == box.top;
}

void DeleteGdiObject(W::HGDIOBJ object) {
    if (object != nullptr)
        W::DeleteObject(object);
}

void SaveDCState(W::HDC hdc) {
    W::SaveDC(hdc);
}

// -1 names the most recent save, so calls must nest in pairs with SaveDCState; this brings back
// the clip and the viewport origin together.
void RestoreLastSavedDC(W::HDC hdc) {
    W::RestoreDC(hdc, -1);
}

bool IsWindows7OrLater() {
    // The window system reports version 10.0.
    return true;
}

} // namespace Tovik::Graphics
