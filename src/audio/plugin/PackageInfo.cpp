/*
 * Fills the three package texts, from C strings at construction or through another package's
 * getters in Assign, which replaces all three.
 */
#include "audio/plugin/PackageInfo.h"

namespace Tovik::Audio::Plugin {

CPackageInfo::CPackageInfo(const char* vendor, const char* name, const char* additionalText)
    : m_vendor(vendor)
    , m_name(name)
    , m_additionalText(additionalText) {}

void CPackageInfo::Assign(const IPackageInfo& other) {
    m_vendor = other.GetVendor();
    m_name = other.GetName();
    m_additionalText = other.GetAdditionalText();
}

} // namespace Tovik::Audio::Plugin
