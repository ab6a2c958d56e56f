#pragma once

#include "aax/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A state chunk as the host hands it over: a 56-byte header followed by the chunk's data. The
// header's size field says how many data bytes the plug-in wrote (or, for the plug-in's own
// chunks, what its format says it means); the host allocates the record from the size that
// GetChunkSize answered (AAX_CChunkBuffer does it for a host).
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
