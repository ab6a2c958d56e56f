#include "scripting/engine/CollectorCode.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tovik::AngelScriptEngine {

namespace {

struct SCodeRange {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// The collector's class as it appears in every mangled name of its members and of the templates
// instantiated for its own types.
constexpr const char* kCollectorNamePart = "19asCGarbageCollector";

// The code ranges of the collector's exported functions, read from the library's dynamic symbol
// table in its file (the table of the mapped image has no count of its own), sorted.
std::vector<SCodeRange> ReadCollectorRanges() {
    std::vector<SCodeRange> ranges;
    // A function the library exports by its plain name: the library's own address, never a stub.
    void* anchor = dlsym(RTLD_DEFAULT, "asSetGlobalMemoryFunctions");
    Dl_info info{};
    if (!anchor || !dladdr(anchor, &info) || !info.dli_fname)
        return ranges;
    const int file = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return ranges;
    struct stat status {};
    void* mapped = MAP_FAILED;
    if (fstat(file, &status) == 0 && status.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr))))
        mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                      file, 0);
    close(file);
    if (mapped == MAP_FAILED)
        return ranges;
    const auto* image = static_cast<const unsigned char*>(mapped);
    const auto size = static_cast<std::size_t>(status.st_size);
    // Every offset is checked against the file's size: a file that is not what it should be
    // gives no ranges.
    const auto within = [size](std::size_t offset, std::size_t bytes) {
        return offset <= size && bytes <= size - offset;
    };
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image);
    const bool sound = std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 &&
                       header->e_shentsize == sizeof(ElfW(Shdr)) &&
                       within(header->e_shoff, std::size_t{header->e_shnum} * sizeof(ElfW(Shdr)));
    const auto* sections =
        sound ? reinterpret_cast<const ElfW(Shdr)*>(image + header->e_shoff) : nullptr;
    for (std::size_t s = 0; sections && s < header->e_shnum; ++s) {
        const ElfW(Shdr)& table = sections[s];
        if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(ElfW(Sym)) ||
            table.sh_link >= header->e_shnum || !within(table.sh_offset, table.sh_size))
            continue;
        const ElfW(Shdr)& names = sections[table.sh_link];
        if (!within(names.sh_offset, names.sh_size) || names.sh_size == 0)
            continue;
        const auto* text = reinterpret_cast<const char*>(image + names.sh_offset);
        const std::size_t textSize = names.sh_size;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(image + table.sh_offset);
        const std::size_t count = table.sh_size / sizeof(ElfW(Sym));
        for (std::size_t i = 0; i < count; ++i) {
            const ElfW(Sym)& symbol = symbols[i];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_size == 0 ||
                symbol.st_shndx == SHN_UNDEF || symbol.st_name >= textSize)
                continue;
            const char* name = text + symbol.st_name;
            if (!memchr(name, '\0', textSize - symbol.st_name) ||
                !std::strstr(name, kCollectorNamePart))
                continue;
            const auto begin = reinterpret_cast<std::uintptr_t>(info.dli_fbase) + symbol.st_value;
            ranges.push_back({begin, begin + symbol.st_size});
        }
    }
    munmap(mapped, size);
    std::sort(ranges.begin(), ranges.end(),
              [](const SCodeRange& a, const SCodeRange& b) { return a.begin < b.begin; });
    return ranges;
}

} // namespace

bool CalledFromTheLibrarysCollector(const void* returnAddress) noexcept {
    // Read once, with the standard allocator: the memory functions that ask are the library's.
    static const std::vector<SCodeRange> ranges = ReadCollectorRanges();
    if (ranges.empty())
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(returnAddress);
    if (address < ranges.front().begin || address >= ranges.back().end)
        return false;
    auto after =
        std::upper_bound(ranges.begin(), ranges.end(), address,
                         [](std::uintptr_t a, const SCodeRange& r) { return a < r.begin; });
    return after != ranges.begin() && address < std::prev(after)->end;
}

} // namespace Tovik::AngelScriptEngine
