/*
 * Answers the host's calls for one effect instance by finding parameters in the parameter manager
 * and sending changed values on through the packet dispatcher. Initialize connects both to the
 * controller before the subclass's EffectInit runs, and Uninitialize disconnects them again. Saved
 * state has a single source, SaveParameterValues, which sizing, writing and comparing a chunk
 * share, so that the three agree on the layout. Restoring reads the same layout in two passes,
 * first checking the whole record and then setting values.
 */
#include "aax/EffectParameters.h"

#include "aax/Controller.h"
#include "aax/LiveObjects.h"
#include "aax/Parameter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kParameterChunkName[] = "Parameter values";

// A record the own chunk writes: the size within the held bytes, the chunk's name, and zeros in
// every held byte past the size. Anything else is another writer's record or a damaged one.
bool IsParameterRecord(const AAX_SPlugInChunk& chunk, std::uint32_t dataSize) {
    // The sign is tested before the cast, which would turn -1 into 4294967295. The bound must hold
    // before the zero test, which runs from the size to dataSize: a size of 13 in 16 held bytes
    // requires bytes 13 to 15 to be zero.
    return chunk.size >= 0 && static_cast<std::uint32_t>(chunk.size) <= dataSize &&
           AAX_ChunkNameIs(chunk, kParameterChunkName) &&
           AAX_ChunkDataIsZero(chunk, static_cast<std::size_t>(chunk.size), dataSize);
}

} // namespace

AAX_CEffectParameters::AAX_CEffectParameters() {
    AAX_LiveObjects::Created();
}

