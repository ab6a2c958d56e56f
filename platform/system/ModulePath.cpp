#include "system/ModulePath.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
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

// The loaded object whose segments hold an address. The loader's list of objects and their
// segment headers answer that directly; dladdr would also search the object's symbol table for
// the nearest symbol, a linear scan that costs a library of many exports a millisecond a call.
struct SModuleSearch {
    std::uintptr_t address = 0;
    bool found = false;
    const char* name = nullptr;
    std::uintptr_t base = 0;
};

int VisitModule(dl_phdr_info* module, std::size_t, void* data) {
    auto& search = *static_cast<SModuleSearch*>(data);
    const auto pageMask = ~(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
    bool holds = false;
    std::uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < module->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = module->dlpi_addr + segment.p_vaddr;
        holds = holds || (search.address >= start && search.address - start < segment.p_memsz);
        lowest = std::min(lowest, start & pageMask);
    }
    if (!holds)
        return 0;
    search.found = true;
    search.name = module->dlpi_name;
    // Where the object's mapping starts, as the loader reports it for the object's handle.
    search.base = lowest;
    return 1;
}

SModuleSearch FindModule(const void* address) {
    SModuleSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    if (address)
        dl_iterate_phdr(&VisitModule, &search);
    return search;
}

} // namespace

std::string GetModulePath(const void* address) {
    const SModuleSearch module = FindModule(address);
    if (!module.found)
        return {};
    // The loader knows the program only by an empty name (or the name it was started with).
    if (!module.name || module.name[0] == '\0')
        return ProgramPath();
    if (module.name[0] == '/')
        return module.name;
    // Loaded through a relative path: make it independent of later changes of the current folder.
    if (char* resolved = realpath(module.name, nullptr)) {
        std::string path(resolved);
        std::free(resolved);
        return path;
    }
    return module.name;
}

void* GetModuleBase(const void* address) {
    const SModuleSearch module = FindModule(address);
    return module.found ? reinterpret_cast<void*>(module.base) : nullptr;
}

} // namespace Tovik::Platform
