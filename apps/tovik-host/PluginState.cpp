#include "tovik-host/PluginState.h"

#include "aax/EffectParameters.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"

#include <algorithm>

namespace Tovik::Host {

namespace {

// A state larger than this is taken for a broken answer.
constexpr std::uint32_t kLargestChunk = 256u << 20;

std::string Code(AAX_CTypeID id) {
    return "'" + AAX_FourCCText(id) + "'";
}

std::vector<AAX_CTypeID> ChunkIdentifiers(const AAX_IEffectParameters& parameters) {
    std::vector<AAX_CTypeID> identifiers;
    std::int32_t count = 0;
    if (parameters.GetNumberOfChunks(&count) != AAX_SUCCESS)
        return identifiers;
    for (std::int32_t i = 0; i < count; ++i) {
        AAX_CTypeID id = 0;
        if (parameters.GetChunkIDFromIndex(i, &id) == AAX_SUCCESS)
            identifiers.push_back(id);
    }
    return identifiers;
}

[[noreturn]] void Refuse(const std::string& source, const std::string& problem) {
    throw CHostError(EExitStatus::kState, source + ": " + problem);
}

} // namespace

CChunkList SaveState(CHostSession& session) {
    const AAX_IEffectParameters& parameters = session.Parameters();
    CChunkList chunks;
    for (const AAX_CTypeID id : ChunkIdentifiers(parameters)) {
        std::uint32_t size = 0;
        AAX_Result result = parameters.GetChunkSize(id, &size);
        if (result == AAX_SUCCESS && size > kLargestChunk)
            result = AAX_ERROR_INVALID_ARGUMENT;
        AAX_CChunkBuffer* chunk = nullptr;
        if (result == AAX_SUCCESS) {
            chunk = &chunks.emplace_back(size);
            // The header belongs to the host: a plug-in need not fill in the identifier.
            chunk->Record()->id = id;
            result = parameters.GetChunk(id, chunk->Record());
        }
        if (result != AAX_SUCCESS)
            throw CHostError(EExitStatus::kPlugin, "the plug-in failed to give its chunk " +
                                                       Code(id) + " (result " +
                                                       std::to_string(result) + ")");
    }
    return chunks;
}

void RestoreState(CHostSession& session, const CChunkList& chunks, const std::string& source) {
    AAX_IEffectParameters& parameters = session.Parameters();
    const std::vector<AAX_CTypeID> known = ChunkIdentifiers(parameters);
    for (const AAX_CChunkBuffer& chunk : chunks) {
        const AAX_CTypeID id = chunk.Record()->id;
        if (std::find(known.begin(), known.end(), id) == known.end())
            Refuse(source, "holds a chunk " + Code(id) + " that the plug-in does not keep");
    }
    for (const AAX_CChunkBuffer& chunk : chunks) {
        const AAX_CTypeID id = chunk.Record()->id;
        if (const AAX_Result result = parameters.SetChunk(id, chunk.Record());
            result != AAX_SUCCESS)
            Refuse(source, "the plug-in refused its chunk " + Code(id) + " (result " +
                               std::to_string(result) + ")");
    }
    session.Idle();
    for (const AAX_CChunkBuffer& chunk : chunks) {
        bool equal = false;
        if (parameters.CompareActiveChunk(chunk.Record(), &equal) != AAX_SUCCESS || !equal)
            Refuse(source, "the plug-in did not take its chunk " + Code(chunk.Record()->id));
    }
}

} // namespace Tovik::Host
