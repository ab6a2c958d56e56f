#pragma once

#include "graphics/drawing/Bitmap.h"

#include <cstddef>

namespace Tovik::Graphics {

// An accessor straight on pixel memory of 8, 16, 24 or 32 bits per pixel (rows rowBytes apart,
// the first row in memory the bottom one when bottomUp), or null for another depth. 32 bits are
// written opaque; 16 bits are 5-5-5; 8 bits are grey levels.
IRGBPixelAccess* CreateDIBPixelAccess(void* data, const Core::C2DSize& size, int bitsPerPixel,
                                      std::size_t rowBytes, bool bottomUp);

// Pixel access through GDI on a device context.
class CPixelAccess : public IRGBPixelAccess {
public:
    explicit CPixelAccess(Platform::Win::HDC hdc = nullptr)
        : m_hdc(hdc) {}

    Core::CColor& GetPixel(Core::CColor& colour, const Core::C2DPoint& point) override;
    void SetPixel(const Core::C2DPoint& point, const Core::CColor& colour) override;

protected:
    Platform::Win::HDC m_hdc;
};

// GDI pixel access to a native bitmap of any depth, through its own memory DC. The bitmap must
// not be selected into another DC meanwhile.
class CSysBitmapPixelAccess : public CPixelAccess {
public:
    explicit CSysBitmapPixelAccess(Platform::Win::HBITMAP bitmap);
    ~CSysBitmapPixelAccess() override;

    CSysBitmapPixelAccess(const CSysBitmapPixelAccess&) = delete;
    CSysBitmapPixelAccess& operator=(const CSysBitmapPixelAccess&) = delete;

private:
    Platform::Win::HGDIOBJ m_previous = nullptr;
};

} // namespace Tovik::Graphics
