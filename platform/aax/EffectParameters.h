#pragma once

#include "aax/Chunk.h"
#include "aax/PacketDispatcher.h"
#include "aax/ParameterManager.h"
#include "aax/Types.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class AAX_IController;
class AAX_ITransport;

// The effect-parameters object of one effect instance as the host drives it: initialisation with
// the host's controller, parameters by identifier, notifications, state chunks, curve and custom
// data. The host creates it through the creation procedure registered with selector 0, calls
// Initialize once, Uninitialize before deleting it, and deletes it through this interface.
//
// Threads: the host's main thread. Never throws.
class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;

    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data,
                                            std::uint32_t size) = 0;
    // Lets the object send what waits for the host (packets of marked parameters); the host calls
    // it now and then on its main thread.
    virtual AAX_Result TimerWakeup() = 0;

    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(std::int32_t index,
                                               AAX_CString* identifier) const = 0;
    virtual AAX_Result GetParameterIndex(const char* identifier, std::int32_t* index) const = 0;
    virtual AAX_Result GetParameterName(const char* identifier, AAX_CString* name) const = 0;
    virtual AAX_Result GetParameterShortenedName(const char* identifier, std::int32_t length,
                                                 AAX_CString* name) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(const char* identifier,
                                                 std::int32_t* steps) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(const char* identifier, double* value) const = 0;
    virtual AAX_Result SetParameterNormalizedValue(const char* identifier, double value) = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(const char* identifier,
                                                          double* value) const = 0;
    // maxChars <= 0: the full text.
    virtual AAX_Result GetParameterValueString(const char* identifier, double normalizedValue,
                                               std::int32_t maxChars, AAX_CString* text) const = 0;
    virtual AAX_Result GetParameterValueFromString(const char* identifier, const char* text,
                                                   double* normalizedValue) const = 0;

    // How often the plug-in's state changed: the host saves when the number moves.
    virtual AAX_Result GetNumberOfChanges(std::int32_t* changes) const = 0;

    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;
    // dataSize: how many bytes the host holds after the record's header. A chunk reads nothing
    // beyond them, whatever its size field claims, and refuses a record too short for it.
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk,
                                std::uint32_t dataSize) = 0;
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize,
                                          bool* isEqual) const = 0;

    virtual AAX_Result GetCurveData(AAX_CTypeID curveType, const float* values, std::uint32_t count,
                                    float* outValues) const = 0;
    virtual AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                                     std::uint32_t* outSize) const = 0;
};

// A count of state changes that the host reads; adding one is thread-safe.
class AAX_CChangeCounter {
public:
    void Increment() { m_count.fetch_add(1); }
    std::int32_t Get() const { return m_count.load(); }

private:
    std::atomic<std::int32_t> m_count{0};
};

// The base of an effect-parameters object: the parameter manager, the packet dispatcher, the
// controller and transport, the change counter and one chunk of its own that holds the
// normalized values of every parameter not filtered out of it. Subclasses add their parameters in
// EffectInit and override what they answer themselves, calling the base for the rest.
//
// Own chunk (id AAX_CEffectParameters::kParameterChunkID): per saved parameter its identifier,
// a zero byte and its normalized value as 8 bytes in host order; the header's size is the length
// of those entries and its name "Parameter values", zero-filled. A record is taken only as the
// chunk writes it: its size within the bytes the host holds, its name that name, and every held
// byte past the size zero (as a zero-filled record holds them), so that no byte the chunk does
// not read can differ from what it writes back.
//
// Threads: the host's main thread. Not safe on the audio thread.
class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    static constexpr AAX_CTypeID kParameterChunkID = AAX_FourCC("pval");

    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Keeps the controller, gives the parameter manager the host's automation delegate and the
    // dispatcher its controller, then runs EffectInit.
    AAX_Result Initialize(AAX_IController* controller) override;
    // Unregisters the parameters from the automation delegate; they stay until destruction.
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data,
                                    std::uint32_t size) override;
    AAX_Result TimerWakeup() override;

    AAX_Result GetNumberOfParameters(std::int32_t* count) const override;
    AAX_Result GetParameterIDFromIndex(std::int32_t index, AAX_CString* identifier) const override;
    AAX_Result GetParameterIndex(const char* identifier, std::int32_t* index) const override;
    AAX_Result GetParameterName(const char* identifier, AAX_CString* name) const override;
    AAX_Result GetParameterShortenedName(const char* identifier, std::int32_t length,
                                         AAX_CString* name) const override;
    AAX_Result GetParameterNumberOfSteps(const char* identifier,
                                         std::int32_t* steps) const override;
    AAX_Result GetParameterNormalizedValue(const char* identifier, double* value) const override;
    // Sets the value and dispatches the packets of every marked parameter.
    AAX_Result SetParameterNormalizedValue(const char* identifier, double value) override;
    AAX_Result GetParameterDefaultNormalizedValue(const char* identifier,
                                                  double* value) const override;
    AAX_Result GetParameterValueString(const char* identifier, double normalizedValue,
                                       std::int32_t maxChars, AAX_CString* text) const override;
    AAX_Result GetParameterValueFromString(const char* identifier, const char* text,
                                           double* normalizedValue) const override;

    AAX_Result GetNumberOfChanges(std::int32_t* changes) const override;

    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    // Restores the values of the parameters the chunk names (unknown ones are skipped); a record
    // that is not one the chunk writes (see above) or that ends inside an entry is refused with
    // AAX_ERROR_INVALID_ARGUMENT before anything changes.
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk,
                        std::uint32_t dataSize) override;
    // For the own chunk: equal when it is a record the chunk writes and holds the current values.
    // For any other chunk the base has nothing to tell apart and answers equal.
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize,
                                  bool* isEqual) const override;

    // No curves: AAX_ERROR_UNIMPLEMENTED.
    AAX_Result GetCurveData(AAX_CTypeID curveType, const float* values, std::uint32_t count,
                            float* outValues) const override;
    // No custom data: outSize 0, success.
    AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                             std::uint32_t* outSize) const override;

protected:
    // The subclass's initialisation, run by Initialize once the controller is known.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    AAX_IController* Controller() const { return m_controller; }
    // The controller's transport; null without controller or transport.
    AAX_ITransport* Transport() const;
    AAX_CParameterManager& ParameterManager() { return m_parameterManager; }
    const AAX_CParameterManager& ParameterManager() const { return m_parameterManager; }
    AAX_CPacketDispatcher& PacketDispatcher() { return m_packetDispatcher; }
    AAX_CChangeCounter& ChangeCounter() { return m_changeCounter; }
    // Leaves the parameter out of the own chunk.
    void FilterParameterIDOnSave(const char* identifier);

private:
    std::vector<char> SaveParameterValues() const;

    AAX_CParameterManager m_parameterManager;
    AAX_CPacketDispatcher m_packetDispatcher;
    AAX_CChangeCounter m_changeCounter;
    std::vector<std::string> m_filteredIdentifiers;
    AAX_IController* m_controller = nullptr;
};
