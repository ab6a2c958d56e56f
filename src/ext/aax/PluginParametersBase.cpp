/*
 * Sorts the host's chunk, notification and custom-data calls between this object's own state and
 * AAX_CEffectParameters. The chunk identifier picks the route for size, get and set calls, while a
 * comparison asks the base first and the private chunk second. Setting the private chunk runs
 * OnFirstStateChunk once, ahead of the first attempt, and OnStateRestored after each successful
 * restore.
 */
#include "ext/aax/PluginParametersBase.h"

#include "ext/aax/PluginAlgo.h"

#include <cstring>

namespace TovikExt::AAXPlugin {

CAAXPluginParametersBase::CAAXPluginParametersBase(AAX_CTypeID chunkID,
                                                   Tovik::Serialization::ISerializable& state,
                                                   bool stateEnabled, CAAXPluginAlgo& algo,
                                                   Tovik::Audio::Plugin::IPluginGUI* editor)
    : m_chunk(chunkID, state, stateEnabled)
    , m_algo(algo)
    , m_editor(editor) {}

AAX_Result CAAXPluginParametersBase::NotificationReceived(AAX_CTypeID type, const void* data,
                                                          std::uint32_t size) {
    // The strict comparison makes byte 9 readable: ten bytes are the least that pass, and shorter
    // data leaves the algorithm's flag as it was.
    if (type == kTransportNotification && data && size > kRecordingByte)
        m_algo.SetTransportFlag(static_cast<const std::uint8_t*>(data)[kRecordingByte] != 0);
    return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

AAX_Result CAAXPluginParametersBase::GetNumberOfChunks(std::int32_t* count) const {
    const AAX_Result result = AAX_CEffectParameters::GetNumberOfChunks(count);
    if (result == AAX_SUCCESS)
        ++*count;
    return result;
}

AAX_Result CAAXPluginParametersBase::GetChunkIDFromIndex(std::int32_t index,
                                                         AAX_CTypeID* id) const {
    std::int32_t own = 0;
    // The private chunk's index equals the base's own count: with one base chunk, index 0 goes to
    // the base and index 1 is answered here. The count is asked of the base explicitly because the
    // override already includes the private chunk.
    if (id && AAX_CEffectParameters::GetNumberOfChunks(&own) == AAX_SUCCESS && index == own) {
        *id = m_chunk.GetID();
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
}

AAX_Result CAAXPluginParametersBase::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const {
    return id == m_chunk.GetID() ? m_chunk.GetSize(size)
                                 : AAX_CEffectParameters::GetChunkSize(id, size);
}

AAX_Result CAAXPluginParametersBase::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
    return id == m_chunk.GetID() ? m_chunk.Get(chunk) : AAX_CEffectParameters::GetChunk(id, chunk);
}

AAX_Result CAAXPluginParametersBase::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk,
                                              std::uint32_t dataSize) {
    if (id != m_chunk.GetID())
        return AAX_CEffectParameters::SetChunk(id, chunk, dataSize);
    // Marked before the record is checked, so a refused record also uses up the single
    // OnFirstStateChunk call.
    if (!m_stateChunkSeen) {
        m_stateChunkSeen = true;
        OnFirstStateChunk();
    }
    const AAX_Result result = m_chunk.Set(chunk, dataSize);
    if (result == AAX_SUCCESS)
        OnStateRestored();
    return result;
}

AAX_Result CAAXPluginParametersBase::CompareActiveChunk(const AAX_SPlugInChunk* chunk,
                                                        std::uint32_t dataSize,
                                                        bool* isEqual) const {
    const AAX_Result result = AAX_CEffectParameters::CompareActiveChunk(chunk, dataSize, isEqual);
    if (!chunk || !isEqual || chunk->id != m_chunk.GetID())
        return result;
    // For the private chunk the base's result code is dropped. A false verdict stands; a true one
    // is overwritten by the text comparison.
    if (!*isEqual)
        return AAX_SUCCESS;
    return m_chunk.Compare(chunk, dataSize, isEqual);
}

AAX_Result CAAXPluginParametersBase::GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                                                   std::uint32_t* outSize) const {
    if (type != kEditorData)
        return AAX_CEffectParameters::GetCustomData(type, size, data, outSize);
    if (size != sizeof(void*) || !data) {
        if (outSize)
            *outSize = 0;
        return AAX_ERROR_NULL_OBJECT;
    }
    // Copies the pointer itself, not the editor, hence the exact size check above; a null editor
    // still succeeds.
    std::memcpy(data, &m_editor, sizeof m_editor);
    if (outSize)
        *outSize = sizeof m_editor;
    return AAX_SUCCESS;
}

} // namespace TovikExt::AAXPlugin
