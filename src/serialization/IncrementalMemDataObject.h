#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Tovik::Serialization {

// One recorded state of an undo history: an in-memory data stream written with a reference to
// the previous state. A value equal to the reference's value of the same name is not copied but
// shared with it (values are reference-counted nodes, freed by the last state that releases
// them), and the state records whether anything written differs from its reference, so that an
// unchanged state can be dropped. ComputeDifference puts what one state holds differently from
// another into a third object, flagged incremental when it left something out, so that a reader
// updates only those entries.
//
// Ownership: the state holds one reference to each of its value nodes. The reference state is
// borrowed: it must outlive the writes made against it (a history that drops the reference
// calls SetReference(null) first). The metadata is borrowed and handed to the values it creates.
// Threads: one thread, the history's. Allocates: not for the audio thread.
class CIncrementalMemDataObject : public virtual IReadWriteDataStream {
public:
    // Empty; unchanged while nothing written differs from the reference (false without one).
    CIncrementalMemDataObject(const CIncrementalMemDataObject* reference, bool incremental,
                              const Containers::IConstNamedAttributes* metadata);
    // Empty, without reference, neither unchanged nor incremental.
    explicit CIncrementalMemDataObject(const Containers::IConstNamedAttributes* metadata = nullptr);
    ~CIncrementalMemDataObject() override;

    CIncrementalMemDataObject(const CIncrementalMemDataObject&) = delete;
    CIncrementalMemDataObject& operator=(const CIncrementalMemDataObject&) = delete;

    // Replaces the reference and clears the unchanged flag.
    void SetReference(const CIncrementalMemDataObject* reference);
    // Sets the unchanged flag to whether there is a reference (before writing a state again).
    void ResetUnchangedFlag();
    bool IsUnchanged() const;
    // Fills output (created empty, without reference) with the entries that other holds
    // differently from this state; entries only this state holds are not represented. False,
    // filling nothing, unless one of the two is the other's reference.
    bool ComputeDifference(const CIncrementalMemDataObject& other,
                           CIncrementalMemDataObject& output) const;

    virtual bool HasValue(const char* name) const;
    // Releases every value and clears the unchanged flag.
    virtual void Clear();
    virtual bool RemoveValue(const char* name);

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

    // A value equal to the reference's value of that name shares the reference's node. A value
    // write that fails leaves no entry of that name; a null or empty name enters nothing and
    // leaves the unchanged flag as it was.
    // WriteObject keeps what the object wrote and returns the object's own result.
    bool WriteObject(const char* name, const ISerialize& object) override;
    bool WriteData(const char* name, const void* data, std::size_t size) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteInt64(const char* name, const std::int64_t& value) override;
    bool WriteInt(const char* name, const int& value) override;
    bool WriteBool(const char* name, const bool& value) override;

private:
    friend class CIncrementalDataBuffer;
    struct CEntries;

    const CIncrementalDataBuffer* Find(const char* name) const;
    template <class Equal, class Store>
    bool WriteValue(const char* name, Equal equal, Store store);
    void DiffInto(const CIncrementalMemDataObject& other, CIncrementalMemDataObject& output) const;

    const CIncrementalMemDataObject* m_reference;
    std::unique_ptr<CEntries> m_entries;
    bool m_unchanged;
    bool m_incremental;
    const Containers::IConstNamedAttributes* m_metadata;
};

} // namespace Tovik::Serialization
