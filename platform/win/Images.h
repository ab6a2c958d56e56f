#pragma once

#include "win/Types.h"

// Image files and icons: LoadImageA/LoadImageW read BMP files into DIB sections and cursor files
// into cursors; DrawIcon draws an icon's built-in glyph.
//
// Only files are read (LR_LOADFROMFILE with no module); there are no resources. A BMP file
// (BITMAPINFOHEADER or its larger forms, 1 to 32 bits, uncompressed or with bit fields) becomes a
// top-down DIB section of the file's depth whatever the flags (16-bit bit fields come as 5-5-5);
// every field, offset, palette and row size is checked against the file and a malformed file
// gives null. A 32-bit file whose alpha bytes are all 0 loads opaque; other alpha values are kept
// as stored. A requested size other than 0 or the image's own is refused (nothing is stretched).
// Any thread may load; DrawIcon follows the rules of its DC.
namespace Tovik::Platform::Win {

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// An HBITMAP for IMAGE_BITMAP, an HCURSOR for IMAGE_CURSOR; null on any failure.
HANDLE LoadImageA(HINSTANCE instance, const char* path, UINT type, int width, int height,
                  UINT flags) noexcept;
HANDLE LoadImageW(HINSTANCE instance, const char16_t* path, UINT type, int width, int height,
                  UINT flags) noexcept;

// Draws the icon's glyph (a framed square of the icon's colour and size) with its top-left
// corner at the logical point (x, y), within the DC's clip.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) noexcept;

} // namespace Tovik::Platform::Win
