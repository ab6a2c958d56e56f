/*
 * Holds the global preferences in memory and carries them to and from an XML settings file.
 * SetParamsInfo has to run before Load, because it sizes the record collections and reading fills
 * only slots that exist. Load puts back the default skin, mappings and refresh rate and then lays
 * the file's values over them through DeSerialize; Save writes what Serialize produces. The skin
 * path and each direction's records have a lock of their own, while the scalars are atomics. The
 * default-mapping methods take a direction's lock that SetParamsInfo and Load already hold, so
 * these locks must allow re-entry by the same thread.
 */
#include "audio/plugin/AudioPluginDefaultSettings.h"

#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "datamodel/info/PositionMapper.h"
#include "serialization/DataStream.h"
#include "serialization/xml/XmlDataObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Tovik::Audio::Plugin {
namespace {

// Written to each file and tested in DeSerialize: a full document below 3 gets the default refresh
// rate, and one below 4 gets no program-change channel. A new field that old files lack needs a
// higher number and a test like these.
constexpr int kVersion = 4;
// The writer and the reader both build their entry names from this prefix, so changing it makes
// stored lists unreadable.
constexpr const char* kItemName = "item";
constexpr int kControllersPerChannel = 128;
constexpr int kChannels = 16;

using System::CScopedLock;

// The default mapping: controller numbers counted from (channel, number), wrapping to the next
// channel after 127 and from channel 16 back to 1; the range spans the whole parameter.
void SetDefaultMapping(IMIDICCSettings& settings, const IConstParamsInfo& infos, int channel,
                       int number, bool automation) {
    const int count = std::min(settings.GetCount(), infos.GetCount());
    for (int i = 0; i < count; ++i) {
        IMIDICCSetting* setting = settings.GetItem(i);
        const DataModel::Objects::IConstParamInfo* info = infos.GetItem(i);
        // A skipped entry uses up no controller number, so the numbers stay consecutive over the
        // entries that are filled.
        if (!setting || !info)
            continue;
        // Starting from the current record keeps the fields not assigned below, such as the curve.
        SMIDICCRecord record = setting->GetRecord();
        record.channel = channel;
        record.number = number;
        record.midiEnabled = false;
        record.automationEnabled = automation;
        const DataModel::Objects::IParamPositionMapper& mapper = *info->GetPositionMapper();
        // Positions 0 and 1 are the ends of the parameter's travel, so the range is stored in the
        // parameter's own units.
        record.min = mapper.PositionToValue(0.0);
        record.max = mapper.PositionToValue(1.0);
        setting->SetRecord(record);
        // Starting at channel 1, number 0, index 127 gets channel 1, number 127, and index 128
        // gets channel 2, number 0. All 16 channels hold 16 x 128 = 2048 assignments; index 2048
        // is back at channel 1, number 0 and shares it with index 0.
        if (++number == kControllersPerChannel) {
            number = 0;
            if (++channel > kChannels)
                channel = 1;
        }
    }
}

// A direction's records as a stored list: "itemCount", then "item0", "item1", ...
template <class TRecords>
class TRecordListWriter : public virtual Serialization::ISerialize {
public:
    explicit TRecordListWriter(const TRecords& records)
        : m_records(records) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        const int count = m_records.GetCount();
        bool ok = stream.WriteInt((std::string(kItemName) + "Count").c_str(), count);
        // The write stands before "&& ok", so a failed item does not keep the later ones from
        // being written.
        for (int i = 0; i < count; ++i)
            ok = stream.WriteObject((kItemName + std::to_string(i)).c_str(), m_records[i]) && ok;
        return ok;
    }

private:
    // Only a reference: the writer serves a single WriteObject call, made while the caller holds
    // the lock of these records.
    const TRecords& m_records;
};

// Reads the list into the records there are: their count is the parameters', never the file's.
template <class TRecords>
class TRecordListReader : public virtual Serialization::IDeSerialize {
public:
    explicit TRecordListReader(TRecords& records)
        : m_records(records) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        bool ok = true;
        // Items beyond the parameter count are never asked for, and a failed item does not stop
        // the ones after it.
        for (int i = 0; i < m_records.GetCount(); ++i)
            ok = stream.ReadObject((kItemName + std::to_string(i)).c_str(), m_records[i]) && ok;
        // An incremental stream may leave items out, so gaps count as failure only in a full
        // document.
        return ok || stream.IsIncremental();
    }

