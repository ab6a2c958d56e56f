#pragma once

#include "aax/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A state chunk as the host hands it over: a 56-byte header followed by the chunk's data. The
// header's size field says how many data bytes the plug-in wrote (or, for the plug-in's own
// chunks, what its format says it means); the host allocates the record from the size that
// GetChunkSize answered (AAX_CChunkBuffer does it for a host). When it hands a record back it
// passes the number of data bytes it holds with it: the size field is only a claim, and a chunk
// reads nothing past the bytes held.
struct AAX_SPlugInChunkHeader {
    std::int32_t size = 0;
    std::uint32_t reserved[4] = {};
    AAX_CTypeID id = 0;
    char name[32] = {};
};
static_assert(sizeof(AAX_SPlugInChunkHeader) == 56, "chunk data starts at offset 56");

using AAX_SPlugInChunk = AAX_SPlugInChunkHeader;

inline char* AAX_ChunkData(AAX_SPlugInChunk* chunk) {
    return reinterpret_cast<char*>(chunk) + sizeof(AAX_SPlugInChunkHeader);
}
inline const char* AAX_ChunkData(const AAX_SPlugInChunk* chunk) {
    return reinterpret_cast<const char*>(chunk) + sizeof(AAX_SPlugInChunkHeader);
}

// The name as a chunk writes it: the text (at most 31 characters), zeros up to the 32nd byte.
inline void AAX_SetChunkName(AAX_SPlugInChunk* chunk, const char* name) {
    std::memset(chunk->name, 0, sizeof chunk->name);
    std::strncpy(chunk->name, name, sizeof chunk->name - 1);
}
// True when all 32 name bytes are what AAX_SetChunkName writes for name.
inline bool AAX_ChunkNameIs(const AAX_SPlugInChunk& chunk, const char* name) {
    AAX_SPlugInChunkHeader written;
    AAX_SetChunkName(&written, name);
    return std::memcmp(chunk.name, written.name, sizeof written.name) == 0;
}
// True when the data bytes from `from` up to `to` are all zero, as a zero-filled record holds
// them where nothing was written.
inline bool AAX_ChunkDataIsZero(const AAX_SPlugInChunk& chunk, std::size_t from, std::size_t to) {
    const char* data = AAX_ChunkData(&chunk);
    for (std::size_t i = from; i < to; ++i) {
        if (data[i] != 0)
            return false;
    }
    return true;
}

// Host side: an owned, zero-filled chunk record with room for the header and dataSize bytes.
class AAX_CChunkBuffer {
public:
    explicit AAX_CChunkBuffer(std::uint32_t dataSize = 0)
        : m_storage((sizeof(AAX_SPlugInChunkHeader) + dataSize + 7) / 8, 0)
        , m_dataSize(dataSize) {}

    AAX_SPlugInChunk* Record() { return reinterpret_cast<AAX_SPlugInChunk*>(m_storage.data()); }
    const AAX_SPlugInChunk* Record() const {
        return reinterpret_cast<const AAX_SPlugInChunk*>(m_storage.data());
    }
    std::uint32_t DataCapacity() const { return m_dataSize; }

private:
    std::vector<std::uint64_t> m_storage; // 8-byte units keep the header aligned
    std::uint32_t m_dataSize;
};
