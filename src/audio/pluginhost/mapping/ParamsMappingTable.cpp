/*
 * Keeps, for each control, the list of hosted parameters assigned to it, and saves, loads and
 * compares that table. Data is written at two levels, each a count followed by numbered objects:
 * entries within the map, records within an entry. Reading goes on past damaged items, while one
 * budget for entries and one for records, shared by the whole table, limit how much a stream can
 * make it take. AddRecord keeps to the same bounds, so a table it has filled can be read back.
 * Small adapter classes carry the entry list and the record budget through the stream's object
 * calls.
 */
#include "audio/pluginhost/mapping/ParamsMappingTable.h"

#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "serialization/DataStream.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Tovik::Audio::PluginHost {

namespace {

// These texts are part of the stored format, so changing one makes saved tables unreadable. Within
// "map" the entries are "mCount", "m0", "m1"; within an entry the records are "pCount", "p0",
// "p1".
constexpr const char* MappingTableMapEntry = "map";
constexpr const char* MappingTableEntriesPrefix = "m";
constexpr const char* MappingTableRecordsPrefix = "p";

template <class T>
bool WriteMappingList(Serialization::IWriteDataStream& stream, const char* prefix,
                      const std::vector<T>& items) {
    bool ok =
        stream.WriteInt((std::string(prefix) + "Count").c_str(), static_cast<int>(items.size()));
    // The earlier result stands behind the call on purpose: in front of it, && would skip the
    // remaining items after the first failure.
    for (std::size_t i = 0; i < items.size(); ++i)
        ok = stream.WriteObject((prefix + std::to_string(i)).c_str(), items[i]) && ok;
    return ok;
}

// Takes up to want positions from the budget; what it granted.
std::size_t TakeMappingBudget(std::size_t& budget, std::size_t want) {
    // With 5 left and 8 wanted, 5 are granted and none remain. The minimum also keeps the unsigned
    // budget from wrapping below zero.
    const std::size_t granted = std::min(budget, want);
    budget -= granted;
    return granted;
}

// Whether an item read only in part still holds something worth its place.
bool MappingItemHolds(const CParamsMappingTable::PluginParamIndexes& entry) {
    return !entry.IsEmpty();
}
// Record lists are not positional, so ReadMappingList does not use this answer for them; the
// overload exists because the template calls it for either type.
bool MappingItemHolds(const CParamsMappingTable::PluginParamIndex&) {
    return false;
}

// Reads the list's items (with readItem (name, item) -> bool), reading on past an item that
// fails (the framework's container reader would stop at it on a complete stream), so every
// readable item of a damaged list still arrives. An item the stream does not give keeps its
// earlier value where the list had one; beyond that no default stands in for it: a record is
// left out, and an entry (entries keep their places) only stands as an empty one before a later
// entry that holds something. At most the budget's positions are visited: a list that states
// more reads what is left and fails.
template <class T, class ReadItem>
bool ReadMappingList(const Serialization::IReadDataStream& stream, const char* prefix,
                     std::vector<T>& items, std::size_t& budget, bool positional,
                     ReadItem readItem) {
    auto name = [prefix](std::size_t i) {
        return prefix + std::to_string(i);
    };
    int count = 0;
    if (!stream.ReadInt((std::string(prefix) + "Count").c_str(), count)) {
        // Without a count, an incremental stream is a change to the present items: each is offered
        // its own data, and the list's length stays unless the budget cuts it. A complete stream
        // leaves the items untouched. Both cases return false, which the table and the entry turn
        // into success for an incremental stream.
        if (stream.IsIncremental()) {
            items.resize(TakeMappingBudget(budget, items.size()));
            for (std::size_t i = 0; i < items.size(); ++i)
                readItem(name(i).c_str(), items[i]);
        }
        return false;
    }
    // Tested while still signed, since -1 cast to size_t would be a huge count. The list keeps its
    // items when the count is refused.
    if (count < 0 || count > CParamsMappingTable::kMaxCount)
        return false;
    // If the stream states 10 and the budget has 4 left, reach is 4: four items are still read,
    // but the result is false from the start.
    const std::size_t reach = TakeMappingBudget(budget, static_cast<std::size_t>(count));
    bool ok = reach == static_cast<std::size_t>(count);
    std::vector<T> read;
    // The length a positional list keeps. It starts at what the list already had within reach and
    // grows to the last item that was read or holds something. For an empty list with count 4
    // where only item 1 is readable, it ends at 2: item 0 stays as an empty entry, items 2 and 3
    // are dropped.
    std::size_t held = std::min(items.size(), reach);
    for (std::size_t i = 0; i < reach; ++i) {
        const bool had = i < items.size();
        // The earlier item is the starting value, so an object that gives only some fields changes
        // only those.
        T item = had ? std::move(items[i]) : T();
        const bool itemRead = readItem(name(i).c_str(), item);
        ok = itemRead && ok;
        // A new record that cannot be read is left out, as a record's place means nothing. An
        // entry's place is its control's index, so it must not move up.
        if (!itemRead && !had && !positional)
            continue;
        read.push_back(std::move(item));
        if (itemRead || MappingItemHolds(read.back()))
            held = std::max(held, read.size());
    }
    if (positional)
        read.resize(held);
    // Earlier items past the stated count go with the old list.
    items = std::move(read);
    return ok;
}

// A stored position: missing or not finite counts as absent.
bool ReadMappingPosition(const Serialization::IReadDataStream& stream, const char* name,
                         double& value, double absent) {
    double read = 0.0;
    if (stream.ReadDouble(name, read) && std::isfinite(read)) {
        value = read;
        return true;
    }
    // In an incremental stream a missing value means unchanged, so only a complete one falls back
    // to the default.
    if (!stream.IsIncremental())
        value = absent;
    return false;
}

// Lets an ISerializable-shaped reader read with the table's shared budget.
template <class T>
class TMappingBudgetReader : public virtual Serialization::IDeSerialize {
public:
    // Holds references only, so target and budget must outlive it. What the target takes is
    // missing from the caller's budget afterwards.
    TMappingBudgetReader(T& target, std::size_t& budget)
        : m_target(target)
        , m_budget(budget) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return m_target.DeSerialize(stream, m_budget);
    }

private:
    T& m_target;
    std::size_t& m_budget;
};

