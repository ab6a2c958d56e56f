#pragma once

// The audio side of a hosted VST3 plug-in: the framework's block processing turned into process
// calls on the plug-in's audio processor, with its busses chosen from the configurations it
// accepts.

#include "audio/dsp/algorithm/ChannelDelayLines.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/ThreadUpdateNotifier.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "audio/pluginhost/vst3/VST3HostParamsAdapter.h"
#include "audio/pluginhost/vst3/VST3MIDIConversion.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/LockableBool.h"
#include "core/MTEventProvider.h"
#include "core/SingletonInstance.h"
#include "core/threads/MessageLoop.h"
#include "gui/windows/ThreadInvokers.h"
#include "vst/vst3/Controller.h"
#include "vst/vst3/EventList.h"
#include "vst/vst3/ParameterChanges.h"
#include "vst/vst3/Processor.h"

#include <array>
#include <atomic>
#include <vector>

namespace Tovik::Audio::VST3Host {

// The IAudioProcessor of a hosted VST3 plug-in. The plug-in adapter creates it with the plug-in's
// initialised audio processor, component and (possibly null) edit controller, each of which it
// references, and calls Detach before it terminates the plug-in.
//
// At construction the busses are probed once: every accepted arrangement becomes an I/O
// configuration of the process info, with a record of each bus's arrangement and active flag.
// Init applies one record and activates the busses the host's channel counts need.
//
// Threads: Init, Resume, Suspend, Process and SetBypass on the thread that drives the processor.
// Process neither allocates nor waits: blocks are cut into calls of at most the announced block
// size, the processing lock is only tried (a block that finds it held, by the idle flush after a
// long pause, passes through the latency-matched delay and keeps its parameter changes for the
// next block), and it runs inside a CMTEventProvider::CNeverWaitScope. Values the plug-in reports
// go into the parameters' value cache; the controller gets them, and the parameters announce
// them, on the thread that built the processor (its main-thread invoker) within one update
// period. All processors share one message-loop thread for their idle flush and update check.
class CVST3AudioProcessor : public virtual Plugin::IAudioProcessor,
                            public virtual Plugin::IThreadUpdateNotifier {
public:
    static constexpr int kMaxEvents = 4096;
    static constexpr int kDefaultBlockSize = 1024;
    // Busses a plug-in may have per direction; the plug-in adapter refuses a plug-in with more.
    static constexpr int kMaxBusses = 16;
    // The probe stops after this many proposals, keeping what it found.
    static constexpr int kMaxProbeCalls = 65536;
    // A configuration with more channels in one direction is not recorded.
    static constexpr int kMaxConfigurationChannels = 64;
    static constexpr int kIdleFlushPeriodMs = 150;
    static constexpr int kUpdatePeriodMs = 20;
    // About 1.5 s without Init or Process ends "processing active".
    static constexpr int kIdleTicksToStop = 10;

    // One bus of a configuration record.
    struct SBusSetting {
        bool active = true;
        Steinberg::Vst::SpeakerArrangement arrangement = 0;
    };
    using CSharedLoopThread =
        Core::TSingletonInstance<System::CMessageLoopThread, CVST3AudioProcessor,
                                 System::CCriticalSection>;

    // checkedParams: the controller's parameter count as the adapter checked it (-1: asked
    // here).
    CVST3AudioProcessor(Steinberg::Vst::IAudioProcessor* processor,
                        Steinberg::Vst::IComponent* component,
                        Steinberg::Vst::IEditController* controller, int checkedParams = -1);
    CVST3AudioProcessor(const CVST3AudioProcessor&) = delete;
    CVST3AudioProcessor& operator=(const CVST3AudioProcessor&) = delete;
    ~CVST3AudioProcessor() override;

    // True when the plug-in's bus counts are within what the processor handles (kMaxBusses).
    static bool HasAcceptableBusCounts(Steinberg::Vst::IComponent* component);
    // The speaker arrangement the back-end gives a bus of that many channels.
    static Steinberg::Vst::SpeakerArrangement ArrangementForChannels(int channels) noexcept;

    const DSP::IProcessInfo* GetProcessInfo() const override { return &m_processInfo; }
    const DSP::IIOConfiguration* GetCurrentIOConfiguration() const override;
    // -1 for a tail that never ends.
    int GetTailSize() const override;
    int GetLatency() const override;
    void Init(double sampleRate, const DSP::CAudioInitSettings& settings) override;
    void Resume() override;
    void Process(const DSP::CAudioProcessData& data) override;
    void ReservedHook() override {}
    void Suspend() override;
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override { return m_bypassed.load(); }
    Core::IEventProvider* GetBypassChangedEvent() override { return &m_bypassChanged; }
    const Plugin::IAudioPluginParams* GetParams() const override { return &m_params; }
    Plugin::IAudioPluginParams* GetParams() override { return &m_params; }
    const Plugin::IAudioPluginStrings* GetStrings() const override { return nullptr; }
    Plugin::IAudioPluginStrings* GetStrings() override { return nullptr; }
    void SetParamValue(int index, double value) override;

    bool IsUpdateThread() override { return m_invoker.IsInvokerThread(); }
    void RequestUpdate() override { m_updatePending.exchange(1); }
    void BindUpdateThread() override;

    // Cuts every link to the plug-in before it is terminated: the timers are removed (neither
    // command runs when it returns), a queued update is cancelled, the parameters are detached
    // and the interfaces released. Afterwards every operation does nothing and Process writes
    // silence. Main thread.
    void Detach();

    // Hands the component the parameter changes it has not had yet (it gets them with its next
    // block), in a call without audio, so that a state it gives now holds them: a save or an undo
    // point taken right after an edit. Before Init (a restored instance whose engine has not
    // started) the component is set up for that one call and let down again: a save never holds
    // less than the controller and its editor show. Waits for a block in progress. Any thread but
    // the audio thread.
    void DeliverPendingChanges();
    // A state was given to the plug-in (a record, a preset file): its values, as the controller
    // now tells them, are what the component holds, so that the next edit to any value is sent
    // even when it equals the one sent before the state. A component that took no state of its
    // own (componentLacksThem) has none of them: every value goes to it with its next call.
    // Waits for a block in progress; any thread but the audio thread.
    void TakeStateValues(bool componentLacksThem = false);

    CVST3HostParamsAdapter& GetParamsAdapter() noexcept { return m_params; }
    // The plug-in's guard, through which every call into it goes from now on (null: none).
    void SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept;
    // The commands of the two timers, which the shared loop thread runs.
    void RunIdleFlush();
    void RunUpdateCheck();

private:
    using CConfigurationRecord = std::vector<SBusSetting>;

    // Probing and applying configurations.
    void ProbeConfigurations();
    DSP::CIOConfiguration BuildConfiguration(int inputBusses, int outputBusses) const;
    void AddConfigurations(std::vector<DSP::CIOConfiguration>& found,
                           std::vector<CConfigurationRecord>& records,
                           const std::vector<Steinberg::Vst::SpeakerArrangement>& arrangements,
                           int inputsInUse, int outputsInUse) const;
    void ApplyConfiguration(const DSP::CAudioInitSettings& settings);
    int SetUpBusses(Steinberg::Vst::BusDirection direction, CConfigurationRecord& record,
                    int requested);
    void FindSpecialParameters();

    // Parameter values changed since they were last sent go into the input parameter changes;
    // true when there is at least one.
    bool GatherChangedValues();
    // A call's record: the bus buffers with the block's channels, or those without audio.
    Steinberg::Vst::ProcessData MakeProcessData(bool withAudio);
    void ProcessWithoutAudio();
    // The changes not yet sent, in a call without audio (when there are any); the caller holds
    // the processing lock.
    void SendChangesWithoutAudio();
    // Process's work while it holds the processing lock.
    void ProcessLocked(const DSP::CAudioProcessData& data);
    void ProcessChunks(const DSP::CAudioProcessData& data);
    void BindChunk(const DSP::CAudioProcessData& data, int offset, int length);
    void CopyChunkOutputs(const DSP::CAudioProcessData& data, int offset, int length);
    void TakeOutputValues();
    // The latency-matched delay, following latency within what Init prepared.
    void PassThrough(const DSP::CAudioProcessData& data, int latency);
    static void SilenceOutputs(const DSP::CAudioProcessData& data);
    void OnBypassParameterChanged();
    void RunUpdate();
    void ReleaseInterfaces();

    CVST3HostParamsAdapter m_params;
    PluginHost::CHostedPluginGuard* m_guard = nullptr;
    DSP::CProcessInfo m_processInfo;
    int m_currentConfiguration = -1;
    Steinberg::Vst::IAudioProcessor* m_processor;
    Steinberg::Vst::IEditController* m_controller;
    Steinberg::Vst::IComponent* m_component;
    Steinberg::Vst::IMidiMapping* m_midiMapping = nullptr;
    Steinberg::Vst::EventList* m_inputEvents;
    Steinberg::Vst::EventList* m_outputEvents;
    Steinberg::Vst::ParameterChanges* m_inputChanges;
    Steinberg::Vst::ParameterChanges* m_outputChanges;
    TovikExt::VST3Plugin::VST3Utils::CVST3MIDITarget m_midiInput;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_inputBuffers;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_outputBuffers;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_inputBuffersWithoutAudio;
    std::vector<Steinberg::Vst::AudioBusBuffers> m_outputBuffersWithoutAudio;
    // The channel pointers the bus buffers point into, made by Init.
    std::vector<float*> m_inputPointers;
    std::vector<float*> m_outputPointers;
    std::vector<float*> m_nullPointers;
    int m_audioInputBusses = 0;
    int m_audioOutputBusses = 0;
    int m_eventInputBusses = 0;
    int m_eventOutputBusses = 0;
    int m_inputChannels = 0;
    int m_outputChannels = 0;
    std::vector<CConfigurationRecord> m_records;
    int m_bypassParam = -1;
    std::array<int, 16> m_programChangeParams{};
    double m_sampleRate = 44100.0;
    DSP::CChannelDelayLines m_bypassDelay;
    // The plug-in's latency when Init asked; a block that finds the processing lock held
    // follows it rather than the plug-in, which it may not reach then.
    std::atomic<int> m_preparedLatency{0};
    std::vector<DSP::CDynamicAudioStream> m_internalStreams;
    int m_maxBlockSize = -1;
    int m_chunkSize = kDefaultBlockSize;
    bool m_processing = false;
    std::atomic<bool> m_bypassed{false};
    System::CMTEventProvider m_bypassChanged;
    Core::TCommand<CVST3AudioProcessor> m_bypassListener{
        this, &CVST3AudioProcessor::OnBypassParameterChanged};
    bool m_listeningToBypass = false;
    std::atomic<bool> m_bypassGuard{false};
    std::vector<double> m_lastSent;
    CSharedLoopThread m_loopThread;
    Core::TCommand<CVST3AudioProcessor> m_idleFlushCommand{this,
                                                           &CVST3AudioProcessor::RunIdleFlush};
    Core::TCommand<CVST3AudioProcessor> m_updateCheckCommand{this,
                                                             &CVST3AudioProcessor::RunUpdateCheck};
    bool m_timersRunning = false;
    std::atomic<bool> m_activity{false};
    System::CLockableBool m_processingLock{true};
    // Serialises the idle flush's own bookkeeping (a test may run it beside the loop thread).
    System::CCriticalSection m_idleLock;
    int m_idleTicks = 0;
    std::atomic<bool> m_initialized{false};
    int m_processMode = Steinberg::Vst::kRealtime;
    GUI::CMainThreadInvoker m_invoker;
    std::atomic<int> m_updatePending{0};
    std::atomic<int> m_updateQueued{0};
    Core::TCommand<CVST3AudioProcessor> m_updateCommand{this, &CVST3AudioProcessor::RunUpdate};
    Steinberg::Vst::ProcessContext m_context{};
};

} // namespace Tovik::Audio::VST3Host
