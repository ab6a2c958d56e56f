/*
 * Resolves identifiers to typed interfaces for linking actions, and swaps the borrowed logs of
 * actions and factories, returning the old one so that callers can restore it.
 */
#include "appengine/skin/actions/CustomAction.h"

#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObjectsDictionary.h"

namespace Tovik::AppEngine {

void* IAppModelConnect::LookUpInterface(const char* identifier, const char* interfaceGUID,
                                        Core::IMessageLog* log, const char* kind) {
    // The override decides the outcome: CPreProAppModel records the identifier and answers null,
    // so its lookups always end in the missing-object branch.
    Runtime::IDynamicObject* object = GetObject(identifier);
    if (!object) {
        Runtime::IConstDynamicObjectsDictionary::ReportMissingObject(log, identifier);
        return nullptr;
    }
    return Runtime::IConstDynamicObjectsDictionary::LookUpInterface(*object, identifier,
                                                                    interfaceGUID, log, kind);
}

Core::IMessageLog* CBaseCustomAction::SetMessageLog(Core::IMessageLog* log) {
    Core::IMessageLog* previous = m_log;
    m_log = log;
    return previous;
}

Core::IMessageLog* CBaseCustomActionFactory::SetMessageLog(Core::IMessageLog* log) {
    Core::IMessageLog* previous = m_log;
    m_log = log;
    return previous;
}

} // namespace Tovik::AppEngine
