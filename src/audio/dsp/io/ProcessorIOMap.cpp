/*
 * Keeps, for inputs and outputs separately, which host channel each plug-in channel uses, and
 * answers the question in both directions. The count and the forward map of a direction, with the
 * mute flag, are the persistent state: they are what is compared, copied and stored. The reverse
 * table and the stream slots are working data derived from them, so every change to a map or count
 * must be followed by a rebuild. Setters ignore values out of range, and lookups answer -1 for
 * them.
 */
#include "audio/dsp/io/ProcessorIOMap.h"

#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"

#include <algorithm>

namespace Tovik::Audio::DSP {

namespace {

// A count of -1 differs from 0: both leave the map empty, but growing from -1 to 2 fills in {0,
// 1}, while growing from 0 to 2 gives {-1, -1}.
bool IsValidCount(int count) {
    return count >= -1 && count <= CProcessorIOMap::kMaxChannels;
}

bool IsValidChannel(int channel) {
    return channel >= -1 && channel < CProcessorIOMap::kMaxChannels;
}

void ResizeStreamMapper(Containers::TVectorMapper<IAudioStream>& streams, int count) {
    const int size = std::max(count, 0);
    // The old count has to be read before SetSize, as it marks where the added slots begin; those
    // are cleared and the earlier ones keep their streams.
    const int previous = streams.GetCount();
    streams.SetSize(size, true);
    for (int index = previous; index < size; ++index)
        streams[index] = {};
}

using CIntArrayWriter = Serialization::TStdContainerSerializer<std::vector<int>>;
using CIntArrayReader = Serialization::TStdContainerDeSerializer<int, std::vector<int>>;

} // namespace

CProcessorIOMap::CProcessorIOMap(const CProcessorIOMap& other) {
    *this = other;
}

CProcessorIOMap& CProcessorIOMap::operator=(const CProcessorIOMap& other) {
    if (this == &other)
        return *this;
    // Only persistent state is taken from the source. Its stream slots are not copied; this
    // object's own are resized to the new counts.
    m_inputs.count = other.m_inputs.count;
    m_inputs.map = other.m_inputs.map;
    m_outputs.count = other.m_outputs.count;
    m_outputs.map = other.m_outputs.map;
    m_muteUnusedChannels = other.m_muteUnusedChannels;
    m_inputs.RebuildWorkingData();
    m_outputs.RebuildWorkingData();
    ResizeEmptyStreams();
    return *this;
}

bool CProcessorIOMap::operator==(const CProcessorIOMap& other) const {
    // The reverse tables are left out because equal maps can have tables of different length: one
    // that was edited may keep trailing -1 entries that a fresh rebuild would not create.
    return m_inputs.count == other.m_inputs.count && m_outputs.count == other.m_outputs.count &&
           m_inputs.map == other.m_inputs.map && m_outputs.map == other.m_outputs.map &&
           m_muteUnusedChannels == other.m_muteUnusedChannels;
}

void CProcessorIOMap::SDirection::SetCount(int newCount) {
    if (newCount == count || !IsValidCount(newCount))
        return;
    const int size = std::max(newCount, 0);
    map.resize(static_cast<std::size_t>(size), -1);
    ResizeStreamMapper(streams, newCount);
    // Coming from -1, the direction starts as the identity, which is its own inverse, so the map
    // serves as the reverse table too.
    if (count == -1) {
        for (int index = 0; index < size; ++index)
            map[static_cast<std::size_t>(index)] = index;
        reverse = map;
        count = newCount;
        return;
    }
    // Added entries are -1 and need no room in the reverse table, so it keeps its size and is
    // refilled to drop the entries cut off.
    count = newCount;
    RebuildReverse();
}

void CProcessorIOMap::SDirection::SetChannel(int index, int channel) {
    if (index < 0 || index >= static_cast<int>(map.size()) || !IsValidChannel(channel))
        return;
    // The whole table is refilled because host channels may be shared. With map {1, 1} the reverse
    // is {-1, 1}; moving index 1 to channel 0 must bring index 0 back for channel 1, giving {1,
    // 0}.
    map[static_cast<std::size_t>(index)] = channel;
    if (channel >= static_cast<int>(reverse.size()))
        reverse.resize(static_cast<std::size_t>(channel) + 1);
    RebuildReverse();
}

int CProcessorIOMap::SDirection::GetChannel(int index) const noexcept {
    if (count == -1 || index < 0 || index >= static_cast<int>(map.size()))
        return -1;
    return map[static_cast<std::size_t>(index)];
}

int CProcessorIOMap::SDirection::GetPluginChannel(int hostChannel) const noexcept {
    if (hostChannel < 0 || hostChannel >= static_cast<int>(reverse.size()))
        return -1;
    return reverse[static_cast<std::size_t>(hostChannel)];
}

void CProcessorIOMap::SDirection::RebuildReverse() {
    std::fill(reverse.begin(), reverse.end(), -1);
    // The count and the map length come from separate fields of a stored record, so the smaller
    // one bounds the loop. At count -1 it does not run and the table stays all -1. When indices
    // share a channel, the highest wins.
    const int used = std::min(count, static_cast<int>(map.size()));
    for (int index = 0; index < used; ++index) {
        const int channel = map[static_cast<std::size_t>(index)];
        if (channel >= 0 && channel < static_cast<int>(reverse.size()))
            reverse[static_cast<std::size_t>(channel)] = index;
    }
}

void CProcessorIOMap::SDirection::RebuildWorkingData() {
    ResizeStreamMapper(streams, count);
    int largest = -1;
    const int used = std::min(count, static_cast<int>(map.size()));
    for (int index = 0; index < used; ++index)
        largest = std::max(largest, map[static_cast<std::size_t>(index)]);
    // Map {3, -1, 0} with count 3 has the largest channel 3, so the table gets four entries and
    // becomes {2, -1, -1, 0}. Without mapped channels it is empty.
    reverse.assign(static_cast<std::size_t>(largest + 1), -1);
    RebuildReverse();
}

void CProcessorIOMap::ResizeEmptyStreams() {
    // A count of -1 must become 0 before the cast, which would otherwise turn it into a huge size.
    m_emptyStreams.resize(static_cast<std::size_t>(std::max(m_outputs.count, 0)));
}

void CProcessorIOMap::SetInputsCount(int count) {
    m_inputs.SetCount(count);
}

void CProcessorIOMap::SetOutputsCount(int count) {
    m_outputs.SetCount(count);
    ResizeEmptyStreams();
}

int CProcessorIOMap::GetInputChannel(int index) const noexcept {
    return m_inputs.GetChannel(index);
}

int CProcessorIOMap::GetOutputChannel(int index) const noexcept {
    return m_outputs.GetChannel(index);
}

void CProcessorIOMap::SetInputChannel(int index, int channel) {
    m_inputs.SetChannel(index, channel);
}

void CProcessorIOMap::SetOutputChannel(int index, int channel) {
    m_outputs.SetChannel(index, channel);
}

int CProcessorIOMap::GetPluginInput(int hostChannel) const noexcept {
    return m_inputs.GetPluginChannel(hostChannel);
}

int CProcessorIOMap::GetPluginOutput(int hostChannel) const noexcept {
    return m_outputs.GetPluginChannel(hostChannel);
}

bool CProcessorIOMap::Serialize(Serialization::IWriteDataStream& stream) const {
    stream.WriteInt("inputsCount", m_inputs.count);
    bool ok = stream.WriteInt("outputsCount", m_outputs.count);
    // Each map write stands left of the && so that it runs even after an earlier failure.
    if (m_inputs.count >= 0)
        ok = stream.WriteObject("inputsMap", CIntArrayWriter(m_inputs.map, "in")) && ok;
    if (m_outputs.count >= 0)
        ok = stream.WriteObject("outputsMap", CIntArrayWriter(m_outputs.map, "out")) && ok;
    return stream.WriteBool("muteUnusedChannels", m_muteUnusedChannels) && ok;
}

bool CProcessorIOMap::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    // Read into the persistent fields of a copy, so that a record out of range never reaches the
    // working data.
    int inputs = m_inputs.count;
    int outputs = m_outputs.count;
    std::vector<int> inputMap = m_inputs.map;
    std::vector<int> outputMap = m_outputs.map;
    bool mute = m_muteUnusedChannels;

