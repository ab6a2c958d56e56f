#pragma once

#include "aax/Chunk.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Tovik::Host {

// The host's file of a plug-in's saved state: every chunk record as the plug-in filled it, so
// that restoring hands back exactly what was saved.
//
//   offset 0   8 bytes  "TVKSTATE"
//          8   4 bytes  format version, 1
//         12   4 bytes  number of chunks
//   then per chunk:
//              4 bytes  number of data bytes n
//             56 bytes  the chunk header (size, reserved, identifier, name) as the plug-in wrote it
//              n bytes  the chunk data
//
// Numbers are unsigned little-endian, the header as the host holds it (little-endian here).
using CChunkList = std::vector<AAX_CChunkBuffer>;

std::vector<char> EncodeState(const CChunkList& chunks);
// Throws CHostError (EExitStatus::kState) naming the source when the bytes are not such a file.
CChunkList DecodeState(const std::vector<char>& bytes, const std::string& source);

// The whole file, for state and preset files. Throws CHostError (EExitStatus::kState) when it
// cannot be read or is larger than the limit.
std::vector<char> ReadWholeFile(const std::string& path, std::size_t limit);

} // namespace Tovik::Host
