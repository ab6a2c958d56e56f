#include "core/files/AtomicSave.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace Tovik::System {

namespace {

// A new file beside target, made exclusively ("x": it never opens one that exists, a link
// included). Its name is short whatever target's: the folder's limit on a name is target's own.
std::FILE* CreateAtomicSaveFile(const std::string& target, std::string& temporary) {
    constexpr int kAttempts = 16;
    thread_local std::mt19937_64 names{std::random_device{}()};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".saving-%016llx",
                      static_cast<unsigned long long>(names()));
        temporary = folder + name;
        if (std::FILE* file = std::fopen(temporary.c_str(), "wbx"))
            return file;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

} // namespace

bool ReplaceFileAtomically(const std::string& target,
                           const std::function<bool(std::FILE*)>& write) {
    if (target.empty() || target.back() == '/')
        return false;
    std::string temporary;
    std::FILE* file = CreateAtomicSaveFile(target, temporary);
    if (file == nullptr)
        return false;
    bool written = write(file);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace Tovik::System