private:
    TRecords& m_records;
};

// -1 means none, 0 any channel, and 1 to 16 a single channel.
bool IsProgramChangeChannel(int channel) {
    return channel >= -1 && channel <= kChannels;
}

// Going through CCharString gives the caller the same kind of buffer as GetSkinFile, to be freed
// in the same way.
char* Duplicate(const char* text) {
    return Core::CCharString(text).Duplicate();
}

} // namespace

CAudioPluginDefaultSettings::CAudioPluginDefaultSettings(const IAudioPluginDataPath* dataPath)
    : m_dataPath(dataPath)
    , m_skinFile(dataPath ? dataPath->GetDefaultSkinFilePath() : nullptr) {
    // The data paths know the data folder beside the library; without them it is asked for.
    if (dataPath) {
        m_dataFolder = dataPath->GetDataFolder();
    } else {
        char* folder = nullptr;
        System::GetModuleDataFolderPath(folder);
        m_dataFolder.Attach(folder);
    }
}

void CAudioPluginDefaultSettings::SetDefaultOutputRefreshRate(double rate) {
    // The current rate stays as it is. Load and old documents copy this value later, so it has to
    // be set before Load to have an effect there.
    m_defaultOutputRefreshRate = rate;
}

void CAudioPluginDefaultSettings::SetParamsInfo(const IConstParamsInfo& inputInfos,
                                                const IConstParamsInfo& outputInfos) {
    // One direction's descriptions and records, sized to its parameters and given the default
    // mapping in one step under the direction's lock (the two directions keep records of their
    // own kinds).
    using SetDefaults = void (CAudioPluginDefaultSettings::*)(IMIDICCSettings&);
    const auto describe = [this](const IConstParamsInfo& source, CParamsInfo& infos, auto& records,
                                 System::CCriticalSection& lock, SetDefaults setDefaults) {
        CScopedLock locked(lock);
        const int count = source.GetCount();
        infos.SetSize(count, true);
        for (int i = 0; i < count; ++i) {
            if (const DataModel::Objects::IConstParamInfo* info = source.GetItem(i))
                infos[i].Set(*info);
        }
        // The descriptions must be complete by now: the default mapping takes its count and ranges
        // from them.
        records.SetSize(count, true);
        (this->*setDefaults)(records);
    };
    // The directions are handled one after the other, so the two locks are never held together
    // here.
    describe(inputInfos, m_inputParamsInfo, m_inputCCSettings, m_inputLock,
             &CAudioPluginDefaultSettings::SetDefaultInputCCSettings);
    describe(outputInfos, m_outputParamsInfo, m_outputCCSettings, m_outputLock,
             &CAudioPluginDefaultSettings::SetDefaultOutputCCSettings);
}

void CAudioPluginDefaultSettings::Load() {
    const char* file = m_dataPath ? m_dataPath->GetGlobalSettingsFilePath() : "";
    // Without a file path Load ends before the reset, and the current values stay.
    if (!file || !*file)
        return;
    Serialization::CXmlDataObject document("Root", Serialization::CXmlDataObject::kAttributeMode);
    {
        // Each block releases its lock before the next one is taken, which keeps to one lock at a
        // time and rules out a lock-order deadlock between these three.
        CScopedLock lock(m_skinLock);
        m_skinFile = m_dataPath->GetDefaultSkinFilePath();
    }
    {
        CScopedLock lock(m_inputLock);
        SetDefaultInputCCSettings(m_inputCCSettings);
    }
    {
        CScopedLock lock(m_outputLock);
        SetDefaultOutputCCSettings(m_outputCCSettings);
    }
    // Stored directly instead of through SetOutputRefreshRate, so loading raises no refresh-rate
    // event.
    m_outputRefreshRate = m_defaultOutputRefreshRate.load();
    // Whatever the root element is called, its attributes and children are read.
    if (StateDocument::LoadDocumentFile(document, file))
        DeSerialize(document);
}

