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

constexpr const char* MappingTableMapEntry = "map";
constexpr const char* MappingTableEntriesPrefix = "m";
constexpr const char* MappingTableRecordsPrefix = "p";

template <class T>
bool WriteMappingList(Serialization::IWriteDataStream& stream, const char* prefix,
                      const std::vector<T>& items) {
    bool ok =
        stream.WriteInt((std::string(prefix) + "Count").c_str(), static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        ok = stream.WriteObject((prefix + std::to_string(i)).c_str(), items[i]) && ok;
    return ok;
}

// Reads on past an item that fails (the framework's container reader would stop at it on a
// complete stream), so every readable item of a damaged list still arrives.
template <class T>
bool ReadMappingList(const Serialization::IReadDataStream& stream, const char* prefix,
                     std::vector<T>& items) {
    int count = 0;
    if (!stream.ReadInt((std::string(prefix) + "Count").c_str(), count)) {
        if (stream.IsIncremental()) {
            for (std::size_t i = 0; i < items.size(); ++i)
                stream.ReadObject((prefix + std::to_string(i)).c_str(), items[i]);
        }
        return false;
    }
    if (count < 0 || count > CParamsMappingTable::kMaxCount)
        return false;
    items.resize(static_cast<std::size_t>(count));
    bool ok = true;
    for (std::size_t i = 0; i < items.size(); ++i)
        ok = stream.ReadObject((prefix + std::to_string(i)).c_str(), items[i]) && ok;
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
    if (!stream.IsIncremental())
        value = absent;
    return false;
}

class CMappingEntriesList : public virtual Serialization::ISerializable {
public:
    explicit CMappingEntriesList(std::vector<CParamsMappingTable::PluginParamIndexes>& entries)
        : m_entries(entries) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return WriteMappingList(stream, MappingTableEntriesPrefix, m_entries);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return ReadMappingList(stream, MappingTableEntriesPrefix, m_entries);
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

bool PluginParamIndex::DeSerialize(const Serialization::IReadDataStream& stream) {
    bool ok = stream.ReadInt("pluginPropIndex", pluginPropIndex);
    ok = stream.ReadInt("paramIndex", paramIndex) && ok;
    ReadMappingPosition(stream, "min", min, 0.0);
    ReadMappingPosition(stream, "max", max, 1.0);
    return ok || stream.IsIncremental();
}

bool operator==(const PluginParamIndex& a, const PluginParamIndex& b) {
    return a.pluginPropIndex == b.pluginPropIndex && a.paramIndex == b.paramIndex &&
           a.min == b.min && a.max == b.max;
}

void PluginParamIndexes::Add(int pluginPropIndex, int paramIndex) {
    for (const PluginParamIndex& record : records) {
        if (record.pluginPropIndex == pluginPropIndex && record.paramIndex == paramIndex)
            return;
    }
    records.emplace_back(pluginPropIndex, paramIndex);
}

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

bool PluginParamIndexes::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    if (!incremental) {
        int pluginPropIndex = -1;
        int paramIndex = -1;
        const bool hasPlugin = stream.ReadInt("pluginPropIndex", pluginPropIndex);
        if (stream.ReadInt("paramIndex", paramIndex) && hasPlugin) {
            records.clear();
            if (pluginPropIndex != -1 && paramIndex != -1) {
                PluginParamIndex record;
                record.DeSerialize(stream);
                records.push_back(record);
            }
            return true;
        }
    }
    const bool ok = ReadMappingList(stream, MappingTableRecordsPrefix, records);
    if (records.size() == 1 &&
        (records.front().pluginPropIndex == -1 || records.front().paramIndex == -1))
        records.clear();
    return ok || incremental;
}

const void* CParamsMappingTable::GetConstInterface(const char* interfaceGUID) const {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

void* CParamsMappingTable::GetInterface(const char* interfaceGUID) {
    return const_cast<void*>(std::as_const(*this).GetConstInterface(interfaceGUID));
}

DataModel::Objects::IDynamicPropertyValue* CParamsMappingTable::Clone() const {
    return new CParamsMappingTable(*this);
}

bool CParamsMappingTable::IsEqual(const IDynamicPropertyValue& other) const {
    const auto* table = static_cast<const CParamsMappingTable*>(other.GetConstInterface(ClassGUID));
    return table != nullptr && table->m_entries == m_entries;
}

bool CParamsMappingTable::Serialize(Serialization::IWriteDataStream& stream) const {
    const CMappingEntriesList list(const_cast<std::vector<PluginParamIndexes>&>(m_entries));
    return stream.WriteObject(MappingTableMapEntry, list);
}

bool CParamsMappingTable::DeSerialize(const Serialization::IReadDataStream& stream) {
    CMappingEntriesList list(m_entries);
    return stream.ReadObject(MappingTableMapEntry, list) || stream.IsIncremental();
}

void CParamsMappingTable::Grow(std::size_t count) {
    if (count > m_entries.size())
        m_entries.resize(count);
}

} // namespace Tovik::Audio::PluginHost

template class Tovik::Runtime::TStaticFactory<Tovik::Audio::PluginHost::CParamsMappingTable,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
