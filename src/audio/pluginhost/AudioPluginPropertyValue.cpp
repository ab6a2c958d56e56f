/*
 * Holds a hosted plug-in with its settings and passes changes of them on to its processor. The
 * host's record arrives through Init, is adjusted by the configuration object that ConnectMetadata
 * obtains, and is merged with the I/O map in InitPlugin, which makes the one call to the
 * processor's Init. The plug-in and the configuration sit in reference-counted holders that copies
 * share, while the settings are copied. SetPlugin only installs a plug-in, so InitPlugin must
 * follow for the stored settings to reach it.
 */
#include "audio/pluginhost/AudioPluginPropertyValue.h"

#include "audio/dsp/AudioInitConfig.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/IOConfigurationQueries.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/pluginhost/AudioPluginWrapper.h"
#include "audio/pluginhost/FactoryObjectHolder.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "serialization/DataStream.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Tovik::Audio::PluginHost {

namespace {

using Plugin::IAudioPlugin;

bool IsPluginValueGUID(const char* guid, const char* expected) {
    return guid && Core::StringUtils::AreEqual(guid, expected);
}

using CPluginItem = Core::MTRefCountItem<IAudioPlugin*, Core::OwnedPtr<IAudioPlugin>>;
using CConfigItem =
    Core::MTRefCountItem<DSP::IAudioInitConfig*, TFactoryObjectHolder<DSP::IAudioInitConfig>>;

// A count of -1 means every channel, so a value the host has not initialised yet does not limit
// the plug-in.
DSP::CAudioSettingsRecord MakeDefaultSettings() {
    DSP::CAudioSettingsRecord settings;
    settings.connectedInputsCount = -1;
    settings.connectedOutputsCount = -1;
    return settings;
}

// Null when the plug-in, its processor or the process information is missing, so that callers need
// to test only one pointer.
const DSP::IProcessInfo* ProcessInfoOf(IAudioPlugin* plugin) {
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    return processor ? processor->GetProcessInfo() : nullptr;
}

} // namespace

CAudioPluginPropertyValue::CAudioPluginPropertyValue()
    : m_effective(MakeDefaultSettings())
    , m_requested(MakeDefaultSettings()) {}

// The settings of the two values can part ways afterwards, but the plug-in stays one instance:
// InitPlugin on either value re-initialises the same processor.
CAudioPluginPropertyValue::CAudioPluginPropertyValue(const CAudioPluginPropertyValue& other)
    : m_effective(other.m_effective)
    , m_requested(other.m_requested)
    , m_plugin(other.m_plugin)
    , m_ioMap(other.m_ioMap)
    , m_oversamplingRatio(other.m_oversamplingRatio)
    , m_oversamplingQuality(other.m_oversamplingQuality)
    , m_infiniteTail(other.m_infiniteTail)
    , m_latency(other.m_latency)
    , m_config(other.m_config) {
    // The initialisers copied bare pointers. Each needs its own reference, because each value's
    // destructor releases one.
    if (m_plugin)
        m_plugin->AddRef();
    if (m_config)
        m_config->AddRef();
}

CAudioPluginPropertyValue::~CAudioPluginPropertyValue() {
    ReleasePlugin();
    ReleaseConfig();
}

// The cast lets both lookups share one list; GetInterface itself changes no member.
const void* CAudioPluginPropertyValue::GetConstInterface(const char* interfaceGUID) const {
    return const_cast<CAudioPluginPropertyValue*>(this)->GetInterface(interfaceGUID);
}

void* CAudioPluginPropertyValue::GetInterface(const char* interfaceGUID) {
    if (!interfaceGUID)
        return nullptr;
    // The interfaces are virtual bases and may lie at different addresses, so each branch casts to
    // the exact type its GUID names. The caller must cast the void pointer back to that same type.
    if (IsPluginValueGUID(interfaceGUID, ClassGUID))
        return static_cast<CAudioPluginPropertyValue*>(this);
    if (IsPluginValueGUID(interfaceGUID, IAudioPluginPropertyValue::InterfaceGUID))
        return static_cast<IAudioPluginPropertyValue*>(this);
    if (IsPluginValueGUID(interfaceGUID, Runtime::TTypeInfoTraits<DSP::IAudioInit>::GUID))
        return static_cast<DSP::IAudioInit*>(this);
    if (IsPluginValueGUID(interfaceGUID,
                          Runtime::TTypeInfoTraits<Plugin::IPreferencesConnect>::GUID))
        return static_cast<Plugin::IPreferencesConnect*>(this);
    if (IsPluginValueGUID(interfaceGUID, Runtime::TTypeInfoTraits<Plugin::IMetadataConnect>::GUID))
        return static_cast<Plugin::IMetadataConnect*>(this);
    // No reference is added, so the pointer is good only while some holder keeps the plug-in.
    if (IsPluginValueGUID(interfaceGUID, PluginGUID))
        return m_plugin ? m_plugin->Get() : nullptr;
    // This is the member itself. A map changed through the pointer takes effect at the next
    // InitPlugin, whereas SetIOMap triggers one.
    if (IsPluginValueGUID(interfaceGUID, IOMapGUID))
        return &m_ioMap;
    if (IsPluginValueGUID(interfaceGUID,
                          Runtime::TTypeInfoTraits<Plugin::IAudioProcessingOptions>::GUID))
        return static_cast<Plugin::IAudioProcessingOptions*>(this);
    return nullptr;
}

