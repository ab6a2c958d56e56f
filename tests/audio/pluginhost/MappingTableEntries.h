#pragma once

// A parameter mapping table as the tests write and read it: per entry, its records as
// (plug-in index, parameter index) pairs.

#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "math/functions/DynamicPropertyValue.h"

#include <utility>
#include <vector>

namespace Tovik::Testing {

using MappingEntries = std::vector<std::vector<std::pair<int, int>>>;

// Sets a table of these entries on the property.
template <class Property>
void StoreMappingEntries(Property& property, const MappingEntries& entries) {
    Audio::PluginHost::CParamsMappingTable table;
    table.Grow(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (const auto& [plugin, param] : entries[i])
            table.GetEntry(i).Add(plugin, param);
    property.SetValue(table);
}

// The entries of the table the property holds; none without a table.
template <class Property>
MappingEntries ReadMappingEntries(const Property& property) {
    using Audio::PluginHost::CParamsMappingTable;
    const auto* table = static_cast<const CParamsMappingTable*>(
        property.GetValue().GetConstInterface(CParamsMappingTable::ClassGUID));
    MappingEntries entries;
    for (std::size_t i = 0; table != nullptr && i < table->GetEntryCount(); ++i) {
        entries.emplace_back();
        for (const auto& record : table->GetEntry(i).records)
            entries.back().emplace_back(record.pluginPropIndex, record.paramIndex);
    }
    return entries;
}

} // namespace Tovik::Testing
