#pragma once

#include "core/CharString.h"

#include <string>

namespace Tovik::System {

// A loaded module of the process (this library, the host program or another shared library)
// named by its file path. The library never takes itself for the program: the default module is
// the one holding the library's own code, which is how the plug-in finds the data folder beside
// its file.
//
// Keeps its own copy of the path. Immutable after construction, so any thread may read it;
// construction asks the dynamic loader and allocates, so not on the audio thread.
class CModule {
public:
    // The module whose memory holds the address; null means an address inside this library.
    explicit CModule(const void* address = nullptr);

    // The module's absolute file path; "" when no module holds the address.
    const char* GetPath() const { return m_path; }
    // The part of the path after its last '/' (points into the path); the whole path without
    // a '/'; "" when the path ends with '/' or there is none.
    const char* GetFileName() const;
    // The path of a file of that name in the module's folder: how the library finds the
    // modules and programs installed beside it. The name alone when the module has no path.
    std::string GetPathBeside(const char* fileName) const;
    // The module's load address: the same for every address inside one module, so it names the
    // module in window class and property names ("%p") and as the window system's instance
    // handle; null when no module holds the address.
    void* GetHandle() const { return m_handle; }

private:
    Core::CCharString m_path;
    void* m_handle = nullptr;
};

} // namespace Tovik::System
