// Pixel formats: the classic descriptor, the once-per-window setting and the extended search.
#include "gl/GlContextProvider.h"
#include "gl/Wgl.h"
#include "win/Errors.h"
#include "win/GlWindow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Tovik::Platform::Gl {

namespace {

namespace Win = Tovik::Platform::Win;

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, dwFlags) == 4);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, iPixelType) == 8);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, cColorBits) == 9);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, cAlphaBits) == 16);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, cDepthBits) == 23);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, cStencilBits) == 24);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, iLayerType) == 26);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, dwLayerMask) == 28);
static_assert(offsetof(PIXELFORMATDESCRIPTOR, dwDamageMask) == 36);

bool IsWindowDc(HDC hdc) {
    Win::SGlTarget target;
    return Win::GetGlTarget(hdc, &target) != FALSE;
}

// The window's current context's own search, which answers from the provider's formats.
BOOL ChoosePixelFormatArb(HDC hdc, const int* intAttributes, const FLOAT* floatAttributes,
                          UINT maxFormats, int* formats, UINT* formatCount) noexcept {
    if (!IsWindowDc(hdc))
        return FALSE;
    if (!formatCount || (maxFormats > 0 && !formats) || (floatAttributes && floatAttributes[0])) {
        Win::SetLastError(Win::ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SGlPixelFormat wanted{0, 0, 0, 0, 0};
    bool possible = true; // false once an exact attribute asks what no format has
    for (const int* each = intAttributes; each && each[0] != 0; each += 2) {
        const int value = each[1];
        switch (each[0]) {
        case WGL_DRAW_TO_WINDOW_ARB:
        case WGL_SUPPORT_OPENGL_ARB:
        case WGL_DOUBLE_BUFFER_ARB:
            possible &= value != 0;
            break;
        case WGL_ACCELERATION_ARB:
            possible &= value == WGL_FULL_ACCELERATION_ARB;
            break;
        case WGL_COLOR_BITS_ARB:
            wanted.colourBits = value;
            break;
        case WGL_ALPHA_BITS_ARB:
            wanted.alphaBits = value;
            break;
        case WGL_DEPTH_BITS_ARB:
            wanted.depthBits = value;
            break;
        case WGL_STENCIL_BITS_ARB:
            wanted.stencilBits = value;
            break;
        case WGL_SAMPLE_BUFFERS_ARB:
            if (value > 0)
                wanted.samples = std::max(wanted.samples, 1);
            break;
        case WGL_SAMPLES_ARB:
            wanted.samples = std::max(wanted.samples, value);
            break;
        default:
            Win::SetLastError(Win::ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    const int format =
        possible ? GetContextProvider().ChooseFormat(wanted, EGlFormatMatch::AtLeast) : 0;
    *formatCount = 0;
    if (format > 0 && maxFormats > 0) {
        formats[0] = format;
        *formatCount = 1;
    }
    return TRUE;
}

} // namespace

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* descriptor) noexcept {
    if (!IsWindowDc(hdc))
        return 0;
    if (!descriptor || descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR)) {
        Win::SetLastError(Win::ERROR_INVALID_PARAMETER);
        return 0;
    }
    const SGlPixelFormat wanted{descriptor->cColorBits, descriptor->cAlphaBits,
                                descriptor->cDepthBits, descriptor->cStencilBits, 0};
    return GetContextProvider().ChooseFormat(wanted, EGlFormatMatch::Closest);
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) noexcept {
    Win::SGlTarget target;
    if (!Win::GetGlTarget(hdc, &target))
        return FALSE;
    if (format < 1 || format > GetContextProvider().GetFormatCount()) {
        Win::SetLastError(Win::ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    return Win::SetWindowPixelFormat(target.hwnd, format, std::make_shared<CGlDrawable>());
}

PROC wglGetProcAddress(const char* name) noexcept {
    if (!wglGetCurrentContext() || !name || std::strcmp(name, "wglChoosePixelFormatARB") != 0)
        return nullptr;
    return reinterpret_cast<PROC>(&ChoosePixelFormatArb);
}

} // namespace Tovik::Platform::Gl
