#include "system/ModulePath.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace Tovik::Platform {
namespace {

std::string ProgramPath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string GetModulePath(const void* address) {
    if (!address)
        return {};
    Dl_info info;
    link_map* module = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || !module)
        return {};
    // The loader knows the program only by an empty name (or the name it was started with).
    if (!module->l_name || module->l_name[0] == '\0')
        return ProgramPath();
    if (module->l_name[0] == '/')
        return module->l_name;
    // Loaded through a relative path: make it independent of later changes of the current folder.
    if (char* resolved = realpath(module->l_name, nullptr)) {
        std::string path(resolved);
        std::free(resolved);
        return path;
    }
    return module->l_name;
}

void* GetModuleBase(const void* address) {
    if (!address)
        return nullptr;
    Dl_info info;
    if (dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

} // namespace Tovik::Platform