bool CAudioPluginPropertyValue::IsEqual(const DataModel::Objects::IDynamicPropertyValue&) const {
    return false;
}

DSP::CAudioSettingsRecord
CAudioPluginPropertyValue::Adjust(const DSP::CAudioSettingsRecord& requested) const {
    const DSP::IProcessInfo* info = m_plugin ? ProcessInfoOf(m_plugin->Get()) : nullptr;
    DSP::IAudioInitConfig* config = m_config ? m_config->Get() : nullptr;
    if (!info || !config)
        return requested;
    // Configure gets this copy to work in and may return null. Since it starts as the request,
    // fields left untouched keep the requested values.
    DSP::CAudioSettingsRecord result = requested;
    const DSP::CAudioSettingsRecord* adjusted = config->Configure(result, *info, requested);
    return adjusted ? *adjusted : result;
}

void CAudioPluginPropertyValue::Init(const DSP::CAudioSettingsRecord& requested) {
    const DSP::CAudioSettingsRecord adjusted = Adjust(requested);
    // Comparing the request alone would not do: the same request can give another adjusted record
    // once the plug-in or the configuration has been replaced.
    if (m_requested == requested && m_effective == adjusted)
        return;
    m_requested = requested;
    m_effective = adjusted;
    InitPlugin(false);
}

// Works from m_requested, so callers store a new request first. It does nothing without a plug-in,
// a processor or process information; reset is passed on as resetInputsToDefaults.
void CAudioPluginPropertyValue::InitPlugin(bool reset) {
    IAudioPlugin* plugin = m_plugin ? m_plugin->Get() : nullptr;
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    const DSP::IProcessInfo* info = processor ? processor->GetProcessInfo() : nullptr;
    if (!info)
        return;

    DSP::CAudioSettingsRecord record = m_requested;
    // Adjusted anew because SetPlugin may have brought in another plug-in since Init stored
    // m_effective.
    if (m_config) {
        m_effective = Adjust(m_requested);
        record = m_effective;
    }

    int inputs = record.connectedInputsCount;
    int outputs = record.connectedOutputsCount;
    // The map overrides each direction by itself: with 2 inputs and -1 outputs, the inputs become
    // 2 and the outputs keep the host's count.
    if (m_ioMap.HasChannelsCount()) {
        if (m_ioMap.GetInputsCount() >= 0)
            inputs = m_ioMap.GetInputsCount();
        if (m_ioMap.GetOutputsCount() >= 0)
            outputs = m_ioMap.GetOutputsCount();
    }
    // Below -1 would be no count at all: "every channel" is the only negative a processor knows.
    inputs = std::max(std::min(inputs, info->GetInputs().GetCount()), -1);
    // With 2 outputs available, a request for 6 becomes 2, -1 stays -1 and -5 becomes -1.
    outputs = std::max(std::min(outputs, info->GetOutputs().GetCount()), -1);

    DSP::CAudioInitSettings settings;
    settings.resetInputsToDefaults = reset;
    settings.maxBlockSize = record.maxBlockSize;
    settings.subBlockCount = 2;
    // Searched after the limits are applied, so that the configuration fits the channel counts
    // handed to the processor below. The bus counts come straight from the record.
    settings.ioConfigurationIndex = DSP::FindBestIOConfiguration(
        *info, inputs, outputs, record.inputBussesCount, record.outputBussesCount);
    settings.inputChannels = inputs;
    settings.outputChannels = outputs;
    settings.offline = false;
    processor->Init(record.sampleRate, settings);
}

// The old configuration goes first, so if the factory creates nothing, Adjust returns requests
// unchanged. The processor is not initialised here; the next Init notices when the adjusted record
// differs.
void CAudioPluginPropertyValue::ConnectMetadata(Runtime::INamedObjectsFactory& metadata) {
    ReleaseConfig();
    void* object = metadata.CreateObject("AudioInitConfig",
                                         Runtime::TTypeInfoTraits<DSP::IAudioInitConfig>::GUID);
    if (object)
        m_config = new CConfigItem(metadata, static_cast<DSP::IAudioInitConfig*>(object));
}