void CAudioPluginDefaultSettings::Save() {
    const char* file = m_dataPath ? m_dataPath->GetGlobalSettingsFilePath() : "";
    if (!file || !*file)
        return;
    std::unique_ptr<char[]> folder(System::CPath(file).GetFolder());
    // The folder has to exist before the file can be written, as on a user's first save.
    if (!folder || !folder[0] || !System::CreateFolderRecursive(folder.get()))
        return;
    Serialization::CXmlDataObject document("GlobalSettings",
                                           Serialization::CXmlDataObject::kAttributeMode);
    // Serialize takes the locks in turn, so a change made by another thread meanwhile may be in
    // one section and not in another.
    Serialize(document);
    document.SaveFile(file);
}

void CAudioPluginDefaultSettings::SetSkinFile(const char* path) {
    CScopedLock lock(m_skinLock);
    m_skinFile = path;
}

void CAudioPluginDefaultSettings::SetInputCCSettings(const IConstMIDICCSettings& settings) {
    CScopedLock lock(m_inputLock);
    CopyMIDICCSettings(settings, m_inputCCSettings);
    // Fires on each call, even when the copied records equal the old ones. As the lock is still
    // held, a listener must not wait for another thread that needs it.
    m_inputChanged.Notify();
}

void CAudioPluginDefaultSettings::SetOutputCCSettings(const IConstMIDICCSettings& settings) {
    CScopedLock lock(m_outputLock);
    CopyMIDICCSettings(settings, m_outputCCSettings);
    m_outputChanged.Notify();
}

void CAudioPluginDefaultSettings::SetOutputRefreshRate(double rate) {
    // NaN compares unequal to everything: it is refused rather than stored.
    if (std::isnan(rate) || rate == m_outputRefreshRate.load())
        return;
    m_outputRefreshRate = rate;
    m_outputRefreshRateChanged.Notify();
}

void CAudioPluginDefaultSettings::SetProgramChangeChannel(int channel) {
    m_programChangeChannel = channel;
}

void CAudioPluginDefaultSettings::SetMIDIOutForInputParamsEnabled(bool enabled) {
    // Exchange returns the previous value, so setting the same state again notifies nobody.
    if (m_midiOutForInputParamsEnabled.exchange(enabled) != enabled)
        m_midiOutChanged.Notify();
}

void CAudioPluginDefaultSettings::GetSkinFile(char*& path) {
    CScopedLock lock(m_skinLock);
    // The copy is made under the lock, so a SetSkinFile on another thread cannot replace the text
    // halfway through.
    path = m_skinFile.Duplicate();
}

void CAudioPluginDefaultSettings::GetInputCCSettings(IMIDICCSettings& settings) {
    CScopedLock lock(m_inputLock);
    CopyMIDICCSettings(m_inputCCSettings, settings);
}

void CAudioPluginDefaultSettings::GetOutputCCSettings(IMIDICCSettings& settings) {
    CScopedLock lock(m_outputLock);
    CopyMIDICCSettings(m_outputCCSettings, settings);
}

void CAudioPluginDefaultSettings::GetDefaultSkinFile(char*& path) {
    // No lock is needed, since the data paths keep their texts unchanged for their whole life.
    path = Duplicate(m_dataPath ? m_dataPath->GetDefaultSkinFilePath() : nullptr);
}

void CAudioPluginDefaultSettings::SetDefaultInputCCSettings(IMIDICCSettings& settings) {
    CScopedLock lock(m_inputLock);
    // The smaller count decides, so a short caller list is mapped as few parameters even when the
    // plug-in has many.
    const int count = std::min(settings.GetCount(), m_inputParamsInfo.GetCount());
    // Few parameters answer on any channel, one controller each; many count through the
    // channels from channel 1.
    const bool fewParams = count < kControllersPerChannel;
    // With 127 parameters this gives channel 0 (any), numbers 0 to 126, and never reaches the
    // wrap. With 128 it gives channel 1, numbers 0 to 127.
    SetDefaultMapping(settings, m_inputParamsInfo, fewParams ? 0 : 1, 0, true);
}

void CAudioPluginDefaultSettings::SetDefaultOutputCCSettings(IMIDICCSettings& settings) {
    CScopedLock lock(m_outputLock);
    // Outputs start at number 1, so index 126 gets number 127 and index 127 moves to channel 2,
    // number 0.
    SetDefaultMapping(settings, m_outputParamsInfo, 1, 1, false);
}

