/*
 * Links parameter identifiers to context fields and posts the current values through the
 * controller. DispatchMarked walks the manager's parameters and hands each marked one to Dispatch,
 * which scans the registrations for its identifier. Initialize supplies both collaborators as
 * plain pointers that are not owned; without a parameter manager both dispatch calls do nothing
 * and succeed.
 */
#include "aax/PacketDispatcher.h"

#include "aax/Context.h"
#include "aax/Controller.h"
#include "aax/Parameter.h"
#include "aax/ParameterManager.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller,
                                       const AAX_CParameterManager* parameters) {
    m_controller = controller;
    m_parameters = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(const char* identifier, int field) {
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    if (field < 0 || field >= AAX_kMaxContextFields)
        return AAX_ERROR_INVALID_ARGUMENT;
    // The identifier is not looked up here, so it may be registered before its parameter exists.
    // One identifier may also feed several fields, each with its own entry.
    m_registrations.push_back({identifier, field});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch(const char* identifier) const {
    if (!identifier || !m_parameters)
        return AAX_SUCCESS;
    // Most parameters have no packet: the parameter is looked up only for one that has.
    const AAX_CParameter<double>* parameter = nullptr;
    bool found = false;
    AAX_Result result = AAX_SUCCESS;
    for (const Registration& registration : m_registrations) {
        if (registration.identifier != identifier)
            continue;
        if (!found) {
            // The cast gives null both for an unknown identifier and for a parameter of another
            // type; either ends in AAX_ERROR_NULL_OBJECT below.
            parameter = dynamic_cast<const AAX_CParameter<double>*>(
                m_parameters->GetParameterByID(identifier));
            found = true;
        }
        if (!m_controller || !parameter)
            return AAX_ERROR_NULL_OBJECT;
        const float value = static_cast<float>(parameter->GetValue());
        const AAX_Result posted =
            m_controller->PostPacket(registration.field, &value, sizeof value);
        // A failed post does not stop the remaining ones; the last failure is what the caller
        // gets.
        if (posted != AAX_SUCCESS)
            result = posted;
    }
    return result;
}

AAX_Result AAX_CPacketDispatcher::DispatchMarked() const {
    if (!m_parameters)
        return AAX_SUCCESS;
    AAX_Result result = AAX_SUCCESS;
    for (std::int32_t i = 0; i < m_parameters->NumParameters(); ++i) {
        AAX_IParameter* parameter = m_parameters->GetParameter(i);
        if (!parameter->IsMarkedForNotification())
            continue;
        // Cleared before the value is read: a value stored during the dispatch sets the mark again
        // and goes out on the next pass. Clearing afterwards could lose it.
        parameter->ClearNotificationMark();
        const AAX_Result dispatched = Dispatch(parameter->Identifier());
        if (dispatched != AAX_SUCCESS)
            result = dispatched;
    }
    return result;
}
