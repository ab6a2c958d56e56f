// pixman stays loaded once this library has loaded it.
//
// pixman builds its table of drawing implementations in a load-time constructor and has no
// unload-time counterpart: each time a host unloads this library (and pixman with it, when
// nothing else uses it) and loads it again, the table of the previous load is lost, 6 blocks of
// 2 KB on x86-64. Marked as never unloaded, pixman keeps the one table it built, as it would in
// a host that draws with it itself; this library is still unloaded.

#include <dlfcn.h>
#include <pixman.h>

namespace Tovik::Platform::Win {

namespace {

struct CKeepPixmanLoaded {
    CKeepPixmanLoaded() {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&pixman_region32_init), &info) || !info.dli_fname)
            return;
        // Only promotes the library already loaded; the flag outlives the handle.
        if (void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
} g_keepPixmanLoaded;

} // namespace

} // namespace Tovik::Platform::Win
