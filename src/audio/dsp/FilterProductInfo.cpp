/*
 * Keeps a product description in its own strings and reports changes through the info-changed
 * event. The text setters go through StoreText, which compares before it stores, and Assign copies
 * a whole description by way of the same setters. Both copying constructors and the assignment
 * operator end in Assign.
 */
#include "audio/dsp/FilterProductInfo.h"

#include "core/text/StringUtils.h"

namespace Tovik::Audio::DSP {

CFilterProductInfo::CFilterProductInfo(const char* vendor, const char* name, const char* version,
                                       const char* copyright, const char* comment, int category,
                                       const char* shortName)
    : DataModel::CObjectInfo(name, comment)
    , m_vendor(vendor)
    , m_shortName(shortName)
    , m_version(version)
    , m_copyright(copyright)
    , m_category(category) {}

CFilterProductInfo::CFilterProductInfo(const IConstFilterProductInfo& other)
    : CFilterProductInfo() {
    Assign(other);
}

// The cast selects the interface overload; without it this constructor would delegate to itself.
CFilterProductInfo::CFilterProductInfo(const CFilterProductInfo& other)
    : CFilterProductInfo(static_cast<const IConstFilterProductInfo&>(other)) {}

CFilterProductInfo& CFilterProductInfo::operator=(const CFilterProductInfo& other) {
    Assign(other);
    return *this;
}

const char* CFilterProductInfo::GetShortName() const {
    if (!m_shortName.IsEmpty()) {
        return m_shortName;
    }
    return static_cast<const DataModel::IConstObjectInfo&>(*this).GetName();
}

bool CFilterProductInfo::StoreText(Core::CCharString& stored, const char* text) {
    if (stored == text) {
        return false;
    }
    // Stored before the event goes out, so a listener that reads the description back sees the new
    // text.
    stored.Assign(text, true);
    NotifyInfoChanged();
    return true;
}

void CFilterProductInfo::SetVendor(const char* vendor) {
    StoreText(m_vendor, vendor);
}

void CFilterProductInfo::SetVersion(const char* version) {
    StoreText(m_version, version);
}

void CFilterProductInfo::SetCopyright(const char* copyright) {
    StoreText(m_copyright, copyright);
}

void CFilterProductInfo::SetCategory(int category) {
    if (m_category == category) {
        return;
    }
    m_category = category;
    NotifyInfoChanged();
}

void CFilterProductInfo::Assign(const IConstFilterProductInfo& source) {
    // Must come before the short names are compared: GetShortName falls back to the product name,
    // so this name has to match the source's by then. With both short names empty and the source
    // named "Reverb", both sides answer "Reverb" and m_shortName stays empty; a source answering
    // "Rvb" differs and is stored.
    CopyObjectInfo(source);
    SetCopyright(source.GetCopyright());
    SetVendor(source.GetVendor());
    // Compared as both answer, so that a description whose short name follows its product name
    // keeps following it when the source's does too.
    const char* shortName = source.GetShortName();
    if (!Core::StringUtils::AreEqual(GetShortName(), shortName != nullptr ? shortName : "")) {
        m_shortName.Assign(shortName, true);
        NotifyInfoChanged();
    }
    SetVersion(source.GetVersion());
    SetCategory(source.GetCategory());
    NotifyInfoChanged();
}

} // namespace Tovik::Audio::DSP
