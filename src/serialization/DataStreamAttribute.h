#pragma once

#include "core/CharString.h"
#include "serialization/DataStream.h"

namespace Tovik::Serialization {

// Binds one named entry of a stream as a holder, so that a value serializer (IValueSerialize,
// IValueDeSerialize) reads or writes that entry. Every holder operation is the stream's operation
// of the same kind for the stored name. With an empty name, ReadObject / WriteObject let the
// object use the stream itself.
//
// Borrows the stream; keeps its own copy of the name. One thread at a time.
class CReadDataStreamAttribute : public virtual IReadDataHolder {
public:
    CReadDataStreamAttribute(const IReadDataStream* stream, const char* name);

    bool IsIncremental() const override;
    bool ReadObject(IDeSerialize& object) const override;
    bool ReadData(void*& data, std::size_t& size) const override;
    bool ReadDataWithIntSize(void*& data, int& size) const override;
    bool ReadString(char*& text) const override;
    bool ReadDouble(double& value) const override;
    bool ReadFloat(float& value) const override;
    bool ReadInt64(std::int64_t& value) const override;
    bool ReadInt(int& value) const override;
    bool ReadBool(bool& value) const override;
    const Containers::IConstNamedAttributes* GetMetadata() const override;

private:
    const IReadDataStream* m_stream;
    Core::CCharString m_name;
};

class CWriteDataStreamAttribute : public virtual IWriteDataHolder {
public:
    CWriteDataStreamAttribute(IWriteDataStream* stream, const char* name);

    bool WriteObject(const ISerialize& object) override;
    bool WriteData(const void* data, std::size_t size) override;
    bool WriteString(const char* text) override;
    bool WriteDouble(const double& value) override;
    bool WriteFloat(const float& value) override;
    bool WriteInt64(const std::int64_t& value) override;
    bool WriteInt(const int& value) override;
    bool WriteBool(const bool& value) override;

private:
    IWriteDataStream* m_stream;
    Core::CCharString m_name;
};

} // namespace Tovik::Serialization
