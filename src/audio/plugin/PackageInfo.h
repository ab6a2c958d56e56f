#pragma once

#include "core/CharString.h"

namespace Tovik::Audio::Plugin {

// Names the plug-in's package: its maker, its name and an additional text that tells packages of
// one product apart. The data paths name the user's folders after it, and the editor shows it.
class IPackageInfo {
public:
    // Never null; "" when the text is empty.
    virtual const char* GetVendor() const = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetAdditionalText() const = 0;
    virtual ~IPackageInfo() = default;
};

// The package information as a value: private copies of the three texts. Built by the product's
// plug-in definition at library load and copied by each plug-in instance. Not synchronised: built
// and assigned on one thread, read by any once it no longer changes. Not for the audio thread.
class CPackageInfo : public virtual IPackageInfo {
public:
    // Null texts read as "".
    explicit CPackageInfo(const char* vendor = nullptr, const char* name = nullptr,
                          const char* additionalText = nullptr);
    CPackageInfo(const CPackageInfo& other) = default;
    CPackageInfo& operator=(const CPackageInfo& other) = default;
    ~CPackageInfo() override = default;

    const char* GetVendor() const override { return m_vendor; }
    const char* GetName() const override { return m_name; }
    const char* GetAdditionalText() const override { return m_additionalText; }

    // Copies the other's texts: vendor, name, then additional text.
    void Assign(const IPackageInfo& other);

private:
    Core::CCharString m_vendor;
    Core::CCharString m_name;
    Core::CCharString m_additionalText;
};

} // namespace Tovik::Audio::Plugin
