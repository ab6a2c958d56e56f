#include "audio/pluginhost/PresetFileWriting.h"

#include "core/files/Files.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace Tovik::Audio::PluginHost {

bool WritePresetFileAtomically(const void* bytes, std::size_t size, const char* path) {
    if (path == nullptr || *path == '\0')
        return false;
    const std::string target = System::ToNativePath(path).operator const char*();
    // Unique per call, so two saves of the same file never share a temporary file.
    const std::string temporary =
        target + ".saving-" + std::to_string(reinterpret_cast<std::uintptr_t>(&target));
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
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
