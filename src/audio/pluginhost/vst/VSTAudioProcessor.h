#pragma once

// The audio side of a hosted VST2 plug-in: the framework's block processing turned into calls on
// the plug-in's AEffect.

#include "audio/dsp/algorithm/ChannelDelayLines.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/vst/VSTHostParamsAdapter.h"
#include "audio/pluginhost/vst/VSTMIDITarget.h"
#include "core/CriticalSection.h"
#include "core/MTEventProvider.h"
#include "vst/Vst2.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Tovik::Audio::DSP {
class ITransportInfo;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::VSTHost {

// The IAudioProcessor of a hosted VST2 plug-in. It owns the plug-in's parameters
// (CVSTHostParamsAdapter) but not the effect, which the plug-in adapter opens and closes.
//
// Threads: Init, Resume, Suspend and Process on the thread that drives the processor (the host's
// audio thread for Process). Process neither allocates nor waits for another thread: everything
// it uses is prepared at construction and by Init, for up to kMaxPins pins, blocks of any length
// (cut into calls of the announced size), kMaxEvents events and the MIDI target's system-exclusive
// buffers; it runs inside a CMTEventProvider::CNeverWaitScope, so parameter events that the plug-in
// fires from inside its processing never wait either. A plug-in that declares more pins than Init
// prepared is not called until the next Init (its outputs are silent, input MIDI passes through);
// one that has cleared one of its functions is not called while it lacks it (TakeFunctionLoss).
// An Init that finds more than kMaxPins pins leaves a refusal that the side able to tell the user
// takes (TakePinsRefusal): Init may run on a thread that must not report anything itself.
//
// The host callback (the plug-in adapter's, or a test's) answers the plug-in's queries with
// GetTimeInfo, ProcessPluginEvents, GetBlockSize, GetSampleRate and GetProcessLevel, from any
// thread. MIDI the plug-in sends from inside its processing goes to the block's MIDI target at
// once; MIDI it sends from another thread, or between blocks, is kept under the lock and handed
// to the next block that takes the lock without waiting (a busy lock leaves it for the block
// after). The block's target is never reached from another thread.
class CVSTAudioProcessor : public virtual Plugin::IAudioProcessor {
public:
    static constexpr int kMaxPins = 64;
    static constexpr int kDefaultBlockSize = 1024;
    static constexpr int kMaxEvents = TovikExt::VSTPlugin::VSTUtils::CVSTMIDITarget::kMaxEvents;

    // paramCount: the parameters the host checked the plug-in to have (its AEffect field may
    // change later); the parameters adapter is sized from it.
    CVSTAudioProcessor(AEffect* effect, audioMasterCallback hostCallback, int paramCount);
    CVSTAudioProcessor(const CVSTAudioProcessor&) = delete;
    CVSTAudioProcessor& operator=(const CVSTAudioProcessor&) = delete;
    ~CVSTAudioProcessor() override;

    const DSP::IProcessInfo* GetProcessInfo() const override { return &m_processInfo; }
    const DSP::IIOConfiguration* GetCurrentIOConfiguration() const override {
        return &m_currentIOConfiguration;
    }
    // -1 when the plug-in does not know, 0 when it has none.
    int GetTailSize() const override;
    // The plug-in's latency as it declares it now.
    int GetLatency() const override;
    void Init(double sampleRate, const DSP::CAudioInitSettings& settings) override;
    void Resume() override;
    void Process(const DSP::CAudioProcessData& data) override;
    void ReservedHook() override {}
    void Suspend() override;
    // A plug-in that bypasses itself is told on every call; any other is replaced by a delay of
    // its latency while bypassed.
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override { return m_bypassed.load(); }
    // Null when the plug-in bypasses itself.
    Core::IEventProvider* GetBypassChangedEvent() override;
    const Plugin::IAudioPluginParams* GetParams() const override { return &m_params; }
    Plugin::IAudioPluginParams* GetParams() override { return &m_params; }
    const Plugin::IAudioPluginStrings* GetStrings() const override { return nullptr; }
    Plugin::IAudioPluginStrings* GetStrings() override { return nullptr; }
    void SetParamValue(int index, double value) override;

    CVSTHostParamsAdapter& GetParamsAdapter() noexcept { return m_params; }

    // For the host callback. The time information of the current block; asking marks that the
    // plug-in wants it filled from now on.
    VstTimeInfo* GetTimeInfo() noexcept;
    // MIDI from the plug-in; false when not every event was taken.
    bool ProcessPluginEvents(const VstEvents* events);
    // The announced maximum block size, kDefaultBlockSize when none was announced.
    int GetBlockSize() const noexcept;
    double GetSampleRate() const noexcept { return m_sampleRate.load(); }
    int GetProcessLevel() const noexcept { return m_processLevel.load(); }

