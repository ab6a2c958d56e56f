#pragma once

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
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) noexcept;
BOOL UpdateWindow(HWND hwnd) noexcept;
// TRUE when the update region is not empty; the box goes to rect when given.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) noexcept;
// Copies the update region into rgn and answers its type.
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) noexcept;

// Painting
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) noexcept;
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) noexcept;

// Window device contexts: the client area, clipped to the window's visible region.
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
BOOL DeleteObject(HGDIOBJ object) noexcept;

} // namespace Tovik::Platform::Win