    stream.ReadInt("inputsCount", inputs);
    bool ok = stream.ReadInt("outputsCount", outputs);
    auto readMap = [&](int count, const char* name, const char* prefix, std::vector<int>& map) {
        // A negative count has no map in the record, so its absence is not a failure.
        if (count < 0) {
            map.clear();
            return;
        }
        CIntArrayReader reader(map, prefix);
        ok = stream.ReadObject(name, reader) && ok;
    };
    readMap(inputs, "inputsMap", "in", inputMap);
    readMap(outputs, "outputsMap", "out", outputMap);
    if (!stream.ReadBool("muteUnusedChannels", mute) && !incremental)
        mute = false;

    // The check comes before any rebuild because the largest channel decides the size of the
    // reverse table.
    const bool inRange = IsValidCount(inputs) && IsValidCount(outputs) &&
                         std::all_of(inputMap.begin(), inputMap.end(), IsValidChannel) &&
                         std::all_of(outputMap.begin(), outputMap.end(), IsValidChannel);
    if (!inRange) {
        // A rejected full record resets the object to its defaults; a rejected incremental one
        // leaves it as it was.
        if (!incremental)
            *this = CProcessorIOMap();
        return false;
    }

    m_inputs.count = inputs;
    m_inputs.map = std::move(inputMap);
    m_outputs.count = outputs;
    m_outputs.map = std::move(outputMap);
    m_muteUnusedChannels = mute;
    m_inputs.RebuildWorkingData();
    m_outputs.RebuildWorkingData();
    ResizeEmptyStreams();
    // An incremental record may omit fields, which then keep their present values, so a failed
    // read does not count against it.
    return ok || incremental;
}

} // namespace Tovik::Audio::DSP
