#pragma once

#include "datamodel/info/ObjectInfo.h"

namespace Tovik::DataModel::Objects {

// Read-only description of a model string: the object description plus the default text to which
// the string resets.
class IConstStringInfo : public virtual IConstObjectInfo {
public:
    // The default text ("" when none was set); it belongs to the description.
    virtual const char* GetDefault() const = 0;
};

// Writable description of a model string. Every setter notifies, even without a change.
class IStringInfo : public virtual IConstStringInfo, public virtual IObjectInfo {
public:
    using IObjectInfo::Set;

    // A copy of the text is kept; null makes the default absent (read back as "").
    virtual void SetDefault(const char* text) = 0;
    // Copies name, comment, (a clone of) the factory and the default; notifies once.
    virtual void Set(const IConstStringInfo& other) = 0;
};

// The description of a model string (a preset name, a file path, a label a skin edits).
//
// Ownership: the default text is a private copy. Threads: not synchronised; one thread at a time,
// listeners run on the changing thread. Not for the audio thread (setters allocate).
class CStringInfo : public CObjectInfo,
                    public virtual IStringInfo,
                    public virtual IConstStringInfo {
public:
    explicit CStringInfo(const char* name = nullptr, const char* comment = nullptr,
                         const char* defaultText = nullptr,
                         const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    CStringInfo(const CStringInfo& other);
    // Copies everything and notifies once.
    CStringInfo& operator=(const CStringInfo& other);
    ~CStringInfo() override;

    const char* GetDefault() const override;
    void SetDefault(const char* text) override;

    using CObjectInfo::Set;
    void Set(const IConstStringInfo& other) override;

    // Set of IStringInfo with the other description: element copier of description vectors.
    using CObjectInfo::Assign;
    CStringInfo& Assign(const CStringInfo& other);
    void AssignFrom(const IConstStringInfo& other);

private:
    char* m_default = nullptr;
};

} // namespace Tovik::DataModel::Objects
