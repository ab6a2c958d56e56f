/*
 * Wraps the dl calls so that a failure comes back as a null or false result, with the loader's own
 * text where the caller passes a string. Opening, symbol look-up and closing share one order:
 * check the arguments, discard old dlerror text, make the call, read the text on failure. The
 * loader itself counts the references.
 */
#include "system/SharedLibrary.h"

#include <dlfcn.h>

namespace Tovik::Platform {
namespace {

// dlerror's text belongs to the calling thread but is cleared by any later dl call of that
// thread; the call and the reading of its text therefore go together.
void TakeSharedLibraryError(std::string* error, const char* fallback) {
    if (error == nullptr)
        return;
    const char* text = dlerror();
    *error = text != nullptr ? text : fallback;
}

} // namespace

SharedLibraryHandle OpenSharedLibrary(const char* path, std::string* error) {
    if (path == nullptr || *path == '\0') {
        if (error != nullptr)
            *error = "no library path";
        return nullptr;
    }
    dlerror();
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        TakeSharedLibraryError(error, "the library could not be loaded");
    return library;
}

SharedLibraryHandle FindLoadedSharedLibrary(const char* path) noexcept {
    if (path == nullptr || *path == '\0')
        return nullptr;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // A miss can leave a text pending on this thread; with no error string to fill, it is dropped
    // here.
    dlerror();
    return library;
}

void* FindSharedLibrarySymbol(SharedLibraryHandle library, const char* name, std::string* error) {
    if (library == nullptr || name == nullptr) {
        if (error != nullptr)
            *error = "no library or no symbol name";
        return nullptr;
    }
    // A symbol's address can be null without any dl error. With the old text cleared, dlerror then
    // returns null and the fallback is reported.
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        TakeSharedLibraryError(error, "the symbol is null");
    return symbol;
}

bool CloseSharedLibrary(SharedLibraryHandle library, std::string* error) {
    if (library == nullptr) {
        if (error != nullptr)
            *error = "no library";
        return false;
    }
    dlerror();
    if (dlclose(library) == 0)
        return true;
    TakeSharedLibraryError(error, "the library could not be released");
    return false;
}

} // namespace Tovik::Platform
