/*
 * Exposes a filter's internal state as a property value backed by an XML document. Reading the
 * property makes the filter write its state into the stored value's document; storing a value
 * makes the filter read that value's document before the base class keeps it. Both directions
 * reach the document through the GUID-keyed interface calls and hold the same optional lock while
 * the filter works.
 */
#include "audio/plugin/DSPStateProperty.h"

#include "core/ScopedLock.h"

#include "audio/dsp/filter/Filter.h"
#include "core/Lock.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"

#include <memory>

namespace Tovik::Audio::Plugin {

namespace {

constexpr const char* kRootName = "Root";
constexpr const char* kDataEntry = "data";

bool SameGUID(const char* guid, const char* expected) {
    return guid && Core::StringUtils::AreEqual(guid, expected);
}

} // namespace

CDSPStatePropertyValue::CDSPStatePropertyValue()
    : m_stateData(kRootName, Serialization::CXmlDataObject::kAttributeMode) {}

CDSPStatePropertyValue::CDSPStatePropertyValue(const CDSPStatePropertyValue& other)
    : m_stateData(other.m_stateData) {}

const void* CDSPStatePropertyValue::GetConstInterface(const char* interfaceGUID) const {
    // The cast to the interface comes before the conversion to void*, because callers cast the
    // result straight back to that interface and a base's address can differ from the whole
    // object's.
    if (SameGUID(interfaceGUID, kReadStreamGUID))
        return static_cast<const Serialization::IReadDataStream*>(&m_stateData);
    return nullptr;
}

void* CDSPStatePropertyValue::GetInterface(const char* interfaceGUID) {
    if (SameGUID(interfaceGUID, kWriteStreamGUID))
        return static_cast<Serialization::IWriteDataStream*>(&m_stateData);
    return nullptr;
}

bool CDSPStatePropertyValue::Serialize(Serialization::IWriteDataStream& stream) const {
    char* text = nullptr;
    if (!m_stateData.ToString(text))
        return stream.WriteString(kDataEntry, "");
    const std::unique_ptr<char[]> owned(text);
    return stream.WriteString(kDataEntry, text);
}

bool CDSPStatePropertyValue::DeSerialize(const Serialization::IReadDataStream& stream) {
    char* text = nullptr;
    if (stream.ReadString(kDataEntry, text)) {
        const std::unique_ptr<char[]> owned(text);
        if (m_stateData.Parse(text))
            return true;
        // A failed parse leaves no element at all; an empty root keeps the value usable.
        Reset();
        return stream.IsIncremental();
    }
    if (stream.IsIncremental())
        return true;
    Reset();
    return false;
}

DataModel::Objects::IDynamicPropertyValue* CDSPStatePropertyValue::Clone() const {
    return new CDSPStatePropertyValue(*this);
}

void CDSPStatePropertyValue::Reset() {
    // The element name repeats kRootName, so a reset document has the same root as a newly built
    // one.
    m_stateData.Parse("<Root/>");
}

CDSPStateProperty::CDSPStateProperty(DSP::IFilter* filter, Core::ILock* stateLock)
    : m_filter(filter)
    , m_stateLock(stateLock) {
    // Both members are set by now, and virtual calls made from here resolve to this class's own
    // overrides.
    const CDSPStatePropertyValue empty;
    SetValue(empty);
}

const DataModel::Objects::IDynamicPropertyValue& CDSPStateProperty::GetValue() const {
    System::CScopedOptionalLock guard(m_stateLock);
    Serialization::ISerializable* state = m_filter ? m_filter->GetInternalDSPState() : nullptr;
    if (state) {
        // The property owns its current value; refreshing it with the filter's state is what a
        // read of this property means.
        auto& current = const_cast<DataModel::Objects::IDynamicPropertyValue&>(GetStoredValue());
        auto* stream = static_cast<Serialization::IWriteDataStream*>(
            current.GetInterface(CDSPStatePropertyValue::kWriteStreamGUID));
        // A stored value of another class may offer no write stream; it is then returned as it was
        // stored.
        if (stream)
            state->Serialize(*stream);
    }
    return GetStoredValue();
}

void CDSPStateProperty::StoreValue(const DataModel::Objects::IDynamicPropertyValue& value) {
    {
        // The inner scope releases the lock before the base class stores the value, so that store
        // does not run under this guard.
        System::CScopedOptionalLock guard(m_stateLock);
        Serialization::ISerializable* state = m_filter ? m_filter->GetInternalDSPState() : nullptr;
        const auto* stream = static_cast<const Serialization::IReadDataStream*>(
            value.GetConstInterface(CDSPStatePropertyValue::kReadStreamGUID));
        if (state && stream)
            state->DeSerialize(*stream);
    }
    CCaptureCustomProperty::StoreValue(value);
}

} // namespace Tovik::Audio::Plugin

// Explicit instantiation generates the factory's members for this value class here, although
// nothing else in this source file uses them.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::Plugin::CDSPStatePropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
