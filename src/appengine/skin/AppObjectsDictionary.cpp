/*
 * Adds error reporting to a plain objects dictionary: storage, iteration and events are the
 * embedded dictionary's, while this class holds the log. AddObject and the typed lookups of the
 * base interface share that log, which may be null and can be swapped at run time.
 */
#include "appengine/skin/AppObjectsDictionary.h"

#include "core/log/MessageLog.h"

#include <string>

namespace Tovik::AppEngine {

// Returning the old log lets a caller install its own for a while and put the old one back. A log
// must be replaced here before it is destroyed.
Core::IMessageLog* CAppObjectsDictionary::SetMessageLog(Core::IMessageLog* log) {
    Core::IMessageLog* previous = m_log;
    m_log = log;
    return previous;
}

// A miss is silent even with a log set; GetTypedObject does the reporting.
Runtime::IDynamicObject* CAppObjectsDictionary::GetObject(const char* name) const {
    return m_dictionary.GetObject(name);
}

Containers::IIterator<Runtime::IDynamicObject>* CAppObjectsDictionary::CreateIterator() {
    return m_dictionary.CreateIterator();
}

Containers::IConstIterator<Runtime::IDynamicObject>*
CAppObjectsDictionary::CreateConstIterator() const {
    return m_dictionary.CreateConstIterator();
}

Containers::IConstValueIterator<const char*>* CAppObjectsDictionary::CreateNamesIterator() const {
    return m_dictionary.CreateNamesIterator();
}

Core::TIArgEventProvider<CAppObjectsDictionary::Entry&>&
CAppObjectsDictionary::GetObjectAddedEvent() {
    return m_dictionary.GetObjectAddedEvent();
}

Core::TIArgEventProvider<CAppObjectsDictionary::Entry&>&
CAppObjectsDictionary::GetObjectRemovedEvent() {
    return m_dictionary.GetObjectRemovedEvent();
}

void CAppObjectsDictionary::Clear() {
    m_dictionary.Clear();
}

bool CAppObjectsDictionary::AddObject(const char* name, Runtime::IDynamicObject* object,
                                      bool owned) {
    // Only a taken identifier is the author's mistake worth a message; a null object or an
    // empty name is the caller's.
    const bool taken = name && *name && m_dictionary.GetObject(name);
    const bool added = m_dictionary.AddObject(name, object, owned);
    if (!added && taken && m_log) {
        // Since taken is true, name is neither null nor empty here. Adding "gain" twice returns
        // true, then false with a message starting "'gain' :".
        const std::string text =
            std::string("'") + name +
            "' : this object identifier already exists, use another identifier.";
        m_log->LogMessage(0, text.c_str(), 0);
    }
    // Other refusals return false with nothing logged, so callers need to check the result.
    return added;
}

void CAppObjectsDictionary::RemoveObject(const char* name) {
    m_dictionary.RemoveObject(name);
}

Runtime::IDynamicObject* CAppObjectsDictionary::DetachObject(const char* name, bool& owned) {
    return m_dictionary.DetachObject(name, owned);
}

} // namespace Tovik::AppEngine
