#pragma once

#include "win/Types.h"

// Bitmaps and memory device contexts: DIB sections with Windows memory layout, compatible
// bitmaps, memory, screen and display DCs, pixel access and BitBlt.
//
// DIB sections keep Windows memory: rows padded to 4 bytes, 32 bits = B, G, R, A bytes (cairo's
// ARGB32 on this machine), 24 bits = B, G, R, 16 bits = 5-5-5 (or 5-6-5 with bit fields), 8, 4
// and 1 bit = palette indices with the leftmost pixel in the most significant bits. A negative
// height makes a top-down section; otherwise the first row in memory is the bottom one, and every
// reader and writer here honours that. Sizes are capped at 32768 pixels a side and 1 GiB of pixels.
//
// Deviation: a compatible bitmap for a DC without a DIB section selected is always a 32-bit
// device-dependent bitmap (Win32 gives the DC's device depth, monochrome for a fresh memory DC).
// Memory DCs and bitmaps may be used from any thread, one thread at a time.
namespace Tovik::Platform::Win {

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Object kinds for GetCurrentObject (and the driver's GetGdiObjectCount, which also counts
// OBJ_DC: window and screen DCs, OBJ_REGION and OBJ_MEMDC: memory DCs).
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
inline constexpr UINT OBJ_MEMDC = 10;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The colour table (or, with BI_BITFIELDS, three DWORD masks) follows the header.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight; // always positive
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits; // null for a device-dependent bitmap
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih; // biHeight keeps the sign the section was made with
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

// Device contexts without a window. CreateCompatibleDC(null or any DC) gives a memory DC holding
// a 1 x 1 monochrome bitmap; CreateDCA("DISPLAY", ...) a screen DC that DeleteDC frees; other
// driver names fail. DeleteDC puts nothing back: the selected bitmap stays alive.
HDC CreateCompatibleDC(HDC hdc) noexcept;
HDC CreateDCA(const char* driver, const char* device, const char* output,
              const void* initData) noexcept;
BOOL DeleteDC(HDC hdc) noexcept;
// The object of a kind selected into the DC (OBJ_BITMAP, OBJ_BRUSH); null for other kinds.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) noexcept;

// Only DIB_RGB_COLORS, BI_RGB (1, 4, 8, 16, 24, 32 bits) and BI_BITFIELDS (16 bits 5-5-5 or
// 5-6-5, 32 bits 8-8-8) are made, and no file mapping (section must be null). The pixels start
// zeroed; bits receives their address.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) noexcept;
// A DIB section like the selected one when the DC holds a DIB section, else a 32-bit
// device-dependent bitmap (zeroed).
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) noexcept;

// The DC's pixel at a logical point, CLR_INVALID outside its clip.
COLORREF GetPixel(HDC hdc, int x, int y) noexcept;
// Sets the pixel (the nearest palette colour for indexed bitmaps) and answers the colour set;
// CLR_INVALID (as -1) outside the clip.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) noexcept;
// Copies a logical rectangle of src to dst (only SRCCOPY), clipped by dst's clip and src's
// pixels, converting formats.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop) noexcept;
// Writes back every pending drawing made through cairo into bitmap memory.
BOOL GdiFlush() noexcept;

} // namespace Tovik::Platform::Win
