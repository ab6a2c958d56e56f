#pragma once

#include "serialization/DataStream.h"

namespace Tovik::Serialization {

// A stream that holds nothing: every read fails and every write is dropped. Readers run on it to
// apply their "missing entry" rules to everything at once (on a complete stream each value goes
// back to its default, on an incremental one nothing changes), with the context attributes of
// the document they stand in for.
//
// The attributes are borrowed and outlive the stream. Stateless after construction: any thread.
class CEmptyDataObject : public virtual IReadWriteDataStream {
public:
    explicit CEmptyDataObject(bool incremental,
                              const Containers::IConstNamedAttributes* metadata = nullptr)
        : m_incremental(incremental)
        , m_metadata(metadata) {}

    bool IsIncremental() const override { return m_incremental; }
    bool ReadObject(const char*, IDeSerialize&) const override { return false; }
    bool ReadData(const char*, void*&, std::size_t&) const override { return false; }
    bool ReadDataWithIntSize(const char*, void*&, int&) const override { return false; }
    bool ReadString(const char*, char*&) const override { return false; }
    bool ReadDouble(const char*, double&) const override { return false; }
    bool ReadFloat(const char*, float&) const override { return false; }
    bool ReadInt64(const char*, std::int64_t&) const override { return false; }
    bool ReadInt(const char*, int&) const override { return false; }
    bool ReadBool(const char*, bool&) const override { return false; }
    bool ReadDataIntoBuffer(const char*, void*, std::size_t&) const override { return false; }

    bool WriteObject(const char*, const ISerialize&) override { return false; }
    bool WriteData(const char*, const void*, std::size_t) override { return false; }
    bool WriteString(const char*, const char*) override { return false; }
    bool WriteDouble(const char*, const double&) override { return false; }
    bool WriteFloat(const char*, const float&) override { return false; }
    bool WriteInt64(const char*, const std::int64_t&) override { return false; }
    bool WriteInt(const char*, const int&) override { return false; }
    bool WriteBool(const char*, const bool&) override { return false; }

    // Both sides report the same attributes.
    const Containers::IConstNamedAttributes* GetMetadata() const override { return m_metadata; }

private:
    bool m_incremental;
    const Containers::IConstNamedAttributes* m_metadata;
};

} // namespace Tovik::Serialization
