/*
 * Builds the full name of a property, asks the exposure list whether the skin uses it, and
 * forwards attribute reading and registration to the loader and its target model. A caller gets a
 * name from GetExposedName, completes a description, and adds the object under that name before
 * asking for another.
 */
#include "appengine/skinui/publish/PropertyPublisher.h"

#include "appengine/skin/loader/SkinModelFactory.h"

#include <cstring>

namespace Tovik::AppEngine {

CPropertyPublisher::CPropertyPublisher(CSkinModelFactory& loader,
                                       const Containers::IConstNamedAttributes& attributes)
    : CPropertyPublisher(loader, attributes, attributes.GetAttribute("id")) {}

// A null and an empty prefix both leave m_id null, which makes GetExposedName return null for
// every property. The prefix is not copied, so its text must outlive the publisher.
CPropertyPublisher::CPropertyPublisher(CSkinModelFactory& loader,
                                       const Containers::IConstNamedAttributes& attributes,
                                       const char* prefix)
    : m_loader(loader)
    , m_attributes(attributes)
    , m_id(prefix && *prefix ? prefix : nullptr) {
    m_buffer[0] = '\0';
}

ISkinModel& CPropertyPublisher::GetModel() const {
    return m_loader.GetTargetModel();
}

ISkinModelExposure& CPropertyPublisher::GetExposure() const {
    return m_loader.GetRequiredObjects();
}

bool CPropertyPublisher::IsExposed(const char* name) const {
    return name && GetExposure().IsExposed(name);
}

const char* CPropertyPublisher::GetExposedName(const char* property) {
    if (!m_id || !property)
        return nullptr;
    const std::size_t idLength = std::strlen(m_id);
    const std::size_t propertyLength = std::strlen(property);
    const char* name = m_buffer;
    // The 2 covers the dot and the terminator: an id of 100 characters with a property of 26 needs
    // exactly 128 and fits; one character more goes to the string.
    if (idLength + propertyLength + 2 <= sizeof(m_buffer)) {
        std::memcpy(m_buffer, m_id, idLength);
        m_buffer[idLength] = '.';
        std::memcpy(m_buffer + idLength + 1, property, propertyLength + 1);
    } else {
        m_longName.assign(m_id).append(1, '.').append(property);
        name = m_longName.c_str();
    }
    return IsExposed(name) ? name : nullptr;
}

bool CPropertyPublisher::ApplyInfoAttributes(DataModel::IObjectInfo& info, const char* prefix) {
    return m_loader.ReadSubObjectInfo(info, m_attributes, prefix);
}

bool CPropertyPublisher::ApplyParamInfoAttributes(DataModel::Objects::IParamInfo& info,
                                                  const char* prefix) {
    return m_loader.ReadSubParamInfo(info, m_attributes, prefix);
}

bool CPropertyPublisher::AddParam(const char* name, DataModel::ICaptureParam* object) {
    return GetModel().AddParam(name, object, &GetExposure(), true);
}

bool CPropertyPublisher::AddConstParam(const char* name, DataModel::IConstCaptureParam* object) {
    return GetModel().AddConstParam(name, object, &GetExposure(), true);
}

bool CPropertyPublisher::AddString(const char* name, DataModel::ICaptureString* object) {
    return GetModel().AddString(name, object, &GetExposure(), true);
}

// Passes false where the other four pass true: the event is part of another object, which stays
// responsible for its lifetime.
bool CPropertyPublisher::AddEvent(const char* name, Core::IEventProvider* event) {
    return GetModel().AddEvent(name, event, &GetExposure(), false);
}

bool CPropertyPublisher::AddConstString(const char* name, DataModel::IConstCaptureString* object) {
    return GetModel().AddConstString(name, object, &GetExposure(), true);
}

} // namespace Tovik::AppEngine
