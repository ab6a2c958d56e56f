/*
 * Asks the platform once, at construction, for the path and base of the module holding an address;
 * the name methods only cut up that stored path.
 */
#include "core/files/Module.h"

#include "system/ModulePath.h"

#include <cstring>

namespace Tovik::System {

CModule::CModule(const void* address) {
    // Any address of this library's code names the library.
    static const char inLibrary = 0;
    const void* where = address ? address : &inLibrary;
    m_path = Platform::GetModulePath(where).c_str();
    m_handle = Platform::GetModuleBase(where);
}

const char* CModule::GetFileName() const {
    const char* path = m_path;
    const char* separator = std::strrchr(path, '/');
    return separator ? separator + 1 : path;
}

std::string CModule::GetPathBeside(const char* fileName) const {
    const char* path = m_path;
    // For "/x/lib.so" the name starts at offset 3, so the prefix "/x/" already ends in its
    // separator.
    return std::string(path, static_cast<std::size_t>(GetFileName() - path)) + fileName;
}

} // namespace Tovik::System
