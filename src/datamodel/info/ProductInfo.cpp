#include "datamodel/info/ProductInfo.h"

#include "core/text/StringUtils.h"

namespace Tovik::DataModel::Objects {

CProductInfo::CProductInfo(const char* vendor, const char* name, const char* version,
                           const char* copyright, const char* comment)
    : CObjectInfo(name, comment)
    , m_vendor(vendor)
    , m_version(Core::StringUtils::Duplicate(version))
    , m_copyright(Core::StringUtils::Duplicate(copyright)) {}

CProductInfo::CProductInfo(const IConstProductInfo& other)
    : CObjectInfo(static_cast<const IConstObjectInfo&>(other))
    , m_vendor(other.GetVendor())
    , m_version(Core::StringUtils::Duplicate(other.GetVersion()))
    , m_copyright(Core::StringUtils::Duplicate(other.GetCopyright()))
    , m_shortName(other.GetShortName()) {}

// A copy is a copy through the interface, so that every way of copying fixes the short name
// alike.
CProductInfo::CProductInfo(const CProductInfo& other)
    : CProductInfo(static_cast<const IConstProductInfo&>(other)) {}

CProductInfo& CProductInfo::operator=(const CProductInfo& other) {
    return Assign(other);
}

CProductInfo::~CProductInfo() {
    delete[] m_version;
    delete[] m_copyright;
}

const char* CProductInfo::GetShortName() const {
    if (!m_shortName.IsEmpty())
        return m_shortName;
    return static_cast<const IConstObjectInfo&>(*this).GetName();
}

void CProductInfo::SetVersion(const char* version) {
    Core::StringUtils::AssignCopy(m_version, version);
    NotifyInfoChanged();
}

void CProductInfo::SetCopyright(const char* copyright) {
    Core::StringUtils::AssignCopy(m_copyright, copyright);
    NotifyInfoChanged();
}

CProductInfo& CProductInfo::Assign(const IConstProductInfo& other) {
    CopyObjectInfo(other);
    SetComment(other.GetComment());
    SetCopyright(other.GetCopyright());
    SetName(other.GetName());
    // Compared as the two descriptions answer, so that a description whose short name follows its
    // product name keeps following it when the source's does too.
    if (!Core::StringUtils::AreEqual(GetShortName(), other.GetShortName())) {
        m_shortName = other.GetShortName();
        NotifyInfoChanged();
    }
    SetVersion(other.GetVersion());
    if (m_vendor != other.GetVendor()) {
        m_vendor = other.GetVendor();
        NotifyInfoChanged();
    }
    NotifyInfoChanged();
    return *this;
}

} // namespace Tovik::DataModel::Objects
