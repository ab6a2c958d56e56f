/*
 * Reads and writes single pixels, either straight in bitmap memory or through GDI. For memory,
 * CreateDIBPixelAccess picks a format type by depth; TDIBPixelAccess finds the row and leaves the
 * place within it and the byte layout to that type. For GDI, CPixelAccess works on a DC given to
 * it, and CSysBitmapPixelAccess supplies one by holding the bitmap selected in a memory DC for its
 * whole life.
 */
#include "graphics/drawing/PixelAccess.h"

#include "core/text/Color.h"
#include "graphics/drawing/DeviceContext.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"

#include <cstdint>

namespace Tovik::Graphics {

namespace W = Platform::Win;

namespace {

// Pixel formats: where pixel x lies in a row, and how it reads and writes.
struct CDIB32BGRIterator {
    static std::uint8_t* At(std::uint8_t* row, int x) { return row + 4 * x; }
    static Core::CColor Read(const std::uint8_t* p) { return {p[2], p[1], p[0]}; }
    static void Write(std::uint8_t* p, const Core::CColor& c) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = 255;
    }
};

struct CDIB24BGRIterator {
    static std::uint8_t* At(std::uint8_t* row, int x) { return row + 3 * x; }
    static Core::CColor Read(const std::uint8_t* p) { return {p[2], p[1], p[0]}; }
    static void Write(std::uint8_t* p, const Core::CColor& c) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
};

struct CDIB16BGRIterator {
    static std::uint8_t* At(std::uint8_t* row, int x) { return row + 2 * x; }
    static Core::CColor Read(const std::uint8_t* p) {
        // Low byte first, whatever the machine's byte order. Each 5-bit channel returns to the top
        // of its byte with the low three bits zero, so full white reads as 248, not 255.
        const unsigned v = p[0] | (p[1] << 8);
        return {static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3),
                static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3),
                static_cast<std::uint8_t>((v & 0x1F) << 3)};
    }
    static void Write(std::uint8_t* p, const Core::CColor& c) {
        // The factors act as shifts: red's top five bits land in bits 10 to 14, green's in 5 to 9,
        // blue's in 0 to 4. (200, 100, 50) gives 25600 + 384 + 6 = 0x6586, which reads back as
        // (200, 96, 48).
        const unsigned v = (c.r & 0xF8u) * 128 + (c.g & 0xF8u) * 4 + c.b / 8u;
        p[0] = static_cast<std::uint8_t>(v & 0xFF);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
};

struct CDIB8MonoIterator {
    static std::uint8_t* At(std::uint8_t* row, int x) { return row + x; }
    static Core::CColor Read(const std::uint8_t* p) { return {p[0], p[0], p[0]}; }
    static void Write(std::uint8_t* p, const Core::CColor& c) {
        // Green weighs double, and the weights add up to 4, so white stays 255; (200, 100, 60)
        // gives 460 / 4 = 115.
        p[0] = static_cast<std::uint8_t>((c.r + 2 * c.g + c.b) / 4);
    }
};

template <class TIterator>
class TDIBPixelAccess : public IRGBPixelAccess {
public:
    TDIBPixelAccess(void* data, int height, std::size_t rowBytes, bool bottomUp)
        : m_data(static_cast<std::uint8_t*>(data))
        , m_height(height)
        , m_rowBytes(rowBytes)
        , m_bottomUp(bottomUp) {}

    Core::CColor& GetPixel(Core::CColor& colour, const Core::C2DPoint& point) override {
        colour = TIterator::Read(Address(point));
        return colour;
    }
    void SetPixel(const Core::C2DPoint& point, const Core::CColor& colour) override {
        TIterator::Write(Address(point), colour);
    }

private:
    std::uint8_t* Address(const Core::C2DPoint& point) const {
        // Bottom-up memory starts with the lowest row: at height 10, y 0 is row 9 and y 9 is row
        // 0. The point must lie inside the bitmap, as a negative row would turn into a huge offset
        // in the cast.
        const int row = m_bottomUp ? m_height - 1 - point.y : point.y;
        return TIterator::At(m_data + m_rowBytes * static_cast<std::size_t>(row), point.x);
    }

    std::uint8_t* m_data;
    int m_height;
    std::size_t m_rowBytes;
    bool m_bottomUp;
};

} // namespace

IRGBPixelAccess* CreateDIBPixelAccess(void* data, const Core::C2DSize& size, int bitsPerPixel,
                                      std::size_t rowBytes, bool bottomUp) {
    if (data == nullptr)
        return nullptr;
    switch (bitsPerPixel) {
    case 32:
        return new TDIBPixelAccess<CDIB32BGRIterator>(data, size.height, rowBytes, bottomUp);
    case 24:
        return new TDIBPixelAccess<CDIB24BGRIterator>(data, size.height, rowBytes, bottomUp);
    case 16:
        return new TDIBPixelAccess<CDIB16BGRIterator>(data, size.height, rowBytes, bottomUp);
    case 8:
        return new TDIBPixelAccess<CDIB8MonoIterator>(data, size.height, rowBytes, bottomUp);
    default:
        return nullptr;
    }
}

Core::CColor& CPixelAccess::GetPixel(Core::CColor& colour, const Core::C2DPoint& point) {
    // A COLORREF holds red in its low byte, the reverse of the DIB formats above. Where GDI cannot
    // read the pixel it returns CLR_INVALID, all bits set, which comes out as white.
    const W::COLORREF value = W::GetPixel(m_hdc, point.x, point.y);
    colour = {static_cast<std::uint8_t>(value & 0xFF),
              static_cast<std::uint8_t>((value >> 8) & 0xFF),
              static_cast<std::uint8_t>((value >> 16) & 0xFF)};
    return colour;
}

void CPixelAccess::SetPixel(const Core::C2DPoint& point, const Core::CColor& colour) {
    W::SetPixel(m_hdc, point.x, point.y,
                colour.r | (static_cast<W::COLORREF>(colour.g) << 8) |
                    (static_cast<W::COLORREF>(colour.b) << 16));
}

CSysBitmapPixelAccess::CSysBitmapPixelAccess(W::HBITMAP bitmap) {
    if (bitmap == nullptr)
        return;
    // Without a bitmap this is not reached and m_hdc stays null, which the destructor takes as
    // nothing to undo.
    m_hdc = W::CreateCompatibleDC(nullptr);
    if (m_hdc != nullptr)
        m_previous = W::SelectObject(m_hdc, bitmap);
}

CSysBitmapPixelAccess::~CSysBitmapPixelAccess() {
    if (m_hdc == nullptr)
        return;
    // The bitmap must leave the DC before the DC goes, so that its owner can select it elsewhere
    // or delete it.
    W::SelectObject(m_hdc, m_previous);
    ReleaseOrDeleteDC(m_hdc);
}

} // namespace Tovik::Graphics
