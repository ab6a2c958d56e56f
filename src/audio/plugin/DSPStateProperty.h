#pragma once

#include "datamodel/capture/CaptureCustomProperty.h"
#include "math/functions/DynamicPropertyValue.h"
#include "serialization/xml/XmlDataObject.h"

namespace Tovik::Core {
class ILock;
} // namespace Tovik::Core

namespace Tovik::Audio::DSP {
class IFilter;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {

// A filter's internal DSP state as a custom-property value: an XML document (root "Root",
// attribute mode) that the filter writes its state into and reads it back from. The value hands
// out the document as a read stream (kReadStreamGUID, const) and as a write stream
// (kWriteStreamGUID); every other GUID answers null. Stored as the one string "data" holding the
// document's compact text.
//
// Never equal to another value, so every assignment counts as a change. One thread at a time
// (the owning property's); allocates, so not for the audio thread.
class CDSPStatePropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}";
    static constexpr const char* kReadStreamGUID = "{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}";
    static constexpr const char* kWriteStreamGUID = "{CD005E7F-EAE4-446C-9C58-0792258FEE3A}";

    CDSPStatePropertyValue();
    // A copy of the other's document (through its text).
    CDSPStatePropertyValue(const CDSPStatePropertyValue& other);
    CDSPStatePropertyValue& operator=(const CDSPStatePropertyValue&) = delete;
    ~CDSPStatePropertyValue() override = default;

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;

    // Writes "data" = the document's text ("" when it cannot be printed).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Parses "data" into the document. Text that is no document leaves an empty "Root" and fails
    // unless the stream is incremental; a missing entry empties the document and fails on a
    // complete stream, and keeps it on an incremental one.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    const char* GetClassGUID() const override { return ClassGUID; }

    DataModel::Objects::IDynamicPropertyValue* Clone() const override;
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue&) const override { return false; }

    Serialization::CXmlDataObject& GetStateData() { return m_stateData; }

private:
    // Replaces the document with an empty "Root".
    void Reset();

    Serialization::CXmlDataObject m_stateData;
};

// The custom property through which the editor sees a filter's internal DSP state. It stores no
// state of its own between accesses: reading the value first lets the filter write its current
// state into it, setting a value first lets the filter read its state from the new value. Both
// run under the state lock, which the state document and the per-block state update take too.
// A value that is no CDSPStatePropertyValue leaves the filter alone and is stored as it is.
//
// Ownership: the filter and the lock are borrowed and outlive the property. Threads: any thread
// that may take the state lock; not for the audio thread.
class CDSPStateProperty : public DataModel::Objects::CCaptureCustomProperty {
public:
    // Starts with an empty value, set through the property's own setter, so the filter reads its
    // state from an empty document. The lock may be null.
    CDSPStateProperty(DSP::IFilter* filter, Core::ILock* stateLock);

    const DataModel::Objects::IDynamicPropertyValue& GetValue() const override;

protected:
    void StoreValue(const DataModel::Objects::IDynamicPropertyValue& value) override;

private:
    DSP::IFilter* m_filter;
    Core::ILock* m_stateLock;
};

// What the editor asks to make a DSP state property of the instance; the caller owns it.
class ICustomPropertyFactory {
public:
    virtual DataModel::ICaptureCustomProperty* CreateCustomProperty() = 0;
    virtual ~ICustomPropertyFactory() = default;
};

} // namespace Tovik::Audio::Plugin
