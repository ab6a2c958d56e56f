#pragma once

#include "core/CharString.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ProductInfo.h"

namespace Tovik::Audio::DSP {

// A product description with a category code: how the plug-in as a whole and each filter
// describe themselves to the plug-in core and the host adapter.
class IConstFilterProductInfo : public virtual DataModel::Objects::IConstProductInfo {
public:
    virtual int GetCategory() const = 0;

    ~IConstFilterProductInfo() override = default;
};

// The product description of a filter or of the plug-in: maker, product name (the object name),
// short name, version, copyright, comment and category. Every text is a private copy and never
// null ("" when absent); GetShortName answers the product name while the short name is empty.
//
// The info-changed event of the object description is the change event: the vendor, version,
// copyright and category setters notify it only when the value changes; the object description's
// own setters (SetName, SetComment, ...) notify always, as everywhere.
//
// Threads: not synchronised; built before the audio thread starts, read afterwards and changed
// only on the owner's thread. Listeners run on the changing thread. Not for the audio thread.
class CFilterProductInfo : public DataModel::CObjectInfo, public virtual IConstFilterProductInfo {
public:
    // Absent texts are empty.
    explicit CFilterProductInfo(const char* vendor = nullptr, const char* name = nullptr,
                                const char* version = nullptr, const char* copyright = nullptr,
                                const char* comment = nullptr, int category = 0,
                                const char* shortName = nullptr);
    // An empty description that then takes the source's through Assign.
    explicit CFilterProductInfo(const IConstFilterProductInfo& other);
    CFilterProductInfo(const CFilterProductInfo& other);
    // Assign.
    CFilterProductInfo& operator=(const CFilterProductInfo& other);
    ~CFilterProductInfo() override = default;

    const char* GetVendor() const override { return m_vendor; }
    const char* GetShortName() const override;
    const char* GetVersion() const override { return m_version; }
    const char* GetCopyright() const override { return m_copyright; }
    int GetCategory() const override { return m_category; }

    void SetVendor(const char* vendor);
    void SetVersion(const char* version);
    void SetCopyright(const char* copyright);
    void SetCategory(int category);

    // Takes the source's name, comment and objects factory silently, then its copyright, vendor,
    // short name (as the source answers it), version and category, each notifying when it
    // changes, and notifies once more at the end whatever changed.
    void Assign(const IConstFilterProductInfo& source);

private:
    // Stores the text and notifies when it differs from the stored one; false when equal.
    bool StoreText(Core::CCharString& stored, const char* text);

    Core::CCharString m_vendor;
    Core::CCharString m_shortName;
    Core::CCharString m_version;
    Core::CCharString m_copyright;
    int m_category;
};

} // namespace Tovik::Audio::DSP
