// The OpenGL libraries, opened on first use.
#include "gl/GlFunctions.h"

#include "system/OpenedOnce.h"

#include <atomic>
#include <dlfcn.h>

namespace Tovik::Platform::Gl {

namespace {

// An entry that does nothing and answers zero (a null string, GL_FALSE, no context).
template <typename Function>
struct SNothing;

template <typename Result, typename... Arguments>
struct SNothing<Result (*)(Arguments...)> {
    static Result Call(Arguments...) { return Result(); }
};

constexpr SGlFunctions kNothing = {
#define TOVIK_GL_NOTHING(name) &SNothing<decltype(&::name)>::Call,
    TOVIK_GL_FUNCTIONS(TOVIK_GL_NOTHING) TOVIK_GLU_FUNCTIONS(TOVIK_GL_NOTHING)
#undef TOVIK_GL_NOTHING
};

// The loaded libraries stay loaded, also when this library is unloaded: contexts may outlive its
// static objects, Mesa's compiler (LLVM) can never be unloaded anyway, and a host that opens the
// plug-in again finds them ready instead of running Mesa's set-up into LLVM once more. Constant
// initialised and never destroyed, so no load or unload order reaches it half-made.
struct SGlLibraries {
    COpenedOnce opened;
    SGlFunctions loaded = kNothing;
    std::atomic<const SGlFunctions*> active{&kNothing};
};

constinit SGlLibraries g_libraries;

std::string Reason(const char* library) {
    const char* reason = dlerror();
    return std::string("OpenGL is unavailable: ") + (reason ? reason : library);
}

// What is missing, or nothing.
std::string Open() {
    // Global, so that GLU's own GL calls (it links glvnd's dispatching libOpenGL, which draws
    // into no context here) reach the off-screen renderer's context instead: a library in the
    // global scope is searched before the ones GLU brings.
    void* offScreen = dlopen(kOffScreenLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (!offScreen)
        return Reason(kOffScreenLibrary);
    void* glu = dlopen(kGluLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!glu)
        return Reason(kGluLibrary);
    SGlFunctions& loaded = g_libraries.loaded;
    std::string missing;
#define TOVIK_GL_RESOLVE(library, name)                                                            \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                      \
    if (!loaded.name)                                                                              \
        missing += std::string(missing.empty() ? "" : ", ") + #name;
#define TOVIK_GL_RESOLVE_GL(name) TOVIK_GL_RESOLVE(offScreen, name)
#define TOVIK_GL_RESOLVE_GLU(name) TOVIK_GL_RESOLVE(glu, name)
    TOVIK_GL_FUNCTIONS(TOVIK_GL_RESOLVE_GL)
    TOVIK_GLU_FUNCTIONS(TOVIK_GL_RESOLVE_GLU)
#undef TOVIK_GL_RESOLVE_GLU
#undef TOVIK_GL_RESOLVE_GL
#undef TOVIK_GL_RESOLVE
    if (!missing.empty()) {
        loaded = kNothing;
        return "OpenGL libraries lack " + missing;
    }
    g_libraries.active.store(&loaded, std::memory_order_release);
    return {};
}

} // namespace

const SGlFunctions& GlFunctions() noexcept {
    return *g_libraries.active.load(std::memory_order_acquire);
}

bool LoadGlLibraries(std::string* problem) {
    return g_libraries.opened.Open(&Open, problem);
}

} // namespace Tovik::Platform::Gl
