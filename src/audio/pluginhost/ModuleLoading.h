#pragma once

#include "system/SharedLibrary.h"

#include <string>

namespace Tovik::Audio::PluginHost {

// The plug-in libraries of the hosting back-ends are loaded and released through these
// functions only: the host keeps, for every library, how many references it has handed out and
// not yet taken back, so that a back-end can tell whether its release will unload the library
// and a stray second release can never unload a library another holder still uses.
using ModuleHandle = Platform::SharedLibraryHandle;

// Loads the library at path; every non-null answer is one reference for the caller to release
// with FreeModule. With firstLoad, a library that the process already holds is taken as it is
// (firstLoad false, the same handle as before); otherwise it is loaded (firstLoad true, also when
// that fails). Only a path that names a file (one containing '/') is loaded: a bare name would
// be looked up in the loader's own search path, which may find another library than the user's.
ModuleHandle LoadModule(const char* path, bool* firstLoad);

// An exported entry point of the library; null when it has none.
void* GetModuleProc(ModuleHandle module, const char* name);

// Releases one reference handed out by LoadModule. False, and nothing released, for a handle
// the host holds no reference on (never loaded here, or already released as often as loaded).
bool FreeModule(ModuleHandle module);

// The references on the library handed out by LoadModule and not yet released; 0 for null and
// for a handle the host holds none on (callers take 0 as unknown).
unsigned GetModuleLoadCount(ModuleHandle module);

// The loader's text for the calling thread's last LoadModule or GetModuleProc that failed.
std::string GetModuleLoadError();

} // namespace Tovik::Audio::PluginHost
