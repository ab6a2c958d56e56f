/*
 * Keeps a string description's default text in a private heap copy, released in the destructor.
 * Assignment and both assign methods end in Set, which copies the base description, then the text,
 * and then notifies.
 */
#include "datamodel/info/StringInfo.h"

#include "core/text/StringUtils.h"

namespace Tovik::DataModel::Objects {

CStringInfo::CStringInfo(const char* name, const char* comment, const char* defaultText,
                         const Runtime::IClonableNamedObjectsFactory* factory)
    : CObjectInfo(name, comment, factory)
    , m_default(Core::StringUtils::Duplicate(defaultText)) {}

// Duplicates the stored pointer rather than the GetDefault result, so an absent default is not
// turned into an empty text here.
CStringInfo::CStringInfo(const CStringInfo& other)
    : CObjectInfo(other)
    , m_default(Core::StringUtils::Duplicate(other.m_default)) {}

CStringInfo& CStringInfo::operator=(const CStringInfo& other) {
    return Assign(other);
}

CStringInfo::~CStringInfo() {
    delete[] m_default;
}

const char* CStringInfo::GetDefault() const {
    return m_default ? m_default : "";
}

void CStringInfo::SetDefault(const char* text) {
    Core::StringUtils::AssignCopy(m_default, text);
    NotifyInfoChanged();
}

void CStringInfo::Set(const IConstStringInfo& other) {
    CopyObjectInfo(other);
    Core::StringUtils::AssignCopy(m_default, other.GetDefault());
    NotifyInfoChanged();
}

CStringInfo& CStringInfo::Assign(const CStringInfo& other) {
    // The cast selects the overload for string descriptions, and the call stays virtual, so an
    // override in a derived class also takes part in assignment.
    static_cast<IStringInfo&>(*this).Set(static_cast<const IConstStringInfo&>(other));
    return *this;
}

void CStringInfo::AssignFrom(const IConstStringInfo& other) {
    static_cast<IStringInfo&>(*this).Set(other);
}

} // namespace Tovik::DataModel::Objects
