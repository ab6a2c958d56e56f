#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

namespace Tovik::Graphics {

class CSharedNativeObject;
class IDrawSurface;

// An off-screen bitmap to draw on: the back buffer of a double-buffered native widget. The
// bitmap lives as long as the off-screen and every surface made on it. Never resized: its owner
// makes a new one. Used on the GUI thread that paints.
class IOffscreen {
public:
    // Null when there is no bitmap.
    virtual Platform::Win::HBITMAP GetSystemHandle() const = 0;
    virtual Platform::Win::HBITMAP GetSystemHandle() = 0;
    // (0, 0) when there is no bitmap.
    virtual Core::C2DSize GetSize() const = 0;
    // A new surface drawing into the bitmap, owned by the caller; null without a bitmap. The
    // reference surface does not change the result.
    virtual IDrawSurface* CreateDrawSurface(IDrawSurface* reference = nullptr) const = 0;
    virtual IDrawSurface* CreateDrawSurface(IDrawSurface* reference = nullptr) = 0;
    virtual ~IOffscreen() = default;
};

class COffscreen : public IOffscreen {
public:
    COffscreen();
    ~COffscreen() override;

    COffscreen(const COffscreen&) = delete;
    COffscreen& operator=(const COffscreen&) = delete;

    Platform::Win::HBITMAP GetSystemHandle() const override;
    Platform::Win::HBITMAP GetSystemHandle() override;
    Core::C2DSize GetSize() const override;
    IDrawSurface* CreateDrawSurface(IDrawSurface* reference = nullptr) const override;
    IDrawSurface* CreateDrawSurface(IDrawSurface* reference = nullptr) override;

protected:
    // Releases the current record and holds a new owning one for the bitmap (null allowed).
    void HoldBitmap(Platform::Win::HBITMAP bitmap);

private:
    CSharedNativeObject* m_record;
};

// An off-screen compatible with a surface's device context (the screen's without one): a
// device-dependent bitmap, or a DIB section of the same depth when that DC holds one. No bitmap
// when a side is zero.
class CDDBOffscreen : public COffscreen {
public:
    explicit CDDBOffscreen(const Core::C2DSize& size, IDrawSurface* reference = nullptr);
};

} // namespace Tovik::Graphics
