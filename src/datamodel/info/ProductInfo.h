#pragma once

#include "core/CharString.h"
#include "datamodel/info/ObjectInfo.h"

namespace Tovik::DataModel::Objects {

// Read-only description of a product (the plug-in, a filter, a hosted plug-in): the product name
// and comment of the object description, with the maker, a short name, a version and a copyright
// line. Filters' own product descriptions extend it. Built once and read afterwards; one thread at
// a time.
class IConstProductInfo : public virtual IConstObjectInfo {
public:
    // The maker's name; never null.
    virtual const char* GetVendor() const = 0;
    // The name for hosts with little room: the short name when one is set, else the product name.
    virtual const char* GetShortName() const = 0;
    // Null when the product has no version text.
    virtual const char* GetVersion() const = 0;
    // Null when the product has no copyright line.
    virtual const char* GetCopyright() const = 0;
};

// A standalone copy of a product's description (the about box keeps one).
//
// Ownership: every text is a private copy. Threads: not synchronised; one thread at a time, and
// listeners of the info-changed event run on the changing thread. Not for the audio thread.
class CProductInfo : public CObjectInfo,
                     public virtual IObjectInfo,
                     public virtual IConstProductInfo {
public:
    // No short name: GetShortName follows the product name. Null version or copyright stay absent.
    explicit CProductInfo(const char* vendor = nullptr, const char* name = nullptr,
                          const char* version = nullptr, const char* copyright = nullptr,
                          const char* comment = nullptr);
    // The source's texts as it answers them: its GetShortName becomes this description's own
    // short name, which then no longer follows the product name.
    explicit CProductInfo(const IConstProductInfo& other);
    CProductInfo(const CProductInfo& other);
    // Assign.
    CProductInfo& operator=(const CProductInfo& other);
    ~CProductInfo() override;

    const char* GetVendor() const override { return m_vendor; }
    const char* GetShortName() const override;
    const char* GetVersion() const override { return m_version; }
    const char* GetCopyright() const override { return m_copyright; }

    // A copy of the text (null makes it absent); always notifies.
    void SetVersion(const char* version);
    void SetCopyright(const char* copyright);

    // Copies every part of the source, each through its own setter, so listeners hear a
    // notification per part (comment, copyright, name, version always; short name and vendor
    // when they differ) and a final one.
    CProductInfo& Assign(const IConstProductInfo& other);

private:
    Core::CCharString m_vendor;
    char* m_version;
    char* m_copyright;
    Core::CCharString m_shortName;
};

} // namespace Tovik::DataModel::Objects
