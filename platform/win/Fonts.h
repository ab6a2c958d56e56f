#pragma once

#include "win/Types.h"

// Fonts and text: font records, text metrics, measuring and drawing text, the stock and system
// fonts, dialog base units and private font files.
//
// A font record keeps the LOGFONT it was made from (its face name cut at a character boundary
// within the 32-unit field) and is resolved once, at creation, through fontconfig to a cairo font
// face: the face, its size and its metrics never change afterwards, so records may be made, read
// and measured with from any thread. Adding or removing private font files changes what later
// records resolve to, never a record already made.
//
// Heights, as on Win32: a negative lfHeight is the em height (character height) in pixels, a
// positive one the cell height (ascent + descent), 0 a 12-pixel em. Metrics are this machine's
// (FreeType's, through cairo), not Windows': the same face measures the same as cairo measures it.
//
// Text is laid out with cairo's simple text on the record's face: no shaping, no per-glyph
// fallback. Coordinates are logical units of the device context (pixels, moved by its viewport
// origin). A device context without a selected font uses SYSTEM_FONT.
//
// Deviations: lfWidth, lfEscapement, lfOrientation, lfCharSet and the precision fields are kept
// and ignored; the DrawText flags are only those below.
namespace Tovik::Platform::Win {

inline constexpr int LF_FACESIZE = 32;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

// lfQuality: how the window system's own text drawing antialiases.
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;

// Stock fonts (GetStockObject): "DejaVu Sans", -11 pixels, and -13 pixels bold.
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    char16_t tmFirstChar;
    char16_t tmLastChar;
    char16_t tmDefaultChar;
    char16_t tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Null when the structure is null. The face name of LOGFONTA is UTF-8.
HFONT CreateFontIndirectA(const LOGFONTA* font) noexcept;
HFONT CreateFontIndirectW(const LOGFONTW* font) noexcept;

// GetObjectW and GetObjectA (Gdi.h) describe fonts as their LOGFONTW and LOGFONTA.

// The metrics of the font selected in the DC: tmHeight = tmAscent + tmDescent,
// tmInternalLeading = tmHeight - em, tmAveCharWidth the advance of "x".
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) noexcept;
// The advance width of count units of text (A: bytes of UTF-8) and the font's tmHeight.
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size) noexcept;
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size) noexcept;

inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;

// Draws count units of text (-1: up to the terminator; A: bytes of UTF-8) in the rectangle,
// clipped to it, with the DC's font, text colour and background mode. Lines break at CR, LF and
// CR LF unless DT_SINGLELINE; DT_WORDBREAK also breaks between words that would pass the right
// edge (a longer word keeps a line of its own); DT_EXPANDTABS sets tab stops every eight average
// character widths; DT_VCENTER centres a single line. Without DT_NOPREFIX, "&" underlines the
// character after it and "&&" shows one "&". DT_CALCRECT draws nothing and sets the rectangle's
// right and bottom to bound the text. Answers the height of the text (with DT_VCENTER, the offset
// from the top to the bottom of the text); 0 on error.
int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, UINT format) noexcept;
int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) noexcept;

// Draws count units of text with its top-left corner at (x, y), as DrawTextW does one line.
BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count) noexcept;

// Low word: the average width of "A"-"Z" and "a"-"z" in SYSTEM_FONT, rounded; high word: its
// tmHeight.
LONG GetDialogBaseUnits() noexcept;

// Private font files: added to the process's application fonts (later records may resolve to
// them), answering the number of faces added (0 when the file holds none or is refused).
// Only a regular file of at most 64 MB is read (a folder, a pipe or a device is refused at once).
// Removing takes back one addition of the path (FALSE when there is none). Flags 0, FR_PRIVATE
// and FR_NOT_ENUM are accepted alike; reserved must be null.
inline constexpr DWORD FR_PRIVATE = 0x10;
inline constexpr DWORD FR_NOT_ENUM = 0x20;
int AddFontResourceExA(const char* path, DWORD flags, void* reserved) noexcept;
BOOL RemoveFontResourceExA(const char* path, DWORD flags, void* reserved) noexcept;

} // namespace Tovik::Platform::Win
