/*
 * Holds one typed value and passes reads, writes and comparisons on to m_value, the scalar ones
 * with the type code they stand for. Writing an object takes more steps: it builds a fresh nested
 * state, lets the object serialize itself into it and reports whether that matched a reference
 * value. A buffer is filled before states share it; after that only its const methods may be used,
 * since a change would show in every state that shares it.
 */
#include "serialization/IncrementalDataBuffer.h"

#include "serialization/IncrementalMemDataObject.h"

namespace Tovik::Serialization {

using namespace Detail;

CIncrementalDataBuffer::CIncrementalDataBuffer(std::size_t size,
                                               const Containers::IConstNamedAttributes* metadata)
    : m_value(size)
    , m_metadata(metadata) {}

// Defined here, where the nested state's type is complete, because destroying m_value may have to
// delete a nested state.
CIncrementalDataBuffer::~CIncrementalDataBuffer() = default;

bool CIncrementalDataBuffer::ReadObject(IDeSerialize& object) const {
    CIncrementalMemDataObject* nested = m_value.GetObject();
    return nested && object.DeSerialize(*nested);
}

bool CIncrementalDataBuffer::ReadData(void*& data, std::size_t& size) const {
    return m_value.LoadData(data, size);
}

bool CIncrementalDataBuffer::ReadDataWithIntSize(void*& data, int& size) const {
    return m_value.LoadDataWithIntSize(data, size);
}

bool CIncrementalDataBuffer::ReadString(char*& text) const {
    return m_value.LoadString(text);
}

bool CIncrementalDataBuffer::ReadDouble(double& value) const {
    return m_value.Load(kFloat64, value);
}

bool CIncrementalDataBuffer::ReadFloat(float& value) const {
    return m_value.Load(kFloat32, value);
}

bool CIncrementalDataBuffer::ReadInt64(std::int64_t& value) const {
    return m_value.Load(kInt64, value);
}

bool CIncrementalDataBuffer::ReadInt(int& value) const {
    return m_value.Load(kInt32, value);
}

bool CIncrementalDataBuffer::ReadBool(bool& value) const {
    return m_value.Load(kBool, value);
}

bool CIncrementalDataBuffer::ReadDataIntoBuffer(void* buffer, std::size_t& size) const {
    return m_value.LoadDataIntoBuffer(buffer, size);
}

bool CIncrementalDataBuffer::WriteObject(const ISerialize& object,
                                         const CIncrementalDataBuffer* referenceValue,
                                         bool& unchanged) {
    // A missing reference and one holding another type both give null. The nested state then
    // starts with its unchanged flag false, so unchanged comes out false whatever the object
    // writes.
    const CIncrementalMemDataObject* nestedReference =
        referenceValue ? referenceValue->m_value.GetObject() : nullptr;
    auto* nested = new CIncrementalMemDataObject(nestedReference, false, m_metadata);
    // m_value takes ownership before the object writes, so the nested state is not leaked if
    // Serialize throws. The raw pointer stays usable for the steps below.
    m_value.AdoptObject(nested);
    const bool written = object.Serialize(*nested);
    // Read only after Serialize, because a differing write clears the flag along the way.
    unchanged = nested->IsUnchanged();
    // The reference served only the writing: this value is never written again, and the
    // reference's value may go before it does.
    nested->m_reference = nullptr;
    return written;
}

bool CIncrementalDataBuffer::WriteData(const void* data, std::size_t size) {
    // Unlike the writes below, which report true, this one can be refused, and the owning state
    // then drops the new value.
    return m_value.StoreData(data, size);
}

bool CIncrementalDataBuffer::WriteString(const char* text) {
    m_value.StoreString(text);
    return true;
}

bool CIncrementalDataBuffer::WriteDouble(const double& value) {
    m_value.Store(kFloat64, value);
    return true;
}

bool CIncrementalDataBuffer::WriteFloat(const float& value) {
    m_value.Store(kFloat32, value);
    return true;
}

bool CIncrementalDataBuffer::WriteInt64(const std::int64_t& value) {
    m_value.Store(kInt64, value);
    return true;
}

bool CIncrementalDataBuffer::WriteInt(const int& value) {
    m_value.Store(kInt32, value);
    return true;
}

bool CIncrementalDataBuffer::WriteBool(const bool& value) {
    m_value.Store(kBool, value);
    return true;
}

bool CIncrementalDataBuffer::IsEqual(const CIncrementalDataBuffer& other) const {
    return m_value.IsEqual(other.m_value);
}

bool CIncrementalDataBuffer::IsEqualData(const void* data, std::size_t size) const {
    return m_value.IsEqualData(data, size);
}

bool CIncrementalDataBuffer::IsEqualString(const char* text) const {
    return m_value.IsEqualString(text);
}

bool CIncrementalDataBuffer::IsEqualDouble(const double& value) const {
    // The floating types use IsEqualNumber because of NaN: a NaN compared with a stored NaN counts
    // as equal here, although == would deny it. Integers and bools have no such case and use
    // IsEqualValue.
    return m_value.IsEqualNumber(kFloat64, value);
}

bool CIncrementalDataBuffer::IsEqualFloat(const float& value) const {
    return m_value.IsEqualNumber(kFloat32, value);
}

bool CIncrementalDataBuffer::IsEqualInt64(const std::int64_t& value) const {
    return m_value.IsEqualValue(kInt64, value);
}

bool CIncrementalDataBuffer::IsEqualInt(const int& value) const {
    return m_value.IsEqualValue(kInt32, value);
}

bool CIncrementalDataBuffer::IsEqualBool(const bool& value) const {
    return m_value.IsEqualValue(kBool, value);
}

} // namespace Tovik::Serialization