class CMappingEntriesList : public virtual Serialization::ISerializable {
public:
    explicit CMappingEntriesList(std::vector<CParamsMappingTable::PluginParamIndexes>& entries)
        : m_entries(entries) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return WriteMappingList(stream, MappingTableEntriesPrefix, m_entries);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        // Each read of the table starts with full budgets. The record budget lives outside the
        // callback, so what one entry takes is gone for the next.
        std::size_t records = CParamsMappingTable::kMaxRecords;
        std::size_t entries = CParamsMappingTable::kMaxCount;
        return ReadMappingList(
            stream, MappingTableEntriesPrefix, m_entries, entries, true,
            [&](const char* name, CParamsMappingTable::PluginParamIndexes& entry) {
                TMappingBudgetReader reader(entry, records);
                // If the budget is unchanged after a failed read, the entry's reader took nothing
                // and its earlier records are not yet charged. With 3 places left and 5 earlier
                // records, the entry is cut to 3.
                const std::size_t before = records;
                if (stream.ReadObject(name, reader))
                    return true;
                // An entry the stream lacks stays as it was, and still counts in the table.
                if (records == before)
                    entry.records.resize(TakeMappingBudget(records, entry.records.size()));
                return false;
            });
    }

private:
    std::vector<CParamsMappingTable::PluginParamIndexes>& m_entries;
};

} // namespace

using PluginParamIndex = CParamsMappingTable::PluginParamIndex;
using PluginParamIndexes = CParamsMappingTable::PluginParamIndexes;

