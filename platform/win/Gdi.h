#pragma once

#include "win/Bitmaps.h"
#include "win/Fonts.h"  // fonts and text are part of GDI
#include "win/Images.h" // so are image files and icons
#include "win/Types.h"

// Painting and device contexts: update regions and invalidation, WM_PAINT with BeginPaint and
// EndPaint, window device contexts and regions.
//
// Every top-level window that is shown has a backing store of its outer size in physical pixels;
// its children paint into it at their offset. Update regions are kept per window in client
// coordinates; invalidating a hidden window, or one whose redraw is off (WM_SETREDRAW 0), is
// dropped. A thread receives WM_PAINT for its windows that need painting once its posted
// messages, input and quit are exhausted, parents before children and siblings in z-order.
//
// A rule of this window system (Win32 allows it): a device context for a window whose top-level
// window belongs to another thread is refused (null), so drawing state never crosses threads.
// Regions may be used from any thread; a device context only on the thread that got it.
// Deviation: paint coordinates are physical pixels (the same as logical ones at 96 DPI).
namespace Tovik::Platform::Win {

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Region types, as CombineRgn, GetRgnBox and GetUpdateRgn answer them.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// System colours (a fixed light scheme); a class background may be a colour index + 1.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
// 0 for an index outside the table.
COLORREF GetSysColor(int index) noexcept;

// Invalidation (rect and region in client coordinates; null means the whole client area)
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) noexcept;
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) noexcept;
BOOL ValidateRect(HWND hwnd, const RECT* rect) noexcept;
BOOL ValidateRgn(HWND hwnd, HRGN rgn) noexcept;
// RDW_ERASENOW sends WM_NCPAINT and WM_ERASEBKGND to the windows that need them before it returns;
// WM_PAINT comes at its usual time, and reports fErase when the early erase was refused.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) noexcept;
BOOL UpdateWindow(HWND hwnd) noexcept;
// TRUE when the update region is not empty; the box goes to rect when given.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) noexcept;
// Copies the update region into rgn and answers its type.
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) noexcept;

// Moves the client pixels by (dx, dy) in the store, moves every child by the same (WM_MOVE),
// moves the pending update region with them and invalidates the uncovered strip. Scroll and
// clip rectangles are not offered (both must be null).
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) noexcept;

// Painting
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) noexcept;
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) noexcept;

// Window device contexts: the client area, clipped to the window's visible region. A window of a
// CS_OWNDC class has one DC for its life: GetDC and BeginPaint give it again, ReleaseDC keeps it.
// GetDC(null) gives a screen DC on which drawing changes nothing.
HDC GetDC(HWND hwnd) noexcept;
int ReleaseDC(HWND hwnd, HDC hdc) noexcept;
HWND WindowFromDC(HDC hdc) noexcept;
// The box of the DC's clip in logical coordinates, and the clip's region type.
int GetClipBox(HDC hdc, RECT* rect) noexcept;

// Regions
HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept;
// Combines src1 with src2 (ignored for RGN_COPY) into dst, which may be either source.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) noexcept;
int OffsetRgn(HRGN rgn, int dx, int dy) noexcept;
int GetRgnBox(HRGN rgn, RECT* rect) noexcept;

inline constexpr DWORD RDH_RECTANGLES = 1;
struct RGNDATAHEADER {
    DWORD dwSize; // 32
    DWORD iType;  // RDH_RECTANGLES
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};
// The header, then nCount RECTs.
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
// With a null buffer: the bytes needed. Otherwise fills the buffer and answers the bytes
// written, or 0 when size is too small.
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data) noexcept;

// Objects. DeleteObject fails while the object is selected into a DC (it stays valid); stock
// objects are never deleted. GetStockObject also answers SYSTEM_FONT and DEFAULT_GUI_FONT.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
HGDIOBJ GetStockObject(int index) noexcept;
HBRUSH CreateSolidBrush(COLORREF colour) noexcept;
HBRUSH GetSysColorBrush(int index) noexcept;
BOOL DeleteObject(HGDIOBJ object) noexcept;
// Selects a brush, a pen, a font or a bitmap (memory DCs only; a bitmap is selected into one DC
// at a time), answering the previous one, or a region (as SelectClipRgn), answering the region
// type.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) noexcept;
// Describes an object; with a null out, answers the bytes needed. Bitmaps: BITMAP, or DIBSECTION
// for a DIB section when size allows; 0 when size is smaller than BITMAP. Fonts: the record's
// LOGFONTW (W) or LOGFONTA (A), at most size bytes, answering the bytes copied.
int GetObjectW(HGDIOBJ object, int size, void* out) noexcept;
int GetObjectA(HGDIOBJ object, int size, void* out) noexcept;

// Pens and lines. Only solid pens (PS_SOLID) and PS_NULL are made; a width below 1 draws one
// pixel wide. A DC starts with BLACK_PEN at the current position (0, 0), both saved by SaveDC.
// LineTo draws from the current position to the point, the point itself left out as on Win32,
// and moves the current position there; its pixels are those of a butt-ended stroke between the
// pixel centres moved half a pixel back along the line, so straight lines cover whole pixels.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;
HPEN CreatePen(int style, int width, COLORREF colour) noexcept;
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) noexcept;
BOOL LineTo(HDC hdc, int x, int y) noexcept;

// Device context state. Clip regions are in device coordinates: the viewport origin moves
// drawing, not the clip.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) noexcept;
BOOL GetViewportOrgEx(HDC hdc, POINT* origin) noexcept;
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) noexcept;
int SelectClipRgn(HDC hdc, HRGN rgn) noexcept;
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) noexcept;
// In logical coordinates.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept;
// 1 with a copy of the application clip, 0 when there is none, -1 on error.
int GetClipRgn(HDC hdc, HRGN rgn) noexcept;
// Pushes the state (origin, clip, colours, selected brush, font and bitmap) and answers its level
// (from 1); 0 on error. A bitmap a saved level holds stays in the DC: it cannot be deleted or
// selected elsewhere until no level holds it.
int SaveDC(HDC hdc) noexcept;
// Pops to a level (negative: relative to the top). A level that does not exist fails and
// changes nothing.
BOOL RestoreDC(HDC hdc, int level) noexcept;
COLORREF SetTextColor(HDC hdc, COLORREF colour) noexcept;
COLORREF SetBkColor(HDC hdc, COLORREF colour) noexcept;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
int SetBkMode(HDC hdc, int mode) noexcept;

// Fills a logical rectangle (right and bottom excluded) within the DC's clip. The brush may be a
// system colour index + 1.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) noexcept;

} // namespace Tovik::Platform::Win
