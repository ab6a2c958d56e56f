#pragma once

#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPlugin.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Tovik::Testing {

// An in-process plug-in for the hosting tests, before any plug-in format is hosted: it passes
// input i to output i (outputs without an input are silenced), reports the latency and tail it
// is given, echoes every incoming MIDI event to the MIDI output at the same time, and records
// what it received: the rate and settings of each Init and, per block, the sample count, the MIDI
// events and the transport positions. Recording never allocates while the records stay within
// the room reserved at Init (kRecordRoom each), so audio-thread tests can count allocations
// through it. One thread at a time.
class CTestProcessor : public Audio::Plugin::IAudioProcessor {
public:
    static constexpr std::size_t kRecordRoom = 1 << 14;

    struct SInit {
        double sampleRate;
        Audio::DSP::CAudioInitSettings settings;
    };
    struct SBlock {
        int samplesCount;
        bool hasTransport;
        std::int64_t positionInSamples;
        double positionInSeconds;
        double positionInQuarterNotes;
        // Into the MIDI record: the events this block received.
        std::size_t firstEvent;
        std::size_t eventCount;
    };
    struct SEvent {
        double time;
        std::uint8_t status;
        std::uint8_t data1;
    };

    CTestProcessor(int inputs, int outputs);

    void SetLatency(int latency) { m_latency = latency; }
    // Alternative configurations and the like.
    void SetProcessInfo(const Audio::DSP::CProcessInfo& info) { m_processInfo = info; }
    void SetTailSize(int tail) { m_tail = tail; }
    // Borrowed; null by default.
    void SetParams(Audio::Plugin::IAudioPluginParams* params) { m_params = params; }
    void SetStrings(Audio::Plugin::IAudioPluginStrings* strings) { m_strings = strings; }
    void SetBypassChangedEvent(Core::IEventProvider* event) { m_bypassChanged = event; }

    const std::vector<SInit>& GetInits() const { return m_inits; }
    const std::vector<SBlock>& GetBlocks() const { return m_blocks; }
    const std::vector<SEvent>& GetEvents() const { return m_events; }
    // The last Process call's record, as given.
    const Audio::DSP::CAudioProcessData& GetLastData() const { return m_lastData; }
    int GetResumeCount() const { return m_resumes; }
    int GetSuspendCount() const { return m_suspends; }
    int GetReservedHookCount() const { return m_reservedHooks; }
    int GetLastParamIndex() const { return m_lastParamIndex; }
    double GetLastParamValue() const { return m_lastParamValue; }
    void ClearRecords();

    const Audio::DSP::IProcessInfo* GetProcessInfo() const override { return &m_processInfo; }
    const Audio::DSP::IIOConfiguration* GetCurrentIOConfiguration() const override {
        return &m_processInfo;
    }
    int GetTailSize() const override { return m_tail; }
    int GetLatency() const override { return m_latency; }
    void Init(double sampleRate, const Audio::DSP::CAudioInitSettings& settings) override;
    void Resume() override { ++m_resumes; }
    void Process(const Audio::DSP::CAudioProcessData& data) override;
    void ReservedHook() override { ++m_reservedHooks; }
    void Suspend() override { ++m_suspends; }
    void SetBypass(bool bypass) override { m_bypassed = bypass; }
    bool IsBypassed() const override { return m_bypassed; }
    Core::IEventProvider* GetBypassChangedEvent() override { return m_bypassChanged; }
    const Audio::Plugin::IAudioPluginParams* GetParams() const override { return nullptr; }
    Audio::Plugin::IAudioPluginParams* GetParams() override { return m_params; }
    const Audio::Plugin::IAudioPluginStrings* GetStrings() const override { return nullptr; }
    Audio::Plugin::IAudioPluginStrings* GetStrings() override { return m_strings; }
    void SetParamValue(int index, double value) override {
        m_lastParamIndex = index;
        m_lastParamValue = value;
    }

private:
    Audio::DSP::CProcessInfo m_processInfo;
    int m_latency = 0;
    int m_tail = 0;
    bool m_bypassed = false;
    Audio::Plugin::IAudioPluginParams* m_params = nullptr;
    Audio::Plugin::IAudioPluginStrings* m_strings = nullptr;
    Core::IEventProvider* m_bypassChanged = nullptr;
    std::vector<SInit> m_inits;
    std::vector<SBlock> m_blocks;
    std::vector<SEvent> m_events;
    Audio::DSP::CAudioProcessData m_lastData;
    int m_resumes = 0;
    int m_suspends = 0;
    int m_reservedHooks = 0;
    int m_lastParamIndex = -1;
    double m_lastParamValue = 0.0;
};

// The plug-in around a CTestProcessor. Its other parts are settable (borrowed, null by default);
// its state is a counter of the Serialize and DeSerialize calls, which answer true.
class CTestPlugin : public virtual Audio::Plugin::IAudioPlugin {
public:
    CTestPlugin(int inputs, int outputs);

    CTestProcessor& GetProcessor() { return m_processor; }
    void SetPresets(Containers::IVector<Audio::Plugin::IPreset>* presets) { m_presets = presets; }
    void SetPresetFileLoader(System::IFileLoader* loader) { m_loader = loader; }
    void SetPresetFileSaver(System::IFileSaver* saver) { m_saver = saver; }
    int GetSerializeCount() const { return m_serializes; }
    int GetDeSerializeCount() const { return m_deserializes; }

    const Audio::DSP::IConstFilterProductInfo* GetProductInfo() const override {
        return &m_productInfo;
    }
    Audio::Plugin::IAudioProcessor* GetAudioProcessor() override { return &m_processor; }
    Audio::Plugin::IPluginEditor* GetEditor() override { return nullptr; }
    Containers::IVector<Audio::Plugin::IPreset>* GetPresets() override { return m_presets; }
    const Audio::Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() const override {
        return nullptr;
    }
    Audio::Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() override { return nullptr; }
    Audio::Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }
    System::IFileLoader* GetPresetFileLoader() override { return m_loader; }
    System::IFileSaver* GetPresetFileSaver() override { return m_saver; }
    bool Serialize(Serialization::IWriteDataStream&) const override;
    bool DeSerialize(const Serialization::IReadDataStream&) override;

private:
    Audio::DSP::CFilterProductInfo m_productInfo{"Test Vendor", "Pass-through"};
    CTestProcessor m_processor;
    Containers::IVector<Audio::Plugin::IPreset>* m_presets = nullptr;
    System::IFileLoader* m_loader = nullptr;
    System::IFileSaver* m_saver = nullptr;
    // Captures save one plug-in from threads of their own.
    mutable std::atomic<int> m_serializes{0};
    std::atomic<int> m_deserializes{0};
};

} // namespace Tovik::Testing