bool PluginParamIndex::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("pluginPropIndex", pluginPropIndex);
    ok = stream.WriteInt("paramIndex", paramIndex) && ok;
    ok = stream.WriteDouble("min", min) && ok;
    return stream.WriteDouble("max", max) && ok;
}

// Only the two indexes decide whether a record was read. Without min and max a complete stream
// gives the range 0 to 1. An incremental one may leave out either index as well.
bool PluginParamIndex::DeSerialize(const Serialization::IReadDataStream& stream) {
    bool ok = stream.ReadInt("pluginPropIndex", pluginPropIndex);
    ok = stream.ReadInt("paramIndex", paramIndex) && ok;
    ReadMappingPosition(stream, "min", min, 0.0);
    ReadMappingPosition(stream, "max", max, 1.0);
    return ok || stream.IsIncremental();
}

// Positions are compared exactly, so even the smallest difference in a range makes two records
// unequal.
bool operator==(const PluginParamIndex& a, const PluginParamIndex& b) {
    return a.pluginPropIndex == b.pluginPropIndex && a.paramIndex == b.paramIndex &&
           a.min == b.min && a.max == b.max;
}

// True means the pair is in the list afterwards, whether or not it was added just now. A record
// already there keeps its min and max, since only the two indexes are compared.
bool PluginParamIndexes::Add(int pluginPropIndex, int paramIndex) {
    for (const PluginParamIndex& record : records) {
        if (record.pluginPropIndex == pluginPropIndex && record.paramIndex == paramIndex)
            return true;
    }
    // The reader takes no longer list: one more would save, then reload empty.
    if (records.size() >= static_cast<std::size_t>(CParamsMappingTable::kMaxCount))
        return false;
    records.emplace_back(pluginPropIndex, paramIndex);
    return true;
}

// Removes each match, not just the first, because a list read from a stream is not checked for
// duplicates.
bool PluginParamIndexes::Remove(int pluginPropIndex, int paramIndex) {
    return std::erase_if(records, [&](const PluginParamIndex& record) {
               return record.pluginPropIndex == pluginPropIndex && record.paramIndex == paramIndex;
           }) > 0;
}

bool PluginParamIndexes::RemoveAll(int pluginPropIndex) {
    return std::erase_if(records, [&](const PluginParamIndex& record) {
               return record.pluginPropIndex == pluginPropIndex;
           }) > 0;
}

bool PluginParamIndexes::Serialize(Serialization::IWriteDataStream& stream) const {
    return WriteMappingList(stream, MappingTableRecordsPrefix, records);
}

// For an entry read on its own, which gets a full budget; within a table the other overload shares
// one among the entries.
bool PluginParamIndexes::DeSerialize(const Serialization::IReadDataStream& stream) {
    std::size_t budget = CParamsMappingTable::kMaxRecords;
    return DeSerialize(stream, budget);
}

bool PluginParamIndexes::DeSerialize(const Serialization::IReadDataStream& stream,
                                     std::size_t& budget) {
    const bool incremental = stream.IsIncremental();
    // A complete stream may give a single record directly in the entry instead of a counted list.
    // That form is chosen only when both indexes are present; otherwise the list is read. An
    // incremental stream goes straight to the list.
    if (!incremental) {
        int pluginPropIndex = -1;
        int paramIndex = -1;
        const bool hasPlugin = stream.ReadInt("pluginPropIndex", pluginPropIndex);
        if (stream.ReadInt("paramIndex", paramIndex) && hasPlugin) {
            // Cleared ahead of the checks: with -1 in either index the entry ends empty and still
            // counts as read.
            records.clear();
            if (pluginPropIndex == -1 || paramIndex == -1)
                return true;
            // Its record takes its place from the budget the new form's records share: past
            // the budget it is read no more than theirs would be.
            if (TakeMappingBudget(budget, 1) == 0)
                return false;
            PluginParamIndex record;
            // Reads the two indexes once more, this time together with min and max.
            record.DeSerialize(stream);
            records.push_back(record);
            return true;
        }
    }
    const bool ok = ReadMappingList(stream, MappingTableRecordsPrefix, records, budget, false,
                                    [&](const char* name, PluginParamIndex& record) {
                                        return stream.ReadObject(name, record);
                                    });
    // The list form can also carry a lone record with -1 in it. Dropping it leaves no records, so
    // the control does not look occupied.
    if (records.size() == 1 &&
        (records.front().pluginPropIndex == -1 || records.front().paramIndex == -1))
        records.clear();
    return ok || incremental;
}

