#pragma once

#include <cstddef>

namespace Tovik::Audio::PluginHost {

// Writes the bytes to path through a temporary file in the same folder, renamed over the path
// only once every write and the close succeeded, so a failed save leaves the previous file as
// it was and no file where there was none. False when the file could not be written.
bool WritePresetFileAtomically(const void* bytes, std::size_t size, const char* path);

} // namespace Tovik::Audio::PluginHost