    // True once for each time Init came to refuse the plug-in's pins (more than kMaxPins in one
    // direction), with the counts that Init found. Inits that go on refusing leave no new
    // refusal; one that finds plausible pins withdraws a refusal not yet taken. Any thread.
    bool TakePinsRefusal(int& inputs, int& outputs) noexcept;
    // True once for each time Process found the plug-in without one of the functions the host
    // calls unasked (processReplacing, getParameter, setParameter), which it may clear after it
    // was checked: the plug-in stays silent while it lacks one. Any thread.
    bool TakeFunctionLoss() noexcept;
    // True once for each time Process found the plug-in's pins raised beyond what the last Init
    // prepared (it stays silent until an Init prepares them), with the counts it found. Any
    // thread.
    bool TakePinsChange(int& inputs, int& outputs) noexcept;

private:
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;
    // Sizes the pointer arrays, the internal streams and the bypass delay for the plug-in's pins,
    // the block size and the latency as they are now.
    void PrepareChannels();
    // Raises the pin refusal when the channels just prepared refuse the plug-in and the last
    // Init did not; withdraws it when they no longer do.
    void NotePinsRefusal();
    // Raises the function loss once while the plug-in lacks a function; clears it when not.
    void NoteFunctionLoss(bool lost) noexcept;
    bool VstGuardFailed() const noexcept;
    static void SilenceOutputs(const DSP::CAudioProcessData& data);
    void UpdateTimeInfo(const DSP::ITransportInfo* transport) noexcept;
    void BeginMIDIOutput(MIDI::IMIDITarget* target) noexcept;
    void EndMIDIOutput() noexcept;
    // The latency the bypass delay follows now: the plug-in's, within what Init prepared.
    int BypassDelay() const noexcept;
    void ProcessSlices(const DSP::CAudioProcessData& data, int inputs, int outputs);
    float* InputPointer(const DSP::CAudioProcessData& data, int pin, int offset, int length);
    float* OutputPointer(const DSP::CAudioProcessData& data, int pin, int offset, int length,
                         bool& direct);

    CVSTHostParamsAdapter m_params;
    AEffect* m_effect;
    DSP::CProcessInfo m_processInfo;
    DSP::CIOConfiguration m_currentIOConfiguration;
    std::atomic<double> m_sampleRate{44100.0};
    DSP::CChannelDelayLines m_bypassDelay;
    int m_preparedLatency = 0;
    std::array<float*, kMaxPins> m_inputPointers{};
    std::array<float*, kMaxPins> m_outputPointers{};
    int m_preparedInputs = 0;
    int m_preparedOutputs = 0;
    std::vector<DSP::CDynamicAudioStream> m_internalStreams;
    std::atomic<int> m_maxBlockSize{-1};
    int m_preparedBlockSize = 0;
    // A VstEvents head followed by room for kMaxEvents pointers, and the records they point to.
    std::unique_ptr<std::byte[]> m_eventsMemory;
    VstEvents* m_events = nullptr;
    std::unique_ptr<VstMidiSysexEvent[]> m_eventRecords;
    std::unique_ptr<TovikExt::VSTPlugin::VSTUtils::CVSTMIDITarget> m_midiInput;
    bool m_resumed = false;
    std::atomic<bool> m_bypassed{false};
    System::CMTEventProvider m_bypassChanged;
    std::atomic<int> m_processLevel{kVstProcessLevelUnknown};
    // Init's pin refusal: the counts are written before the flag is raised.
    bool m_refusingPins = false;
    std::atomic<bool> m_pinsRefusalDue{false};
    std::atomic<int> m_refusedInputs{0};
    std::atomic<int> m_refusedOutputs{0};
    bool m_offlineInit = false;
    // Process's finding that a function is missing, raised once until the functions are back.
    std::atomic<bool> m_functionLost{false};
    std::atomic<bool> m_functionLossDue{false};
    // Process's finding that the pins grew since Init, raised once until they fit again.
    std::atomic<bool> m_pinsChanged{false};
    std::atomic<bool> m_pinsChangeDue{false};
    std::atomic<int> m_changedInputs{0};
    std::atomic<int> m_changedOutputs{0};
    System::CCriticalSection m_lock; // guards the output buffer
    // The block's MIDI target and the thread processing the block (none between blocks).
    MIDI::IMIDITarget* m_midiOutput = nullptr;
    std::atomic<std::thread::id> m_processThread{};
    MIDI::CBufferMIDITarget m_outputBuffer{kMaxEvents};
    bool m_softBypass = false;
    std::atomic<bool> m_wantsTime{false};
    VstTimeInfo m_timeInfo{};
};

} // namespace Tovik::Audio::VSTHost
