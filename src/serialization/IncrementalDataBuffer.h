#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"
#include "serialization/TypedValue.h"

#include <cstddef>
#include <cstdint>

namespace Tovik::Serialization {

// One typed value of an incremental state (CIncrementalMemDataObject): the types of CDataBuffer,
// with nested objects held as incremental states. Leaner than CDataBuffer: it does not serialize
// itself. Once written, a value is shared between states and never modified again.
//
// Ownership: owns its value (bytes, text or nested state); borrows the metadata, which it hands
// to the nested states it creates. Threads: the thread of the history that owns the states.
class CIncrementalDataBuffer final {
public:
    explicit CIncrementalDataBuffer(std::size_t size = 0,
                                    const Containers::IConstNamedAttributes* metadata = nullptr);
    ~CIncrementalDataBuffer();

    CIncrementalDataBuffer(const CIncrementalDataBuffer&) = delete;
    CIncrementalDataBuffer& operator=(const CIncrementalDataBuffer&) = delete;

    // Reads answer only for the type held, as those of CDataBuffer.
    virtual bool ReadObject(IDeSerialize& object) const;
    virtual bool ReadData(void*& data, std::size_t& size) const;
    virtual bool ReadDataWithIntSize(void*& data, int& size) const;
    virtual bool ReadString(char*& text) const;
    virtual bool ReadDouble(double& value) const;
    virtual bool ReadFloat(float& value) const;
    virtual bool ReadInt64(std::int64_t& value) const;
    virtual bool ReadInt(int& value) const;
    virtual bool ReadBool(bool& value) const;
    virtual bool ReadDataIntoBuffer(void* buffer, std::size_t& size) const;

    // Replaces the value with a new nested state written by the object, with the nested state of
    // the reference value (when that is an object) as its reference. unchanged receives whether
    // everything the object wrote equals the reference. The result is the object's own.
    virtual bool WriteObject(const ISerialize& object, const CIncrementalDataBuffer* referenceValue,
                             bool& unchanged);
    // Null data with a non-zero size is refused.
    virtual bool WriteData(const void* data, std::size_t size);
    virtual bool WriteString(const char* text);
    virtual bool WriteDouble(const double& value);
    virtual bool WriteFloat(const float& value);
    virtual bool WriteInt64(const std::int64_t& value);
    virtual bool WriteInt(const int& value);
    virtual bool WriteBool(const bool& value);

    // Same type, same size and equal stored bytes (the same nested state for objects).
    virtual bool IsEqual(const CIncrementalDataBuffer& other) const;
    // As CDataBuffer's: two NaNs are equal, a NaN never equals a number.
    virtual bool IsEqualData(const void* data, std::size_t size) const;
    virtual bool IsEqualString(const char* text) const;
    virtual bool IsEqualDouble(const double& value) const;
    virtual bool IsEqualFloat(const float& value) const;
    virtual bool IsEqualInt64(const std::int64_t& value) const;
    virtual bool IsEqualInt(const int& value) const;
    virtual bool IsEqualBool(const bool& value) const;

private:
    friend class CIncrementalMemDataObject;

    Detail::TTypedValue<CIncrementalMemDataObject> m_value;
    const Containers::IConstNamedAttributes* m_metadata;
};

} // namespace Tovik::Serialization
