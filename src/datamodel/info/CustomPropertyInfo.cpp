/*
 * Pairs an object description with an owned default value, which starts as an empty property value
 * or as a clone of another description's default. Later copies replace both parts through Set, to
 * which assignment leads.
 */
#include "datamodel/info/CustomPropertyInfo.h"

#include "math/functions/EmptyDynamicPropertyValue.h"

namespace Tovik::DataModel::Objects {

CCustomPropertyInfo::CCustomPropertyInfo(const char* name, const char* comment,
                                         const Runtime::IClonableNamedObjectsFactory* factory)
    : CObjectInfo(name, comment, factory)
    , m_default(new CEmptyDynamicPropertyValue(), true) {}

CCustomPropertyInfo::CCustomPropertyInfo(const IConstCustomPropertyInfo& other)
    : m_default(other.GetDefault().Clone(), true) {
    // The base was default-constructed, so its name, comment and factory are filled in here.
    CopyObjectInfo(other);
}

CCustomPropertyInfo::CCustomPropertyInfo(const CCustomPropertyInfo& other)
    : CCustomPropertyInfo(static_cast<const IConstCustomPropertyInfo&>(other)) {}

CCustomPropertyInfo& CCustomPropertyInfo::operator=(const CCustomPropertyInfo& other) {
    return Assign(other);
}

CCustomPropertyInfo::~CCustomPropertyInfo() = default;

const IDynamicPropertyValue& CCustomPropertyInfo::GetDefault() const {
    return *m_default.Get();
}

void CCustomPropertyInfo::Set(const IConstCustomPropertyInfo& other) {
    // The clone is taken before the held default goes: the source may be this description.
    m_default.Set(other.GetDefault().Clone(), true);
    CopyObjectInfo(other);
    // Notifying comes last, so that listeners find the new default together with the new name,
    // comment and factory.
    NotifyInfoChanged();
}

CCustomPropertyInfo& CCustomPropertyInfo::Assign(const CCustomPropertyInfo& other) {
    Set(static_cast<const IConstCustomPropertyInfo&>(other));
    return *this;
}

} // namespace Tovik::DataModel::Objects
