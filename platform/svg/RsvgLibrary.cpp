// librsvg, opened with the first SVG document.
#include "svg/RsvgLibrary.h"

#include "system/OpenedOnce.h"

#include <librsvg/rsvg.h>

#include <cstdio>
#include <dlfcn.h>

// Every entry point forwarded (GObject's g_object_unref is found through librsvg's own
// dependencies).
#define TOVIK_RSVG_FUNCTIONS(X)                                                                    \
    X(rsvg_handle_new_from_data)                                                                   \
    X(rsvg_handle_set_dpi)                                                                         \
    X(rsvg_handle_set_stylesheet)                                                                  \
    X(rsvg_handle_get_intrinsic_size_in_pixels)                                                    \
    X(rsvg_handle_get_intrinsic_dimensions)                                                        \
    X(rsvg_handle_render_document)                                                                 \
    X(g_object_unref)

namespace Tovik::Platform::Svg {

namespace {

struct SRsvgFunctions {
#define TOVIK_RSVG_DECLARE(name) decltype(&::name) name = nullptr;
    TOVIK_RSVG_FUNCTIONS(TOVIK_RSVG_DECLARE)
#undef TOVIK_RSVG_DECLARE
};

// The library stays open, also when this library is unloaded: GLib registers its types for the
// life of the process and cannot be unloaded safely, and the documents drawn may outlive this
// library's static objects. Constant initialised and never destroyed.
struct SRsvgLibrary {
    COpenedOnce opened;
    SRsvgFunctions functions;
};

constinit SRsvgLibrary g_rsvgLibrary;

// What is missing, or nothing.
std::string OpenRsvg() {
    void* library = dlopen(kRsvgLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return std::string("SVG images are unavailable: ") + (reason ? reason : kRsvgLibrary);
    }
    SRsvgFunctions loaded;
    std::string missing;
#define TOVIK_RSVG_RESOLVE(name)                                                                   \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                      \
    if (!loaded.name)                                                                              \
        missing += std::string(missing.empty() ? "" : ", ") + #name;
    TOVIK_RSVG_FUNCTIONS(TOVIK_RSVG_RESOLVE)
#undef TOVIK_RSVG_RESOLVE
    if (!missing.empty())
        return std::string("SVG images are unavailable: ") + kRsvgLibrary + " lacks " + missing;
    g_rsvgLibrary.functions = loaded;
    return {};
}

// The loaded entry points; every one is null until the library is open. Only documents reach
// the others, and a document exists only once rsvg_handle_new_from_data has opened the library,
// which happened before on the same or another thread (the document was handed over since).
const SRsvgFunctions& RsvgFunctions() noexcept {
    return g_rsvgLibrary.functions;
}

} // namespace

bool LoadRsvgLibrary(std::string* problem) {
    // The reason is said once, however many documents are refused.
    return g_rsvgLibrary.opened.Open(
        [] {
            std::string outcome = OpenRsvg();
            if (!outcome.empty())
                std::fprintf(stderr, "tovik: %s\n", outcome.c_str());
            return outcome;
        },
        problem);
}

} // namespace Tovik::Platform::Svg

namespace Svg = Tovik::Platform::Svg;

RsvgHandle* rsvg_handle_new_from_data(const guint8* data, gsize length, GError** error) {
    if (!Svg::LoadRsvgLibrary())
        return nullptr;
    return Svg::RsvgFunctions().rsvg_handle_new_from_data(data, length, error);
}

void rsvg_handle_set_dpi(RsvgHandle* handle, double dpi) {
    if (auto* call = Svg::RsvgFunctions().rsvg_handle_set_dpi)
        call(handle, dpi);
}

gboolean rsvg_handle_set_stylesheet(RsvgHandle* handle, const guint8* css, gsize length,
                                    GError** error) {
    auto* call = Svg::RsvgFunctions().rsvg_handle_set_stylesheet;
    return call ? call(handle, css, length, error) : FALSE;
}

gboolean rsvg_handle_get_intrinsic_size_in_pixels(RsvgHandle* handle, gdouble* width,
                                                  gdouble* height) {
    auto* call = Svg::RsvgFunctions().rsvg_handle_get_intrinsic_size_in_pixels;
    return call ? call(handle, width, height) : FALSE;
}

void rsvg_handle_get_intrinsic_dimensions(RsvgHandle* handle, gboolean* hasWidth, RsvgLength* width,
                                          gboolean* hasHeight, RsvgLength* height,
                                          gboolean* hasViewBox, RsvgRectangle* viewBox) {
    if (auto* call = Svg::RsvgFunctions().rsvg_handle_get_intrinsic_dimensions)
        call(handle, hasWidth, width, hasHeight, height, hasViewBox, viewBox);
}

gboolean rsvg_handle_render_document(RsvgHandle* handle, cairo_t* cairo,
                                     const RsvgRectangle* viewport, GError** error) {
    auto* call = Svg::RsvgFunctions().rsvg_handle_render_document;
    return call ? call(handle, cairo, viewport, error) : FALSE;
}

void g_object_unref(gpointer object) {
    if (auto* call = Svg::RsvgFunctions().g_object_unref)
        call(object);
}