void CAudioPluginPropertyValue::DisconnectMetadata() {
    ReleaseConfig();
}

// Clearing the pointer makes a second call harmless, as when the destructor runs after
// DisconnectMetadata.
void CAudioPluginPropertyValue::ReleaseConfig() {
    if (m_config)
        m_config->Release();
    m_config = nullptr;
}

void CAudioPluginPropertyValue::ReleasePlugin() {
    if (m_plugin)
        m_plugin->Release();
    m_plugin = nullptr;
}

// Takes ownership of the plug-in. It must not be the one already held, since the release below may
// destroy it. Clones made earlier keep the former holder and its plug-in.
void CAudioPluginPropertyValue::SetPlugin(IAudioPlugin* plugin) {
    ReleasePlugin();
    IAudioPlugin* held = plugin;
    if (m_oversamplingRatio != 1.0) {
        std::unique_ptr<IAudioPlugin> inner(plugin);
        std::unique_ptr<CAudioPluginWrapper> wrapper =
            CAudioPluginWrapper::Create(inner, m_oversamplingRatio, m_oversamplingQuality);
        // Without a wrapper the plug-in runs unwrapped; this relies on Create leaving it in inner
        // when it fails.
        held = wrapper ? wrapper.release() : inner.release();
    }
    m_plugin = new CPluginItem(held);
}

void CAudioPluginPropertyValue::SetIOMap(const DSP::CProcessorIOMap& map) {
    if (map == m_ioMap)
        return;
    m_ioMap = map;
    InitPlugin(false);
}

// 4.0 stays 4.0, while 0.5, 20.0, infinity and NaN become 1.0.
double CAudioPluginPropertyValue::UsableOversamplingRatio(double ratio) noexcept {
    return std::isfinite(ratio) && ratio >= 1.0 && ratio <= kMaxOversamplingRatio ? ratio : 1.0;
}

// The ratio is corrected before the comparison, so setting 0.5 over 1.0 at the same quality is no
// change. A real change needs a reload because the wrapper is chosen only when SetPlugin installs
// a plug-in.
void CAudioPluginPropertyValue::SetOversampling(double ratio, int quality) {
    ratio = UsableOversamplingRatio(ratio);
    if (ratio == m_oversamplingRatio && quality == m_oversamplingQuality)
        return;
    m_oversamplingRatio = ratio;
    m_oversamplingQuality = quality;
    Reload();
}

// Each write comes before "&& ok", so a failed field does not keep the later ones from being
// written.
bool CAudioPluginPropertyValue::WriteSettings(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteObject("ioMap", m_ioMap);
    ok = stream.WriteDouble("oversamplingRatio", m_oversamplingRatio) && ok;
    ok = stream.WriteInt("oversamplingQuality", m_oversamplingQuality) && ok;
    ok = stream.WriteBool("infiniteTail", m_infiniteTail) && ok;
    return stream.WriteInt("latency", m_latency) && ok;
}

// A field the stream lacks keeps its current value when the stream is incremental and returns to
// its default otherwise. Nothing is reloaded or initialised here; the caller acts on the result.
bool CAudioPluginPropertyValue::ReadSettings(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    bool changed = false;

    DSP::CProcessorIOMap map(m_ioMap);
    if (!stream.ReadObject("ioMap", map) && !incremental)
        map = DSP::CProcessorIOMap();
    if (!(map == m_ioMap)) {
        m_ioMap = map;
        changed = true;
    }

    double ratio = m_oversamplingRatio;
    if (!stream.ReadDouble("oversamplingRatio", ratio)) {
        if (!incremental)
            ratio = 1.0;
    } else {
        // Stored ratios obey the same range as set ones: 32.0 is read as 1.0.
        ratio = UsableOversamplingRatio(ratio);
    }
    int quality = m_oversamplingQuality;
    if (!stream.ReadInt("oversamplingQuality", quality) && !incremental)
        quality = 1;
    if (ratio != m_oversamplingRatio || quality != m_oversamplingQuality) {
        m_oversamplingRatio = ratio;
        m_oversamplingQuality = quality;
        changed = true;
    }

    bool infiniteTail = m_infiniteTail;
    if (!stream.ReadBool("infiniteTail", infiniteTail) && !incremental)
        infiniteTail = false;
    // The tail and the latency are stored without counting as a change, because neither enters
    // InitPlugin or the choice of wrapper.
    m_infiniteTail = infiniteTail;
    int latency = m_latency;
    if (!stream.ReadInt("latency", latency) && !incremental)
        latency = -1;
    // -1 is the default and the lowest value kept, so a stored -5 becomes -1.
    m_latency = std::max(latency, -1);
    return changed;
}

} // namespace Tovik::Audio::PluginHost
