/*
 * Keeps a native bitmap in a shared record and makes drawing surfaces on it. A record exists from
 * construction on, holding null until HoldBitmap replaces it, so the other methods use it without
 * a check. CDDBOffscreen picks a device context, creates a matching bitmap and hands it to
 * HoldBitmap.
 */
#include "graphics/drawing/Offscreen.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/DrawSurface.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"

namespace Tovik::Graphics {

namespace Win = Platform::Win;

COffscreen::COffscreen()
    : m_record(CSharedNativeObject::Create(nullptr)) {}

COffscreen::~COffscreen() {
    m_record->Release();
}

void COffscreen::HoldBitmap(Win::HBITMAP bitmap) {
    m_record->Release();
    m_record = CSharedNativeObject::Create(bitmap);
}

Win::HBITMAP COffscreen::GetSystemHandle() const {
    return static_cast<Win::HBITMAP>(m_record->GetHandle());
}

Win::HBITMAP COffscreen::GetSystemHandle() {
    return static_cast<Win::HBITMAP>(m_record->GetHandle());
}

Core::C2DSize COffscreen::GetSize() const {
    return GetBitmapSize(GetSystemHandle());
}

IDrawSurface* COffscreen::CreateDrawSurface(IDrawSurface* reference) const {
    // The cast selects the other overload; without it this method would call itself forever.
    return const_cast<COffscreen*>(this)->CreateDrawSurface(reference);
}

IDrawSurface* COffscreen::CreateDrawSurface(IDrawSurface*) {
    return CreateDrawSurfaceOn(CreateCairoSurfaceForHandle(GetSystemHandle()));
}

CDDBOffscreen::CDDBOffscreen(const Core::C2DSize& size, IDrawSurface* reference) {
    // For a zero side GDI would return a 1 by 1 monochrome bitmap instead of null.
    if (size.width == 0 || size.height == 0)
        return;
    Win::HDC dc = nullptr;
    if (reference != nullptr)
        dc = static_cast<Win::HDC>(reference->GetInterface(kDeviceContextInterfaceID));
    // Only a DC obtained here is released below; the reference surface's DC is merely borrowed.
    const bool screen = dc == nullptr;
    if (screen)
        dc = Win::GetDC(nullptr);
    Win::HBITMAP bitmap = Win::CreateCompatibleBitmap(dc, size.width, size.height);
    if (screen)
        Win::ReleaseDC(nullptr, dc);
    HoldBitmap(bitmap);
}

} // namespace Tovik::Graphics
