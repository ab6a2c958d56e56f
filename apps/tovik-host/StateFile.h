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
//         12   4 bytes  number of chunks, at least 1
//   then per chunk:
//              4 bytes  number of data bytes n: the record's length after its header, as the
//                       plug-in's size query gave it
//             56 bytes  the chunk header: size, four reserved words, identifier, name
//              n bytes  the chunk data
//
// Numbers are unsigned little-endian, the header as the host holds it (little-endian here).
//
// Every byte of a record is stored and handed back as it stands: the host neither fills in nor
// cleans up anything on the way. Bytes that nothing reads must still be the ones their writer
// puts there, or a restore followed by a save would change them; a record is taken only when
// - the header's size, the plug-in's claim about its data, lies within 0..n (a claim past the
//   bytes held is a damaged or forged record, refused here);
// - the four reserved words are zero (they are the host's, and it writes zeros; refused here);
// - the name and the data bytes its chunk does not read are what the plug-in writes there (its
//   name, zero-filled; zeros after the data): they are the plug-in's, so its chunks refuse any
//   other bytes, and the host reports the refusal like any other.
// Besides, after a restore the host checks that each chunk compares equal to the plug-in's state,
// so that what a chunk reads comes back the same. The file's own faults are found before any
// chunk reaches the plug-in; when the plug-in refuses a chunk, the restore puts back the state
// it had (PluginState.h), so no state file is ever half applied.
using CChunkList = std::vector<AAX_CChunkBuffer>;

// A chunk identifier for messages, quoted: 'pval'; a byte that is not printable as \xNN (an
// identifier read from a file can hold any bytes).
std::string ChunkCode(AAX_CTypeID id);

std::vector<char> EncodeState(const CChunkList& chunks);
// Throws CHostError (EExitStatus::kState) naming the source when the bytes are not such a file;
// a record that does not fit names the chunk and the sizes that disagree.
CChunkList DecodeState(const std::vector<char>& bytes, const std::string& source);

// The whole file, for state and preset files. Throws CHostError (EExitStatus::kState) when it
// cannot be read or is larger than the limit.
std::vector<char> ReadWholeFile(const std::string& path, std::size_t limit);

} // namespace Tovik::Host
