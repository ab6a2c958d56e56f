/*
 * Refuses a null or empty path and a size over the limit, then gives the atomic replace a callback
 * that writes the bytes.
 */
#include "audio/pluginhost/PresetFileWriting.h"

#include "core/CharString.h"
#include "core/files/AtomicSave.h"
#include "core/files/Files.h"

#include <cstdio>
#include <string>

namespace Tovik::Audio::PluginHost {

bool WritePresetFileAtomically(const void* bytes, std::size_t size, const char* path) {
    if (path == nullptr || *path == '\0' || size > kMaxPluginFileSize)
        return false;
    const std::string target = System::ToNativePath(path).operator const char*();
    return System::ReplaceFileAtomically(target, [bytes, size](std::FILE* file) {
        // Zero bytes succeed without reading the pointer, which may then be null.
        return size == 0 || std::fwrite(bytes, 1, size, file) == size;
    });
}

} // namespace Tovik::Audio::PluginHost
