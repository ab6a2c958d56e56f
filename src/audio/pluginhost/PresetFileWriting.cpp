#include "audio/pluginhost/PresetFileWriting.h"

#include "core/files/Files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace Tovik::Audio::PluginHost {

namespace {

// A new file beside the target, made exclusively ("x": it never opens one that exists, a link
// included), so two saves never write into one temporary file, whichever processes they run in.
std::FILE* CreatePresetTemporaryFile(const std::string& target, std::string& temporary) {
    constexpr int kAttempts = 16;
    thread_local std::mt19937_64 names{std::random_device{}()};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".saving-%016llx",
                      static_cast<unsigned long long>(names()));
        temporary = target + suffix;
        if (std::FILE* file = std::fopen(temporary.c_str(), "wbx"))
            return file;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

} // namespace

bool WritePresetFileAtomically(const void* bytes, std::size_t size, const char* path) {
    if (path == nullptr || *path == '\0' || size > kMaxPluginFileSize)
        return false;
    const std::string target = System::ToNativePath(path).operator const char*();
    std::string temporary;
    std::FILE* file = CreatePresetTemporaryFile(target, temporary);
    if (file == nullptr)
        return false;
    bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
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

} // namespace Tovik::Audio::PluginHost
