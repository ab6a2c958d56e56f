#pragma once

#include "math/functions/DynamicPropertyValue.h"

#include <cstddef>
#include <vector>

namespace Tovik::Audio::PluginHost {

// Which parameters of hosted plug-ins are assigned to which mapping controls of a skin: entry i
// belongs to control i and holds the records of the hosted parameters assigned to it, each naming
// its plug-in by the owning load-plugin action's mapping index. It is the value of a custom
// property: users clone the stored table, edit the clone and store it, never the stored value.
//
// Stored as the object "map" holding "mCount" and the entries "m0", "m1", ...; an entry holds
// "pCount" and the records "p0", "p1", ...; a record its four fields. An entry may also stand in
// the older form, one record's fields directly in it. A stored count below 0 or above kMaxCount
// fails that list's read and leaves the list as it was. A read keeps only what the stream holds
// (no default stands in for an item it lacks) and visits at most kMaxCount entries and
// kMaxRecords records in all, those of the older form included, so a small document that states
// huge counts stays small and fast, and a table read always reads back as it is saved.
//
// No lock: one thread at a time (the owning property's). Not for the audio thread.
class CParamsMappingTable : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}";
    static constexpr int kMaxCount = 4096;
    // The records of one table, all entries together.
    static constexpr std::size_t kMaxRecords = 4096;

    // One assignment; min and max are the hosted parameter's positions that span the control.
    class PluginParamIndex : public virtual Serialization::ISerializable {
    public:
        PluginParamIndex() = default;
        PluginParamIndex(int pluginPropIndex, int paramIndex, double min = 0.0, double max = 1.0)
            : pluginPropIndex(pluginPropIndex)
            , paramIndex(paramIndex)
            , min(min)
            , max(max) {}
        PluginParamIndex(const PluginParamIndex&) = default;
        PluginParamIndex& operator=(const PluginParamIndex&) = default;

        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // True when both indexes were read, or the stream is incremental. A missing or
        // non-finite "min" or "max" becomes 0.0 or 1.0 on a complete stream and stays on an
        // incremental one.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;

        friend bool operator==(const PluginParamIndex& a, const PluginParamIndex& b);

        int pluginPropIndex = -1;
        int paramIndex = -1;
        double min = 0.0;
        double max = 1.0;
    };

    // The records of one control, in insertion order.
    class PluginParamIndexes : public virtual Serialization::ISerializable {
    public:
        PluginParamIndexes() = default;
        PluginParamIndexes(const PluginParamIndexes&) = default;
        PluginParamIndexes& operator=(const PluginParamIndexes&) = default;

        // Appends {pluginPropIndex, paramIndex, 0.0, 1.0} unless a record with both indexes is
        // there; true when it is there afterwards, false (nothing changed) when the entry holds
        // kMaxCount records already (a read would refuse a longer list). A table's record
        // bound is AddRecord's.
        bool Add(int pluginPropIndex, int paramIndex);
        // Removes every record with both indexes; true when one went. The others keep their order.
        bool Remove(int pluginPropIndex, int paramIndex);
        // Removes every record of the plug-in; true when one went.
        bool RemoveAll(int pluginPropIndex);
        bool IsEmpty() const { return records.empty(); }

        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // Reads the older one-record form first (complete streams only), else the records list.
        // A single record without a plug-in or a parameter leaves the entry empty.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;
        // The same, visiting at most budget record positions; budget is lowered by those
        // visited (the table's read shares one budget among its entries).
        bool DeSerialize(const Serialization::IReadDataStream& stream, std::size_t& budget);

        friend bool operator==(const PluginParamIndexes& a, const PluginParamIndexes& b) {
            return a.records == b.records;
        }

        std::vector<PluginParamIndex> records;
    };

    CParamsMappingTable() = default;
    CParamsMappingTable(const CParamsMappingTable& other) = default;
    CParamsMappingTable& operator=(const CParamsMappingTable&) = default;

    // The table itself for exactly its class GUID; null for anything else, null included.
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }

    IDynamicPropertyValue* Clone() const override;
    // Equal when other is a mapping table with the same entries and the same records in order
    // (all four fields), so storing an unchanged copy is not taken for a change.
    bool IsEqual(const IDynamicPropertyValue& other) const override;

    // True when every write succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // True when "map" read, or the stream is incremental. Without "map" on a complete stream the
    // entries stay as they were.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    std::size_t GetEntryCount() const { return m_entries.size(); }
    const PluginParamIndexes& GetEntry(std::size_t index) const { return m_entries[index]; }
    PluginParamIndexes& GetEntry(std::size_t index) { return m_entries[index]; }
    // Grows the table to count entries (new ones empty), up to kMaxCount; never shrinks it.
    // False when count is beyond kMaxCount (the table grows to kMaxCount).
    bool Grow(std::size_t count);
    // The records of all entries.
    std::size_t GetRecordCount() const;

    enum class EAdded { kAdded, kThere, kFull };
    // Adds the record to the entry (growing the table to it) within what a read of the table
    // takes back: kFull, nothing changed, when the entry is beyond kMaxCount, holds kMaxCount
    // records, or the table holds kMaxRecords records; kThere when the entry has it already.
    EAdded AddRecord(std::size_t entry, int pluginPropIndex, int paramIndex);

private:
    std::vector<PluginParamIndexes> m_entries;
};

} // namespace Tovik::Audio::PluginHost
