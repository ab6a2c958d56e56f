// The child of bench_LibraryLoad: loads the library named on its command line as a host or a
// plug-in scanner does (now, locally), closes it and ends. It links nothing of the project, so
// that what it loads is what the library brings.
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    dlclose(handle);
    return 0;
}
