#pragma once

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/dsp/streams/EmptyStream.h"
#include "core/Collection.h"
#include "core/Holder.h"
#include "core/VectorMapper.h"

namespace Tovik::Audio::DSP {

class IFilter;

// Switches a filter in and out without clicks and without a time shift between the processed and
// the unprocessed signal, and runs it block by block (Process, ProcessSilence):
// - while bypassed, the output is the input delayed by the filter's latency, and the filter keeps
//   running on silence into work buffers (its tail is heard when it keeps it on bypass);
// - a switch is a crossfade that lasts the crossfade time and at least the latency;
// - MIDI passes straight to the output while bypassed when the filter asks for it.
// The block's parameter variations reach the filter untouched on every path.
//
// Ownership: the filter and the work-buffer collection are borrowed (CFilterBypassManager owns
// its collection); the delay lines and the channel map are the manager's.
//
// Threads: no lock; the owner serialises every call. Init and SetCrossfadeTime run where the
// owner initialises and allocate; SetBypass, Process, ProcessSilence and GetLatency run on the
// audio thread and allocate nothing as long as the block length, the channel counts and the
// latency stay within what Init prepared.
class CFilterBypassManagerBase {
public:
    using CAudioStreamCollection =
        CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream,
                                          Containers::IVector<IAudioStream>>;

    explicit CFilterBypassManagerBase(CAudioStreamCollection* workBuffers);
    CFilterBypassManagerBase(const CFilterBypassManagerBase&) = delete;
    CFilterBypassManagerBase& operator=(const CFilterBypassManagerBase&) = delete;
    virtual ~CFilterBypassManagerBase();

    // Takes the filter (required), tells it the current bypass state, reads its latency and
    // prepares the buffers for blocks of up to maxBlockSize samples. Ends any fade.
    void Init(IFilter* filter, double sampleRate, int maxBlockSize);
    // Starts, reverses or skips the crossfade towards the requested state; the filter is told
    // the request every time.
    void SetBypass(bool bypassed);
    // A non-positive time (or sample rate) makes every switch immediate and ends a running fade.
    void SetCrossfadeTime(double milliseconds);
    int GetLatency() const noexcept { return m_latency; }

    void Process(const CAudioProcessData& data);
    // For blocks whose inputs are all silent; answers whether the filter still produced output.
    bool ProcessSilence(const CAudioProcessData& data);

    // The target state: false once a bypass was requested, while the fade still runs.
    bool IsEnabled() const noexcept { return m_enabled; }
    bool IsFading() const noexcept { return m_fadeState == kFading; }
    // The weight of the processed signal, 0 to 1.
    float GetMix() const noexcept { return m_mix; }
    float GetMixStep() const noexcept { return m_mixStep; }

private:
    static constexpr int kFading = 0;
    static constexpr int kSteady = 1;

    void UpdateMixStep();
    // The block copy's common preparation: the tail question, the latency check and the MIDI
    // pass-through. Answers keepTail.
    bool PrepareBlock(CAudioProcessData& block,
                      const Containers::IConstVector<MIDI::IConstMIDIEvent>& noEvents,
                      MIDI::IMIDITarget& discard);
    // The dry signal of the block: the inputs, the delay lines, or a channel map over either.
    const Containers::IVector<IAudioStream>&
    PrepareDryInputs(Containers::IVector<IAudioStream>* inputs, int samplesCount);
    void UpdateDelayLines(Containers::IVector<IAudioStream>* inputs, int samplesCount);
    void SizeWorkBuffers(int count, int samplesCount, bool clear);
    // The steady bypassed path: the filter runs on silence into the work buffers and the output is
    // the dry signal, with the filter's tail on top when keepTail.
    void ProcessBypassed(const CAudioProcessData& block, const IConstAudioStreams& dry,
                         bool keepTail);
    // Mixes dry and work buffers into the outputs while fading and ends the fade when it is over.
    void ComposeFade(const CAudioProcessData& block, const IConstAudioStreams& dry, bool keepTail);
    int GetConfigurationInputs() const;
    int GetConfigurationOutputs() const;

    bool m_processedSinceInit = false;
    CAudioStreamCollection* m_workBuffers;
    double m_sampleRate = 0.0;
    int m_fadeState = kSteady;
    float m_mix = 0.0f;
    float m_mixStep = 0.0f;
    double m_crossfadeTimeMs = 0.0;
    bool m_enabled = true;
    IFilter* m_filter = nullptr;
    CEmptyStreams m_silentInputs{1, 1};
    CAudioStreamCollection m_dryDelayLines;
    Containers::TVectorMapper<IAudioStream> m_dryChannelMap;
    int m_latency = 0;
    bool m_outputProduced = false;
};

// The bypass manager with its own work buffers. One per plug-in instance, owned by the plug-in
// internals; same threads as the base.
class CFilterBypassManager
    : private Core::THolder<CFilterBypassManagerBase::CAudioStreamCollection>,
      public CFilterBypassManagerBase {
public:
    CFilterBypassManager()
        : CFilterBypassManagerBase(&m_held) {}
    ~CFilterBypassManager() override = default;
};

} // namespace Tovik::Audio::DSP
