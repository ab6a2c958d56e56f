#pragma once

#include "aax/Context.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/streams/AudioStream.h"
#include "audio/dsp/streams/AudioStreamOperations.h"

#include <atomic>
#include <cstdint>
#include <vector>

class AAX_IController;
class AAX_ITransport;

namespace Tovik::Audio::DSP {
class IProcessInfo;
} // namespace Tovik::Audio::DSP

namespace TovikExt::AAXPlugin {

class IAAXBlockProcessor;

// The algorithm of one effect instance: binds the host's buffers, MIDI nodes and transport of
// each block to the plug-in instance and runs the block through it. The effect-parameters object
// owns it, initialises it and posts its address to context field 1; the components' process
// procedure (ProcessProc) finds it there.
//
// Channel binding: configuration outputs go to host buffers only below the host's output channel
// count, the others to spare buffers; configuration inputs the host does not provide read
// silence. Blocks longer than kMaxBlockSize run as consecutive slices of at most that length.
// MIDI input packets carry at most 4 message bytes; events beyond the buffer's kMIDIBufferSize
// are dropped.
//
// Ownership: borrows the processor, the controller and the transport. Threads: SetHostChannels
// and Init on the host's main thread while no block runs; Render on the audio thread, where it
// never allocates and never blocks; SetTransportFlag from any thread.
class CAAXPluginAlgo {
public:
    static constexpr int kMaxBlockSize = 1024;
    static constexpr int kMIDIBufferSize = 4096;
    // A block is silent when no input sample's magnitude exceeds this.
    static constexpr float kSilenceThreshold = Tovik::Audio::DSP::kSilenceThreshold;

    explicit CAAXPluginAlgo(IAAXBlockProcessor& processor);
    CAAXPluginAlgo(const CAAXPluginAlgo&) = delete;
    // Whether the calling thread is inside a render call of any instance.
    static bool IsRenderThread() noexcept;
    CAAXPluginAlgo& operator=(const CAAXPluginAlgo&) = delete;
    ~CAAXPluginAlgo();

    // The host's channel counts (the low 16 bits of its stem formats).
    void SetHostChannels(int inputs, int outputs);
    // Selects the configuration that matches the host's channels, sizes every buffer, prepares
    // the instance and reports its latency.
    void Init(double sampleRate, AAX_IController* controller, AAX_ITransport* transport);
    void Render(const AAX_SAlgorithmContext& context);

    // The host's recording state, as its transport notification tells it.
    void SetTransportFlag(bool recording) { m_transportFlag.exchange(recording ? 1 : 0); }
    bool GetTransportFlag() const { return m_transportFlag.load() != 0; }

    // The components' process procedure: renders every context whose field 1 holds an algorithm.
    static void ProcessProc(AAX_SAlgorithmContext* const* first,
                            AAX_SAlgorithmContext* const* last);

    // The selected configuration: -1 for the main one.
    int GetConfigurationIndex() const { return m_configuration; }
    int GetInputChannels() const { return m_inputChannels; }
    int GetOutputChannels() const { return m_outputChannels; }
    bool HasSideChain() const { return m_sideChain; }

private:
    void GatherMIDI(const AAX_SAlgorithmContext& context, int samplesCount);
    // One slice of at most kMaxBlockSize samples from offset.
    void RenderSlice(const AAX_SAlgorithmContext& context, int offset, int samplesCount,
                     int sideChainChannel);
    void BindInputs(const float* const* inputs, int offset, int samplesCount, int sideChainChannel);
    void BindOutputs(float* const* outputs, int offset, int samplesCount);
    bool IsSilent(const float* const* inputs, int offset, int samplesCount,
                  int sideChainChannel) const;
    void SilenceOutputs(const AAX_SAlgorithmContext& context, int offset, int samplesCount) const;
    void FillUnusedOutputs(const float* const* inputs, float* const* outputs, int offset,
                           int samplesCount) const;
    void ReportLatency();

    IAAXBlockProcessor& m_processor;
    int m_hostInputs = 0;
    int m_hostOutputs = 0;
    int m_configuration = -1;
    bool m_sideChain = false;
    // Channels of the selected configuration: all inputs (main and side chain), the main input
    // bus, the side-chain bus, all outputs.
    int m_inputChannels = 0;
    int m_mainInputChannels = 0;
    int m_sideChainChannels = 0;
    int m_outputChannels = 0;
    std::vector<Tovik::Audio::DSP::CAudioStream> m_inputStreams;
    std::vector<Tovik::Audio::DSP::CAudioStream> m_outputStreams;
    std::vector<std::vector<float>> m_spareOutputs;
    std::vector<float> m_silence;
    double m_sampleRate = 0.0;
    AAX_IController* m_controller = nullptr;
    AAX_ITransport* m_transport = nullptr;
    int m_reportedLatency = 0;
    Tovik::Audio::MIDI::CBufferMIDITarget m_midiBuffer{kMIDIBufferSize};
    Tovik::Audio::MIDI::CMIDIEvent m_scratchEvent;
    std::atomic<std::uint8_t> m_transportFlag{0};
};

} // namespace TovikExt::AAXPlugin
