#include "tovik-host/PluginState.h"

#include "aax/EffectParameters.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"

#include <algorithm>

namespace Tovik::Host {

namespace {

// A state larger than this is taken for a broken answer.
constexpr std::uint32_t kLargestChunk = 256u << 20;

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

// Hands the chunks to the plug-in in the order it lists them; the first refusal ends it.
void ApplyChunks(AAX_IEffectParameters& parameters, const std::vector<AAX_CTypeID>& order,
                 const CChunkList& chunks, const std::string& source) {
    for (const AAX_CTypeID id : order) {
        const auto chunk = std::find_if(chunks.begin(), chunks.end(), [id](const auto& chunk) {
            return chunk.Record()->id == id;
        });
        if (chunk == chunks.end())
            continue;
        if (const AAX_Result result =
                parameters.SetChunk(id, chunk->Record(), chunk->DataCapacity());
            result != AAX_SUCCESS)
            Refuse(source, "the plug-in refused its chunk " + ChunkCode(id) + " (result " +
                               std::to_string(result) + ")");
    }
}

// The chunk as the plug-in gives it: a record sized by GetChunkSize and filled by GetChunk.
AAX_CChunkBuffer TakeChunk(const AAX_IEffectParameters& parameters, AAX_CTypeID id) {
    std::uint32_t size = 0;
    AAX_Result result = parameters.GetChunkSize(id, &size);
    if (result == AAX_SUCCESS && size > kLargestChunk)
        result = AAX_ERROR_INVALID_ARGUMENT;
    AAX_CChunkBuffer chunk(result == AAX_SUCCESS ? size : 0);
    if (result == AAX_SUCCESS) {
        // The header belongs to the host: a plug-in need not fill in the identifier.
        chunk.Record()->id = id;
        result = parameters.GetChunk(id, chunk.Record());
        // So are its reserved words: the state file holds them zero.
        std::memset(chunk.Record()->reserved, 0, sizeof chunk.Record()->reserved);
        // A size past the record is no chunk the host could hand back.
        if (result == AAX_SUCCESS &&
            (chunk.Record()->size < 0 || static_cast<std::uint32_t>(chunk.Record()->size) > size))
            result = AAX_ERROR_INVALID_ARGUMENT;
    }
    if (result != AAX_SUCCESS)
        throw CHostError(EExitStatus::kPlugin, "the plug-in failed to give its chunk " +
                                                   ChunkCode(id) + " (result " +
                                                   std::to_string(result) + ")");
    return chunk;
}

} // namespace

CChunkList SaveState(CHostSession& session) {
    CChunkList chunks;
    for (const AAX_CTypeID id : ChunkIdentifiers(session.Parameters()))
        chunks.push_back(TakeChunk(session.Parameters(), id));
    return chunks;
}

void RestoreState(CHostSession& session, const CChunkList& chunks, const std::string& source) {
    AAX_IEffectParameters& parameters = session.Parameters();
    const std::vector<AAX_CTypeID> known = ChunkIdentifiers(parameters);
    auto held = [&chunks](AAX_CTypeID id) {
        return std::count_if(chunks.begin(), chunks.end(),
                             [id](const auto& chunk) { return chunk.Record()->id == id; });
    };
    for (const AAX_CChunkBuffer& chunk : chunks) {
        const AAX_CTypeID id = chunk.Record()->id;
        if (std::find(known.begin(), known.end(), id) == known.end())
            Refuse(source, "holds a chunk " + ChunkCode(id) + " that the plug-in does not keep");
        if (held(id) > 1)
            Refuse(source, "holds the chunk " + ChunkCode(id) + " more than once");
    }
    for (const AAX_CTypeID id : known) {
        if (held(id) == 0)
            Refuse(source, "lacks the chunk " + ChunkCode(id) + " that the plug-in keeps");
    }

    // A chunk refused after another was taken would leave half a state: the state before comes
    // back first.
    const CChunkList before = SaveState(session);
    try {
        ApplyChunks(parameters, known, chunks, source);
        session.Idle();
        for (const AAX_CChunkBuffer& chunk : chunks) {
            bool equal = false;
            if (parameters.CompareActiveChunk(chunk.Record(), chunk.DataCapacity(), &equal) !=
                    AAX_SUCCESS ||
                !equal)
                Refuse(source,
                       "the plug-in did not take its chunk " + ChunkCode(chunk.Record()->id));
        }
    } catch (const CHostError&) {
        try {
            ApplyChunks(parameters, known, before, source);
        } catch (const CHostError&) {
            // The first refusal is the one to report.
        }
        session.Idle();
        throw;
    }
}

} // namespace Tovik::Host
