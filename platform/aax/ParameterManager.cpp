/*
 * Owns the parameters in a vector whose order gives them their indexes. Lookup by identifier finds
 * an index first and then goes through the same range check as lookup by index. The automation
 * delegate is borrowed: it is told of parameters as they come and go, so one that is set must
 * still be valid when the manager is destroyed.
 */
#include "aax/ParameterManager.h"

#include "aax/Controller.h"
#include "aax/Parameter.h"

#include <cstring>

AAX_CParameterManager::~AAX_CParameterManager() {
    RemoveAllParameters();
}

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    // Ownership is taken before any check, so each early return deletes the parameter and the
    // caller must not touch it afterwards.
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned)
        return AAX_ERROR_NULL_OBJECT;
    if (GetParameterByID(owned->Identifier()))
        return AAX_ERROR_INVALID_ID;
    if (m_automation) {
        owned->SetAutomationDelegate(m_automation);
        m_automation->RegisterParameter(owned->Identifier());
    }
    m_parameters.push_back(std::move(owned));
    return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters() {
    if (m_automation) {
        // Unregistering comes before the clear because the identifiers belong to the parameters
        // and vanish with them.
        for (const auto& parameter : m_parameters)
            m_automation->UnregisterParameter(parameter->Identifier());
    }
    m_parameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const {
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return m_parameters[static_cast<std::size_t>(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(const char* identifier) const {
    // An unknown identifier gives -1, which GetParameter rejects as out of range and turns into
    // null.
    return GetParameter(GetParameterIndex(identifier));
}

std::int32_t AAX_CParameterManager::GetParameterIndex(const char* identifier) const {
    if (!identifier)
        return -1;
    // A host asks for one parameter several times in a row (set it, read it back, show it):
    // the last one found is tried first.
    const std::size_t count = m_parameters.size();
    // Relaxed order is enough because the index is only a hint, checked against the count and the
    // identifier before use. If it is 3 after the list was emptied, 3 < 0 fails and the search
    // runs as usual.
    const std::size_t last = m_lastFound.load(std::memory_order_relaxed);
    if (last < count && std::strcmp(m_parameters[last]->Identifier(), identifier) == 0)
        return static_cast<std::int32_t>(last);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(m_parameters[i]->Identifier(), identifier) == 0) {
            m_lastFound.store(i, std::memory_order_relaxed);
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void AAX_CParameterManager::SetAutomationDelegate(AAX_IAutomationDelegate* automation) {
    // Parameters already in the list are neither registered with the new delegate nor given it, so
    // set it before adding them.
    m_automation = automation;
}
