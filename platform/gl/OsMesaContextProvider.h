#pragma once

#include "gl/GlContextProvider.h"

// The headless OpenGL provider: Mesa's off-screen renderer drawing into the drawable's image.
//
// One format: 24 colour bits with 8 alpha bits in BGRA bytes (0xAARRGGBB pixels, as cairo's
// ARGB32 on this machine), 24 depth bits, no stencil, no multisampling. Rows are top-down. A
// drawable of zero width or height gets no image: its context is made current on a pixel of the
// context's own that is never presented, so GL calls stay harmless and nothing is drawn. A side
// longer than kMaxSide is refused before anything is allocated.
//
// Threads: contexts and drawables as in IGlContextProvider; the provider keeps no state of its
// own, so any thread may use it.
namespace Tovik::Platform::Gl {

class COsMesaContextProvider final : public IGlContextProvider {
public:
    static constexpr int kMaxSide = 16384; // Mesa's own limit for off-screen buffers

    static const SGlPixelFormat& Format() noexcept;

    int GetFormatCount() override { return 1; }
    int ChooseFormat(const SGlPixelFormat& wanted, EGlFormatMatch match) override;
    std::unique_ptr<IGlContext> CreateContext(int format) override;
    bool MakeCurrent(IGlContext& context, CGlDrawable& drawable) override;
    void ReleaseCurrent() override;
    bool Present(CGlDrawable& drawable) override;
    void DeleteContext(std::unique_ptr<IGlContext> context) override;
};

} // namespace Tovik::Platform::Gl
