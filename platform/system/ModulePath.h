#pragma once

#include <string>

namespace Tovik::Platform {

// The absolute file path of the loaded module (a shared library, or the program itself) whose
// memory holds the address; "" when no module holds it (heap or stack addresses, null). The
// program is reported by its real file, not by the name it was started with. Thread-safe.
std::string GetModulePath(const void* address);

// The load address of the module whose memory holds the address: one value for every address
// of a module, another for each other module; null when no module holds it. Thread-safe.
void* GetModuleBase(const void* address);

} // namespace Tovik::Platform
