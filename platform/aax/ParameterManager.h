#pragma once

#include "aax/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AAX_IParameter;
class AAX_IAutomationDelegate;

// The parameters of one effect instance, in the order they were added; the manager owns them.
// Parameters added while an automation delegate is set are registered with it and get it.
//
// Threads: the host's main thread. Not safe on the audio thread.
class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    ~AAX_CParameterManager();

    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    // Takes ownership. A null parameter or one whose identifier is already taken is refused
    // (and deleted): identifiers name one parameter each.
    AAX_Result AddParameter(AAX_IParameter* parameter);
    // Deletes every parameter (unregistering them from the automation delegate).
    void RemoveAllParameters();

    std::int32_t NumParameters() const { return static_cast<std::int32_t>(m_parameters.size()); }
    // Null when out of range or unknown.
    AAX_IParameter* GetParameter(std::int32_t index) const;
    AAX_IParameter* GetParameterByID(const char* identifier) const;
    // -1 when unknown.
    std::int32_t GetParameterIndex(const char* identifier) const;

    void SetAutomationDelegate(AAX_IAutomationDelegate* automation);
    AAX_IAutomationDelegate* GetAutomationDelegate() const { return m_automation; }

private:
    std::vector<std::unique_ptr<AAX_IParameter>> m_parameters;
    AAX_IAutomationDelegate* m_automation = nullptr;
    // Where the last search by identifier ended (any thread may search).
    mutable std::atomic<std::size_t> m_lastFound{0};
};