AAX_CEffectParameters::~AAX_CEffectParameters() {
    AAX_LiveObjects::Destroyed();
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
    m_controller = controller;
    m_parameterManager.SetAutomationDelegate(controller ? controller->GetAutomationDelegate()
                                                        : nullptr);
    m_packetDispatcher.Initialize(controller, &m_parameterManager);
    // Runs last so that the subclass finds the controller, the delegate and the dispatcher in
    // place; its result becomes Initialize's. A null controller is accepted and leaves the
    // delegate null.
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
    // Each parameter is unregistered while the delegate is still at hand and then has its own
    // delegate cleared, because the parameters outlive this call. Without a delegate there is
    // nothing to unregister.
    if (AAX_IAutomationDelegate* automation = m_parameterManager.GetAutomationDelegate()) {
        for (std::int32_t i = 0; i < m_parameterManager.NumParameters(); ++i) {
            AAX_IParameter* parameter = m_parameterManager.GetParameter(i);
            automation->UnregisterParameter(parameter->Identifier());
            parameter->SetAutomationDelegate(nullptr);
        }
    }
    m_parameterManager.SetAutomationDelegate(nullptr);
    m_packetDispatcher.Initialize(nullptr, &m_parameterManager);
    m_controller = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, std::uint32_t) {
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TimerWakeup() {
    // Covers parameters that were marked outside SetParameterNormalizedValue and SetChunk, which
    // dispatch by themselves.
    return m_packetDispatcher.DispatchMarked();
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const {
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = m_parameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t index,
                                                          AAX_CString* identifier) const {
    const AAX_IParameter* parameter = m_parameterManager.GetParameter(index);
    // A null output is reported ahead of a bad index, the same precedence as in the lookups by
    // identifier.
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    if (!parameter)
        return AAX_ERROR_INVALID_ID;
    *identifier = parameter->Identifier();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(const char* identifier,
                                                    std::int32_t* index) const {
    if (!index)
        return AAX_ERROR_NULL_OBJECT;
    *index = m_parameterManager.GetParameterIndex(identifier);
    // On failure the caller's index has already been overwritten with the negative number.
    return *index < 0 ? AAX_ERROR_INVALID_ID : AAX_SUCCESS;
}

// Shared opening of the getters below. It declares parameter in the calling function and returns
// from that function on failure, so it has to stand as a statement of its own, once per function.
// A null output takes precedence over an unknown identifier. The semicolon after the macro's use
// completes the last return.
#define TOVIK_AAX_FIND_PARAMETER(out)                                                              \
    const AAX_IParameter* parameter = m_parameterManager.GetParameterByID(identifier);             \
    if (!(out))                                                                                    \
        return AAX_ERROR_NULL_OBJECT;                                                              \
    if (!parameter)                                                                                \
    return AAX_ERROR_INVALID_ID

AAX_Result AAX_CEffectParameters::GetParameterName(const char* identifier,
                                                   AAX_CString* name) const {
    TOVIK_AAX_FIND_PARAMETER(name);
    *name = parameter->Name();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterShortenedName(const char* identifier,
                                                            std::int32_t length,
                                                            AAX_CString* name) const {
    TOVIK_AAX_FIND_PARAMETER(name);
    *name = parameter->ShortenedName(length);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(const char* identifier,
                                                            std::int32_t* steps) const {
    TOVIK_AAX_FIND_PARAMETER(steps);
    *steps = parameter->NumberOfSteps();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* identifier,
                                                              double* value) const {
    TOVIK_AAX_FIND_PARAMETER(value);
    *value = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(const char* identifier,
                                                                     double* value) const {
    TOVIK_AAX_FIND_PARAMETER(value);
    *value = parameter->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(const char* identifier,
                                                          double normalizedValue,
                                                          std::int32_t maxChars,
                                                          AAX_CString* text) const {
    TOVIK_AAX_FIND_PARAMETER(text);
    return parameter->GetNormalizedValueText(normalizedValue, maxChars, text)
               ? AAX_SUCCESS
               : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(const char* identifier,
                                                              const char* text,
                                                              double* normalizedValue) const {
    // Both pointers go through the macro's single test, so a null text also yields
    // AAX_ERROR_NULL_OBJECT.
    TOVIK_AAX_FIND_PARAMETER(normalizedValue && text);
    return parameter->GetNormalizedValueFromText(text, normalizedValue)
               ? AAX_SUCCESS
               : AAX_ERROR_INVALID_ARGUMENT;
}

#undef TOVIK_AAX_FIND_PARAMETER

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* identifier,
                                                              double value) {
    AAX_IParameter* parameter = m_parameterManager.GetParameterByID(identifier);
    if (!parameter)
        return AAX_ERROR_INVALID_ID;
    parameter->SetNormalizedValue(value);
    // The packets go out within this call instead of waiting for the next TimerWakeup, and the
    // dispatch's result is what the host gets back.
    return m_packetDispatcher.DispatchMarked();
}

// Nothing in this base class raises the counter. A subclass does so through ChangeCounter(); until
// then the host keeps reading 0.
AAX_Result AAX_CEffectParameters::GetNumberOfChanges(std::int32_t* changes) const {
    if (!changes)
        return AAX_ERROR_NULL_OBJECT;
    *changes = m_changeCounter.Get();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const {
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    if (index != 0)
        return AAX_ERROR_INVALID_ID;
    *id = kParameterChunkID;
    return AAX_SUCCESS;
}

// Entries follow the manager's index order, with no count and no padding. A parameter "gain" takes
// 5 bytes for its text and zero byte plus 8 for its value, 13 in all; a second one, "mix", brings
// the total to 25. Values have a fixed width, so the length depends on which identifiers are saved
// and not on their values.
std::vector<char> AAX_CEffectParameters::SaveParameterValues() const {
    std::vector<char> data;
    for (std::int32_t i = 0; i < m_parameterManager.NumParameters(); ++i) {
        const AAX_IParameter* parameter = m_parameterManager.GetParameter(i);
        const char* identifier = parameter->Identifier();
        // The list holds std::string, so this compares text and not pointers.
        if (std::find(m_filteredIdentifiers.begin(), m_filteredIdentifiers.end(), identifier) !=
            m_filteredIdentifiers.end())
            continue;
        data.insert(data.end(), identifier, identifier + std::strlen(identifier) + 1);
        const double value = parameter->GetNormalizedValue();
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        data.insert(data.end(), bytes, bytes + sizeof value);
    }
    return data;
}

// Builds the whole data just to measure it, which keeps the size in step with what GetChunk writes
// for the same parameters and filter.
AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const {
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    if (id != kParameterChunkID)
        return AAX_ERROR_INVALID_ID;
    *size = static_cast<std::uint32_t>(SaveParameterValues().size());
    return AAX_SUCCESS;
}

// The caller must provide GetChunkSize bytes of room after the header, since no capacity is passed
// in to check against.
AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (id != kParameterChunkID)
        return AAX_ERROR_INVALID_ID;
    const std::vector<char> data = SaveParameterValues();
    chunk->size = static_cast<std::int32_t>(data.size());
    chunk->id = id;
    AAX_SetChunkName(chunk, kParameterChunkName);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty())
        std::memcpy(AAX_ChunkData(chunk), data.data(), data.size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk,
                                           std::uint32_t dataSize) {
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (id != kParameterChunkID)
        return AAX_ERROR_INVALID_ID;
    // Past this check the size is non-negative and within the held bytes, which the cast and the
    // loop below rely on.
    if (!IsParameterRecord(*chunk, dataSize))
        return AAX_ERROR_INVALID_ARGUMENT;
    const char* data = AAX_ChunkData(chunk);
    const auto size = static_cast<std::size_t>(chunk->size);

    struct Entry {
        const char* identifier;
        double value;
    };
    std::vector<Entry> entries;
    // With the 13 bytes of "gain", the zero byte is found at 4, valueAt becomes 5, exactly 8 bytes
    // remain and the loop ends at 13. With a size of 12 only 7 would remain, and the record is
    // refused. A size of 0 skips the loop and is a valid record without entries.
    for (std::size_t at = 0; at < size;) {
        const void* end = std::memchr(data + at, '\0', size - at);
        if (!end)
            return AAX_ERROR_INVALID_ARGUMENT;
        const std::size_t valueAt =
            static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
        // The zero byte lies inside the data, so valueAt is at most size and the unsigned
        // subtraction cannot wrap.
        if (size - valueAt < sizeof(double))
            return AAX_ERROR_INVALID_ARGUMENT;
        // The identifier points into the chunk and is not copied, so entries must not be kept
        // beyond this call.
        Entry entry{data + at, 0.0};
        // Identifiers vary in length, so a value can start at an unaligned address; it is copied
        // out and not read through a double pointer.
        std::memcpy(&entry.value, data + valueAt, sizeof(double));
        entries.push_back(entry);
        at = valueAt + sizeof(double);
    }
    // Starts only after every entry has been parsed, so a record cut short changes no value.
    // Entries are applied in record order, and a repeated identifier is simply set again.
    for (const Entry& entry : entries) {
        if (AAX_IParameter* parameter = m_parameterManager.GetParameterByID(entry.identifier))
            parameter->SetNormalizedValue(entry.value);
    }
    return m_packetDispatcher.DispatchMarked();
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk,
                                                     std::uint32_t dataSize, bool* isEqual) const {
    if (!chunk || !isEqual)
        return AAX_ERROR_NULL_OBJECT;
    if (chunk->id != kParameterChunkID) {
        *isEqual = true;
        return AAX_SUCCESS;
    }
    // The comparison is by bytes, so 0.0 and -0.0 count as different, and so do the same entries
    // in another order. IsParameterRecord has to come first, because it bounds the size before
    // memcmp reads that far.
    const std::vector<char> data = SaveParameterValues();
    *isEqual = IsParameterRecord(*chunk, dataSize) &&
               static_cast<std::size_t>(chunk->size) == data.size() &&
               (data.empty() || std::memcmp(AAX_ChunkData(chunk), data.data(), data.size()) == 0);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCurveData(AAX_CTypeID, const float*, std::uint32_t,
                                               float*) const {
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, std::uint32_t, void*,
                                                std::uint32_t* outSize) const {
    // The size output is optional here; a null one is skipped and the call still succeeds.
    if (outSize)
        *outSize = 0;
    return AAX_SUCCESS;
}

AAX_ITransport* AAX_CEffectParameters::Transport() const {
    // Asks the controller on each call and keeps nothing, so the answer is null again after
    // Uninitialize.
    return m_controller ? m_controller->GetTransport() : nullptr;
}

// Stores a copy of the text, so the caller's string may go away; null is ignored and a repeated
// identifier makes no difference. The filter shapes saving, sizing and comparing, but SetChunk
// does not consult it: a record that names a filtered parameter still sets its value.
void AAX_CEffectParameters::FilterParameterIDOnSave(const char* identifier) {
    if (identifier)
        m_filteredIdentifiers.emplace_back(identifier);
}
