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
// cleans up anything on the way, so a state restored and saved again is the same file. What no
// one reads must still be what its writer puts there, or a restore and save would change it:
// - the header's size is the plug-in's claim about its data and must lie within 0..n (a claim
//   past the bytes held is a damaged or forged record);
// - the four reserved words are the host's, always zero (the host writes zeros there);
// - the rest of the header (the name's spare bytes) and data bytes the chunk does not read
//   belong to the plug-in: its chunks take a record only when those bytes are the ones they
//   write (zeros, their own name), and the host reports a refusal like any other.
// A record that breaks any of this is refused as a whole, before anything reaches the plug-in.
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
