// Contexts over Mesa's off-screen renderer.
#include "gl/OsMesaContextProvider.h"

#include "gl/GlHeaders.h"

#include <cstdio>
#include <new>

namespace Tovik::Platform::Gl {

namespace {

// Sole owner of one Mesa context, destroyed with the object; a copy would destroy the same handle
// twice.
class COsMesaContext final : public IGlContext {
public:
    explicit COsMesaContext(OSMesaContext context) noexcept
        : handle(context) {}
    ~COsMesaContext() override { OSMesaDestroyContext(handle); }
    COsMesaContext(const COsMesaContext&) = delete;
    COsMesaContext& operator=(const COsMesaContext&) = delete;

    const OSMesaContext handle;
    std::uint32_t scratch = 0; // what a zero-size drawable renders into
};

} // namespace

const SGlPixelFormat& COsMesaContextProvider::Format() noexcept {
    static const SGlPixelFormat format{24, 8, 24, 0, 0};
    return format;
}

int COsMesaContextProvider::ChooseFormat(const SGlPixelFormat& wanted, EGlFormatMatch match) {
    return MatchPixelFormat({Format()}, wanted, match);
}

std::unique_ptr<IGlContext> COsMesaContextProvider::CreateContext(int format) {
    // Formats count from 1 and GetFormatCount() is 1, so 0 or 2 is refused before any library is
    // loaded.
    if (format != 1)
        return nullptr;
    // The renderer's libraries come with the first context, not with this library.
    if (std::string problem; !LoadGlLibraries(&problem)) {
        std::fprintf(stderr, "tovik: no OpenGL context: %s\n", problem.c_str());
        return nullptr;
    }
    // Depth and stencil sizes come from Format(), so the context gets what ChooseFormat matched
    // against: 24 and 0. The last argument, null, means no display lists are shared.
    OSMesaContext context =
        OSMesaCreateContextExt(OSMESA_BGRA, Format().depthBits, Format().stencilBits, 0, nullptr);
    if (!context)
        return nullptr;
    return std::make_unique<COsMesaContext>(context);
}

bool COsMesaContextProvider::MakeCurrent(IGlContext& context, CGlDrawable& drawable) {
    // The cast is unchecked: the context must come from this provider's CreateContext.
    auto& own = static_cast<COsMesaContext&>(context);
    if (drawable.Width() > kMaxSide || drawable.Height() > kMaxSide)
        return false;
    std::uint32_t* image = nullptr;
    // wglMakeCurrent is noexcept, so an escaping bad_alloc would end the process; false becomes
    // its ERROR_NOT_ENOUGH_MEMORY.
    try {
        image = drawable.AllocateImage();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A 0 x 600 drawable has no image, so Mesa gets a 1 x 1 buffer: four bytes, exactly scratch.
    void* buffer = image ? static_cast<void*>(image) : &own.scratch;
    const int width = image ? drawable.Width() : 1;
    const int height = image ? drawable.Height() : 1;
    if (!OSMesaMakeCurrent(own.handle, buffer, GL_UNSIGNED_BYTE, width, height))
        return false;
    // Acts on the current context, so it must follow OSMesaMakeCurrent.
    OSMesaPixelStore(OSMESA_Y_UP, 0); // top-down rows, as the window's store
    return true;
}

void COsMesaContextProvider::ReleaseCurrent() {
    if (!OSMesaGetCurrentContext())
        return;
    // Finish while the context is still bound: the caller may drop the drawable, and its image,
    // right after.
    glFinish();
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
}

bool COsMesaContextProvider::Present(CGlDrawable&) {
    // Rendering goes straight into the drawable's image: finishing it is all there is to do.
    if (OSMesaGetCurrentContext())
        glFinish();
    return true;
}

void COsMesaContextProvider::DeleteContext(std::unique_ptr<IGlContext> context) {
    context.reset();
}

} // namespace Tovik::Platform::Gl
