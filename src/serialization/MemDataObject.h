#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Tovik::Serialization {

// The in-memory data stream: named entries, each holding one typed value (a CDataBuffer),
// nested objects being memory data objects of their own. It carries copies of state, values
// held by script and skin objects, and anything that must be written once and read back later.
//
// Writes replace any entry of the same name (whatever its type); a write under a null or empty
// name stores nothing. Reads answer only for the type stored: no conversion. The object is never
// incremental.
//
// Two written forms: Serialize / DeSerialize use the self-describing form (an "ids" list of the
// entry names and a "data" object holding each entry's "type" and "value"); CMemDataObjectWriter
// writes the plain form (every entry under its own name with the write of its type), which the
// ordinary reads read back. The copy constructor copies through the plain form.
//
// Ownership: the object owns its entries and their values; the metadata is borrowed, must
// outlive the object and is handed to every value a write creates. Threads: one thread at a time;
// callers that share an object provide the lock. Allocates: not for the audio thread.
class CMemDataObject : public virtual IReadWriteDataStream, public virtual ISerializable {
public:
    explicit CMemDataObject(const Containers::IConstNamedAttributes* metadata = nullptr);
    // A deep copy: the other's metadata and a copy of every entry that can be written (entries
    // of type None and Strings without text are left out).
    CMemDataObject(const CMemDataObject& other);
    CMemDataObject& operator=(const CMemDataObject&) = delete;
    ~CMemDataObject() override;

    // False for a null or empty name.
    virtual bool HasValue(const char* name) const;
    // Deletes the entry and its value when present; always true.
    virtual bool RemoveValue(const char* name);
    virtual void Clear();

    bool IsIncremental() const override;
    bool ReadObject(const char* name, IDeSerialize& object) const override;
    bool ReadData(const char* name, void*& data, std::size_t& size) const override;
    bool ReadDataWithIntSize(const char* name, void*& data, int& size) const override;
    bool ReadString(const char* name, char*& text) const override;
    bool ReadDouble(const char* name, double& value) const override;
    bool ReadFloat(const char* name, float& value) const override;
    bool ReadInt64(const char* name, std::int64_t& value) const override;
    bool ReadInt(const char* name, int& value) const override;
    bool ReadBool(const char* name, bool& value) const override;
    bool ReadDataIntoBuffer(const char* name, void* buffer, std::size_t& size) const override;
    const Containers::IConstNamedAttributes* GetMetadata() const override;

    // Each write removes the entry of that name first, so a failed write leaves none. The result
    // is the value's own, also under an empty name that stores nothing. WriteObject succeeds
    // whatever the object's Serialize returns: the entries it wrote are kept.
    bool WriteObject(const char* name, const ISerialize& object) override;
    bool WriteData(const char* name, const void* data, std::size_t size) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteInt64(const char* name, const std::int64_t& value) override;
    bool WriteInt(const char* name, const int& value) override;
    bool WriteBool(const char* name, const bool& value) override;

    // The self-describing form. The result of DeSerialize is whether the "ids" list was read.
    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(const IReadDataStream& stream) override;

private:
    friend class CMemDataObjectWriter;
    class CMemDataSerializer;
    class CMemDataDeSerializer;
    struct CEntries;

    const CDataBuffer* Find(const char* name) const;
    CDataBuffer* Find(const char* name);
    template <class Store>
    bool Write(const char* name, Store store);

    bool m_incremental = false;
    std::unique_ptr<CEntries> m_entries;
    const Containers::IConstNamedAttributes* m_metadata;
};

// Writes the entries of a memory data object in the plain form: each under its own name with
// the write of its type, nested objects again in the plain form. The result is the AND of the
// entry writes; bound to null it writes nothing and fails. Borrows the object.
class CMemDataObjectWriter : public virtual ISerialize {
public:
    explicit CMemDataObjectWriter(const CMemDataObject* object);

    bool Serialize(IWriteDataStream& stream) const override;

private:
    const CMemDataObject* m_object;
};

} // namespace Tovik::Serialization
