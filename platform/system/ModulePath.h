#pragma once

#include <string>

namespace Tovik::Platform {

// The absolute file path of the loaded module (a shared library, or the program itself) whose
// memory holds the address; "" when no module holds it (heap or stack addresses, null). The
// program is reported by its real file, not by the name it was started with. Thread-safe.
std::string GetModulePath(const void* address);

} // namespace Tovik::Platform
