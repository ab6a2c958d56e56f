/*
 * Implements the empty property value, whose class GUID doubles as its interface GUID: two values
 * compare equal by asking the other object for that interface, without a cast.
 */
#include "math/functions/EmptyDynamicPropertyValue.h"

#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"

namespace Tovik::DataModel::Objects {

const void* CEmptyDynamicPropertyValue::GetConstInterface(const char* interfaceGUID) const {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

void* CEmptyDynamicPropertyValue::GetInterface(const char* interfaceGUID) {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

IDynamicPropertyValue* CEmptyDynamicPropertyValue::Clone() const {
    return new CEmptyDynamicPropertyValue(*this);
}

bool CEmptyDynamicPropertyValue::IsEqual(const IDynamicPropertyValue& other) const {
    // The question goes to the other object, so a new value class must not answer this GUID, or it
    // would compare equal to an empty value.
    return other.GetConstInterface(ClassGUID) != nullptr;
}

} // namespace Tovik::DataModel::Objects

template class Tovik::Runtime::TStaticFactory<Tovik::DataModel::Objects::CEmptyDynamicPropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
