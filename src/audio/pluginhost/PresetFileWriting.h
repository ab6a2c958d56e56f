#pragma once

#include <cstddef>

namespace Tovik::Audio::PluginHost {

// The largest plug-in file (preset, bank, program, state) the hosting back-ends read or write,
// and the largest state a hosted plug-in may hand over: a file or a plug-in beyond it is refused
// rather than allowed to exhaust the memory.
inline constexpr std::size_t kMaxPluginFileSize = std::size_t{256} << 20;

// Writes the bytes to path through a temporary file in the same folder, renamed over the path
// only once every write and the close succeeded, so a failed save leaves the previous file as
// it was and no file where there was none. The temporary file is made exclusively under a name
// no other save (of this process or another) holds. False when the file could not be written.
bool WritePresetFileAtomically(const void* bytes, std::size_t size, const char* path);

} // namespace Tovik::Audio::PluginHost
