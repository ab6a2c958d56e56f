#pragma once

#include <string>

namespace Tovik::Platform {

// Shared libraries loaded at run time (plug-in libraries). A handle stands for one reference on
// a library; the library stays loaded until every reference is closed. Libraries are bound at
// once and their symbols kept local, so that two plug-in libraries defining the same names each
// see their own. Every failure leaves the loader's text in error when one is given. Thread-safe.
using SharedLibraryHandle = void*;

// Loads the library at path (a reference more when it is already loaded); null when it cannot
// be loaded (missing, not a library, a dependency missing).
SharedLibraryHandle OpenSharedLibrary(const char* path, std::string* error);

// The library at path when the process has already loaded it, with a reference more; null (and
// nothing loaded) when it has not.
SharedLibraryHandle FindLoadedSharedLibrary(const char* path) noexcept;

// The address of an exported symbol; null when the library does not export it.
void* FindSharedLibrarySymbol(SharedLibraryHandle library, const char* name, std::string* error);

// Releases one reference; the last one unloads the library. False when the loader refused.
bool CloseSharedLibrary(SharedLibraryHandle library, std::string* error);

} // namespace Tovik::Platform