bool CAudioPluginDefaultSettings::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("version", kVersion);
    {
        CScopedLock lock(m_skinLock);
        // Inside the data folder the path is kept relative, so a moved installation finds it.
        System::CPath skin(m_skinFile);
        // Works on a local copy; the path in memory stays absolute.
        skin.MakeRelative(m_dataFolder);
        ok = stream.WriteString("skinFile", skin.GetString()) && ok;
    }
    {
        CScopedLock lock(m_inputLock);
        ok = stream.WriteObject("inputCCSettings", TRecordListWriter(m_inputCCSettings)) && ok;
    }
    {
        CScopedLock lock(m_outputLock);
        ok = stream.WriteObject("outputCCSettings", TRecordListWriter(m_outputCCSettings)) && ok;
    }
    ok = stream.WriteDouble("outputRefreshRate", m_outputRefreshRate.load()) && ok;
    ok = stream.WriteInt("programChangeChannel", m_programChangeChannel.load()) && ok;
    ok = stream.WriteBool("midiOutForInputParamsEnabled", m_midiOutForInputParamsEnabled.load()) &&
         ok;
    return ok;
}

bool CAudioPluginDefaultSettings::DeSerialize(const Serialization::IReadDataStream& stream) {
    // An incremental stream carries just some of the values: what it lacks keeps its current
    // setting and is not reported as a failure.
    const bool incremental = stream.IsIncremental();
    // 0 lies below both version tests further down, so a document counts as the oldest kind unless
    // the read supplies a number.
    int version = 0;
    bool ok = stream.ReadInt("version", version);

    char* text = nullptr;
    if (stream.ReadString("skinFile", text)) {
        System::CPath skin;
        // The buffer passes from the stream to the path and on to m_skinFile by Attach and Detach,
        // so it is neither copied nor freed here. The path work is done before the lock is taken.
        skin.Attach(text);
        if (skin.MakeAbsolute(m_dataFolder))
            skin.Normalize();
        CScopedLock lock(m_skinLock);
        m_skinFile.Attach(skin.Detach());
    } else {
        // The stored skin stays; only the result records the missing entry.
        ok = false;
    }
    {
        CScopedLock lock(m_inputLock);
        TRecordListReader list(m_inputCCSettings);
        ok = stream.ReadObject("inputCCSettings", list) && ok;
    }
    {
        CScopedLock lock(m_outputLock);
        TRecordListReader list(m_outputCCSettings);
        ok = stream.ReadObject("outputCCSettings", list) && ok;
    }

    // In a full document older than 3 even a stored rate is ignored, and the result is not marked
    // as failed for it.
    if (version < 3 && !incremental) {
        m_outputRefreshRate = m_defaultOutputRefreshRate.load();
    } else {
        double rate = 0.0;
        // The rate divides time into refreshes: only a positive finite rate is taken.
        const bool read = stream.ReadDouble("outputRefreshRate", rate);
        // A stored rate of 0 or -10 makes the result false and leaves the current rate, which
        // during Load is the default set just before.
        if (read && std::isfinite(rate) && rate > 0.0)
            m_outputRefreshRate = rate;
        ok = read && rate > 0.0 && std::isfinite(rate) && ok;
    }
    if (version < 4 && !incremental) {
        m_programChangeChannel = -1;
    } else {
        int channel = 0;
        const bool read = stream.ReadInt("programChangeChannel", channel);
        // A stored 16 is taken, while 17 becomes -1 and makes the result false. If the entry is
        // missing, the current channel stays.
        if (read)
            m_programChangeChannel = IsProgramChangeChannel(channel) ? channel : -1;
        ok = read && IsProgramChangeChannel(channel) && ok;
    }
    bool midiOut = false;
    // A full document without this switch turns it off, and its absence does not count as an
    // error.
    if (stream.ReadBool("midiOutForInputParamsEnabled", midiOut))
        m_midiOutForInputParamsEnabled = midiOut;
    else if (!incremental)
        m_midiOutForInputParamsEnabled = false;

    // False means that something was missing or refused, not that nothing changed: the values that
    // were accepted are already in place. Load ignores the result and so keeps whatever could be
    // read.
    return ok || incremental;
}

} // namespace Tovik::Audio::Plugin