const void* CParamsMappingTable::GetConstInterface(const char* interfaceGUID) const {
    // Callers cast the untyped pointer straight back to CParamsMappingTable, so it has to be made
    // from exactly that type.
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

void* CParamsMappingTable::GetInterface(const char* interfaceGUID) {
    return const_cast<void*>(std::as_const(*this).GetConstInterface(interfaceGUID));
}

DataModel::Objects::IDynamicPropertyValue* CParamsMappingTable::Clone() const {
    // The copy is made with new and passes to the caller, who has to delete it.
    return new CParamsMappingTable(*this);
}

bool CParamsMappingTable::IsEqual(const IDynamicPropertyValue& other) const {
    // A value of another type answers with null and so is unequal. Entries are compared by
    // position, so one more empty entry at the end makes two tables differ.
    const auto* table = static_cast<const CParamsMappingTable*>(other.GetConstInterface(ClassGUID));
    return table != nullptr && table->m_entries == m_entries;
}

bool CParamsMappingTable::Serialize(Serialization::IWriteDataStream& stream) const {
    // The adapter serves reading too and therefore wants a mutable vector. Here it is const, and
    // its Serialize only reads the entries.
    const CMappingEntriesList list(const_cast<std::vector<PluginParamIndexes>&>(m_entries));
    return stream.WriteObject(MappingTableMapEntry, list);
}

bool CParamsMappingTable::DeSerialize(const Serialization::IReadDataStream& stream) {
    CMappingEntriesList list(m_entries);
    return stream.ReadObject(MappingTableMapEntry, list) || stream.IsIncremental();
}

// Only enlarges: a smaller count changes nothing. A count past kMaxCount grows the table to that
// bound and returns false.
bool CParamsMappingTable::Grow(std::size_t count) {
    const std::size_t bounded = std::min(count, static_cast<std::size_t>(kMaxCount));
    if (bounded > m_entries.size())
        m_entries.resize(bounded);
    return count == bounded;
}

// Counted anew on each call, so code that edits an entry's records directly has no total to keep
// up to date.
std::size_t CParamsMappingTable::GetRecordCount() const {
    std::size_t count = 0;
    for (const PluginParamIndexes& entry : m_entries)
        count += entry.records.size();
    return count;
}

CParamsMappingTable::EAdded CParamsMappingTable::AddRecord(std::size_t entry, int pluginPropIndex,
                                                           int paramIndex) {
    if (entry >= static_cast<std::size_t>(kMaxCount))
        return EAdded::kFull;
    // Looked for before the record bound is tested, so a pair that is already there is not
    // reported as full in a table at its limit.
    if (entry < m_entries.size()) {
        for (const PluginParamIndex& record : m_entries[entry].records)
            if (record.pluginPropIndex == pluginPropIndex && record.paramIndex == paramIndex)
                return EAdded::kThere;
    }
    if (GetRecordCount() >= kMaxRecords)
        return EAdded::kFull;
    // The entry index is below kMaxCount here, so growing reaches it. Adding to entry 3 of a table
    // with 2 entries makes 4, with entry 2 left empty. The refusals above come first and leave the
    // size as it was.
    Grow(entry + 1);
    return m_entries[entry].Add(pluginPropIndex, paramIndex) ? EAdded::kAdded : EAdded::kFull;
}

} // namespace Tovik::Audio::PluginHost

// Explicit instantiation creates the factory's members for this type here, static ones included,
// without any code having to use them.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::PluginHost::CParamsMappingTable,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
