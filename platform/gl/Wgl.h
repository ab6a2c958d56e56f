#pragma once

#include "win/Types.h"

// OpenGL on the window system's windows, shaped like WGL: pixel formats set once per window,
// rendering contexts made by the provider chosen with SetContextProvider (gl/GlContextProvider.h)
// and current per thread, and SwapBuffers presenting into the window's pixels.
//
// A window's drawable is its client area in physical pixels, sized when a context is made
// current on it; SwapBuffers copies the rendered image, opaque, into the window's client area
// through the device context's clip (a paint DC's update region included). A window of zero
// width or height renders nothing and presents nothing. GL calls made while no context is current
// do nothing.
//
// Threads: device contexts are used on the thread that got them (the window's); a context is
// current on one thread at a time. Not for the audio thread.
//
// Deviations from WGL: every format draws to windows, is double-buffered RGBA and counts as fully
// accelerated; wglChoosePixelFormatARB answers the best matching format only; wglGetProcAddress
// knows "wglChoosePixelFormatARB" alone.
namespace Tovik::Platform::Gl {

using Win::BOOL;
using Win::BYTE;
using Win::DWORD;
using Win::FALSE;
using Win::HDC;
using Win::TRUE;
using Win::UINT;
using Win::WORD;
using FLOAT = float;

struct HGLRC__;
using HGLRC = HGLRC__*;
using PROC = void (*)();

// A context that is current on another thread cannot be deleted or made current.
inline constexpr DWORD ERROR_BUSY = 170;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

// The nearest offered format for the descriptor (nSize 40), never a multisampled one; 0 on
// failure (ERROR_INVALID_PARAMETER for a missing or wrongly sized descriptor).
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* descriptor) noexcept;
// Sets the pixel format of the DC's window, once: a second call fails and the first format stays
// (Win::ERROR_INVALID_PIXEL_FORMAT), as does a format that is not offered. The descriptor is not
// used.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* descriptor) noexcept;

// A context for the pixel format of the DC's window; null when the window has none
// (Win::ERROR_INVALID_PIXEL_FORMAT) or the provider fails (Win::ERROR_NOT_ENOUGH_MEMORY).
HGLRC wglCreateContext(HDC hdc) noexcept;
// Makes none current first when the context is the calling thread's; fails with ERROR_BUSY when
// it is current on another thread.
BOOL wglDeleteContext(HGLRC context) noexcept;
// Called on the deleting thread with each context that wglDeleteContext ended, after its objects
// went with it: what code above keeps for the context's objects goes too. A listener is added
// once, at load; a few at most.
using FContextEnded = void (*)(HGLRC context);
void AddContextEndedListener(FContextEnded listener) noexcept;
// Makes the context current on the calling thread, drawing to the DC's window, whose pixel format
// must be the context's; a null context makes none current. On failure no context is current.
BOOL wglMakeCurrent(HDC hdc, HGLRC context) noexcept;
HGLRC wglGetCurrentContext() noexcept;
// "wglChoosePixelFormatARB" while a context is current; null otherwise.
PROC wglGetProcAddress(const char* name) noexcept;
// Presents the rendered image of the DC's window (finishing the rendering when its context is
// current here). FALSE for a bad DC or a window without a pixel format.
BOOL SwapBuffers(HDC hdc) noexcept;

// What wglGetProcAddress("wglChoosePixelFormatARB") answers. Integer attributes are pairs ending
// with 0: those below, the bit counts and samples as minimums, the others exact; an unknown one,
// or any float attribute, fails with ERROR_INVALID_PARAMETER. Answers TRUE with the count of
// formats written (0 or 1).
using PFNWGLCHOOSEPIXELFORMATARBPROC = BOOL (*)(HDC hdc, const int* intAttributes,
                                                const FLOAT* floatAttributes, UINT maxFormats,
                                                int* formats, UINT* formatCount);
inline constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
inline constexpr int WGL_ACCELERATION_ARB = 0x2003;
inline constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
inline constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
inline constexpr int WGL_COLOR_BITS_ARB = 0x2014;
inline constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
inline constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
inline constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
inline constexpr int WGL_FULL_ACCELERATION_ARB = 0x2027;
inline constexpr int WGL_SAMPLE_BUFFERS_ARB = 0x2041;
inline constexpr int WGL_SAMPLES_ARB = 0x2042;

} // namespace Tovik::Platform::Gl
