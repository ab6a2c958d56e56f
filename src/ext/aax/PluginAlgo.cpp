/*
 * Renders the host's audio blocks through the block processor. Init picks the layout that fits the
 * counts from SetHostChannels, so these must be set first; it then sizes the buffers and starts
 * the processor. ProcessProc finds the instance behind each context and calls Render, which
 * gathers the block's MIDI and works through the audio in slices of at most kMaxBlockSize samples.
 * Each slice binds host buffers, or the instance's own where the host has none, to the layout's
 * channels. A slice that cannot be processed without waiting comes out silent.
 */
#include "ext/aax/PluginAlgo.h"

#include "aax/Controller.h"
#include "audio/dsp/AudioInit.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/IOConfigurationQueries.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "core/MTEventProvider.h"
#include "core/threads/WorkerThreadsPool.h"
#include "ext/aax/BlockProcessor.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/MIDITarget.h"
#include "ext/aax/TransportInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace TovikExt::AAXPlugin {

namespace {

using Tovik::Audio::DSP::CAudioStream;
using Tovik::Audio::DSP::IIOConfiguration;
using Tovik::Audio::DSP::IProcessInfo;

// An index past the end gives 0, so a layout with one input bus ends up with 0 side-chain
// channels.
int BusChannelsOrNone(const Tovik::Containers::IConstVector<Tovik::Audio::DSP::IBusInfo>& busses,
                      int index) {
    return index < busses.GetCount() ? busses.GetItem(index)->GetChannelsCount() : 0;
}

// The main input and output channel counts a component of the layout declares: the first busses',
// else the layout's counts; a zero count takes the other, both zero give 2 and 2.
void MainChannels(const IIOConfiguration& layout, int& inputs, int& outputs) {
    inputs = layout.GetInputBusses().GetCount() > 0 ? BusChannelsOrNone(layout.GetInputBusses(), 0)
                                                    : layout.GetInputs().GetCount();
    outputs = layout.GetOutputBusses().GetCount() > 0
                  ? BusChannelsOrNone(layout.GetOutputBusses(), 0)
                  : layout.GetOutputs().GetCount();
    // A layout with 0 inputs and 2 outputs counts as 2 and 2 here, so it matches a host that runs
    // it with stereo in and out.
    if (inputs == 0 && outputs == 0)
        inputs = outputs = 2;
    else if (inputs == 0)
        inputs = outputs;
    else if (outputs == 0)
        outputs = inputs;
}

// The layout the host's channels select among the alternatives: of those whose main counts match,
// one with a side chain, then one with more output busses, then the first; -1 when none matches.
int SelectConfiguration(const IProcessInfo& info, int hostInputs, int hostOutputs) {
    const auto& layouts = info.GetIOConfigurations();
    int selected = -1;
    for (int i = 0; i < layouts.GetCount(); ++i) {
        const IIOConfiguration& layout = *layouts.GetItem(i);
        int inputs = 0;
        int outputs = 0;
        MainChannels(layout, inputs, outputs);
        if (inputs != hostInputs || outputs != hostOutputs)
            continue;
        if (selected < 0) {
            selected = i;
            continue;
        }
        const IIOConfiguration& kept = *layouts.GetItem(selected);
        const bool keptSide = kept.GetInputBusses().GetCount() > 1;
        const bool side = layout.GetInputBusses().GetCount() > 1;
        // Given three layouts with the same main counts, the first plain, the second with two
        // output busses, the third with a side chain, selected goes 0, 1, 2. Once a side chain is
        // kept, a layout without one cannot replace it, however many output busses it has. The
        // comparison is strict, so the earlier of two equals stays.
        if ((!keptSide && side) || (keptSide == side && kept.GetOutputBusses().GetCount() <
                                                            layout.GetOutputBusses().GetCount()))
            selected = i;
    }
    return selected;
}

// The host never gets a NaN, an infinity or a denormal from the plug-in: the bypassed path and
// its fades pass on what the host's input held, and the host's next plug-in may not cope.
// Without a branch, and four samples at a time: compilers then handle them in one vector.
std::uint32_t CleanedSampleBits(std::uint32_t bits) {
    // The exponent bits are all zero for zeros and denormals and all ones for infinities and NaNs.
    // In both cases kept is 0, the mask is 0 and the sample becomes +0.0. For other values the
    // mask is 0 - 1 = 0xFFFFFFFF and every bit stays.
    const std::uint32_t exponent = bits & 0x7F800000u;
    const bool kept = exponent != 0 && exponent != 0x7F800000u;
    return bits & (0u - static_cast<std::uint32_t>(kept));
}

void CleanSamples(float* samples, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t bits[4];
        // Copying through memcpy reads the floats as integers without breaking the aliasing rules.
        std::memcpy(bits, samples + i, sizeof bits);
        for (std::uint32_t& b : bits)
            b = CleanedSampleBits(b);
        std::memcpy(samples + i, bits, sizeof bits);
    }
    // Takes the up to three samples left when count is not a multiple of four.
    for (; i < count; ++i)
        samples[i] =
            std::bit_cast<float>(CleanedSampleBits(std::bit_cast<std::uint32_t>(samples[i])));
}

// A null channel counts as silent, and so does a level exactly at the threshold. The scan ends at
// the first louder sample.
bool HasSignal(const float* samples, int count) {
    if (!samples)
        return false;
    for (int i = 0; i < count; ++i) {
        if (std::fabs(samples[i]) > CAAXPluginAlgo::kSilenceThreshold)
            return true;
    }
    return false;
}

} // namespace

CAAXPluginAlgo::CAAXPluginAlgo(IAAXBlockProcessor& processor)
    : m_processor(processor) {
    // GatherMIDI depends on this setting: it hands an event to the processor only if the buffer
    // took it.
    m_midiBuffer.SetGrowWhenFull(false);
}

CAAXPluginAlgo::~CAAXPluginAlgo() = default;

// The render uses these counts as limits when it indexes the host's channel arrays, so they must
// not exceed what the host passes. Negative counts become 0.
void CAAXPluginAlgo::SetHostChannels(int inputs, int outputs) {
    m_hostInputs = std::max(inputs, 0);
    m_hostOutputs = std::max(outputs, 0);
}

void CAAXPluginAlgo::Init(double sampleRate, AAX_IController* controller,
                          AAX_ITransport* transport) {
    // The process-wide pool comes into being here, not on the audio thread.
    Tovik::System::CWorkerThreadsPool::GetInstance();
    m_sampleRate = sampleRate;
    m_controller = controller;
    m_transport = transport;

    const IProcessInfo* info = m_processor.GetProcessInfo();
    // Stays -1 without a process description or a matching layout, and goes to the processor's
    // settings as it is.
    m_configuration = info ? SelectConfiguration(*info, m_hostInputs, m_hostOutputs) : -1;
    m_sideChain = false;
    // These host counts stand when there is no description; the input counts also stand when the
    // layout has no input busses.
    m_inputChannels = m_hostInputs;
    m_mainInputChannels = m_hostInputs;
    m_sideChainChannels = 0;
    m_outputChannels = m_hostOutputs;
    if (info) {
        const IIOConfiguration& layout =
            Tovik::Audio::DSP::GetIOConfiguration(*info, m_configuration);
        const auto& inputBusses = layout.GetInputBusses();
        const auto& outputBusses = layout.GetOutputBusses();
        m_sideChain = inputBusses.GetCount() > 1;
        // Only the first two input busses get channels. With a stereo main bus and a mono side
        // chain the processor sees 3 inputs, the side chain last; BindInputs fills them in the
        // same order.
        if (inputBusses.GetCount() > 0) {
            m_mainInputChannels = BusChannelsOrNone(inputBusses, 0);
            m_sideChainChannels = BusChannelsOrNone(inputBusses, 1);
            m_inputChannels = m_mainInputChannels + m_sideChainChannels;
        }
        if (outputBusses.GetCount() > 0) {
            // Every output bus counts, not just the main one: a stereo bus and two mono busses
            // give 4 channels.
            m_outputChannels = 0;
            for (int i = 0; i < outputBusses.GetCount(); ++i)
                m_outputChannels += BusChannelsOrNone(outputBusses, i);
        } else {
            m_outputChannels = layout.GetOutputs().GetCount();
        }
    }

    // Sized once here, so that binding a slice only overwrites entries and allocates nothing on
    // the audio thread.
    m_inputStreams.assign(static_cast<std::size_t>(m_inputChannels), CAudioStream());
    m_outputStreams.assign(static_cast<std::size_t>(m_outputChannels), CAudioStream());
    // Every configuration output has a spare, so no binding ever needs more.
    m_spareOutputs.assign(static_cast<std::size_t>(m_outputChannels),
                          std::vector<float>(kMaxBlockSize, 0.0f));
    // One buffer serves all inputs the host does not supply. It holds a full slice, and filters
    // only read it.
    m_silence.assign(kMaxBlockSize, 0.0f);
    m_midiBuffer.Clear();

    Tovik::Audio::DSP::CAudioInitSettings settings;
    settings.resetInputsToDefaults = true;
    // Render keeps to this limit by slicing, however long the host's block is.
    settings.maxBlockSize = kMaxBlockSize;
    settings.subBlockCount = 1;
    settings.ioConfigurationIndex = m_configuration;
    settings.inputChannels = m_inputChannels;
    settings.outputChannels = m_outputChannels;
    settings.offline = false;
    m_processor.InitProcessing(sampleRate, settings);
    // Asked only after InitProcessing, so the latency belongs to the rate and layout just set.
    ReportLatency();
}

// Runs after every processed slice, so the host is told only when the value differs from the one
// last reported.
void CAAXPluginAlgo::ReportLatency() {
    if (!m_controller)
        return;
    const int latency = m_processor.GetLatency();
    if (latency != m_reportedLatency) {
        m_controller->SetSignalLatency(latency);
        m_reportedLatency = latency;
    }
}

void CAAXPluginAlgo::ProcessProc(AAX_SAlgorithmContext* const* first,
                                 AAX_SAlgorithmContext* const* last) {
    for (; first != last; ++first) {
        const AAX_SAlgorithmContext* context = *first;
        if (!context)
            continue;
        // The context field holds the address of a pointer to the instance, and either level may
        // be null; such a context is skipped.
        auto* const* address = context->Field<CAAXPluginAlgo* const*>(kAlgorithmField);
        if (address && *address)
            (*address)->Render(*context);
    }
}

namespace {

// A depth rather than a flag: when a nested render ends, the count falls from 2 to 1 and the
// thread still counts as rendering. Being thread-local, it needs no lock.
thread_local int t_aaxRenderDepth = 0;

// Marks the thread as rendering while alive (render calls nest when a host chains instances).
class CAAXRenderScope {
public:
    CAAXRenderScope() noexcept { ++t_aaxRenderDepth; }
    ~CAAXRenderScope() { --t_aaxRenderDepth; }
    // A copy would count down in its destructor without having counted up.
    CAAXRenderScope(const CAAXRenderScope&) = delete;
    CAAXRenderScope& operator=(const CAAXRenderScope&) = delete;
};

} // namespace

bool CAAXPluginAlgo::IsRenderThread() noexcept {
    return t_aaxRenderDepth > 0;
}

void CAAXPluginAlgo::Render(const AAX_SAlgorithmContext& context) {
    const Tovik::System::CMTEventProvider::CNeverWaitScope neverWait; // values the block sets
    const CAAXRenderScope rendering;
    const auto* length = context.Field<const std::int32_t*>(kBufferLengthField);
    // A missing or negative length is treated as an empty block.
    const int samplesCount = length ? std::max(*length, 0) : 0;
    // Whatever would make the audio thread wait for another one (workers being registered or
    // removed, the instance being set up or loading a state) costs the block: silence instead.
    if (!Tovik::System::CWorkerThreadsPool::GetInstance().TrySynchronize()) {
        SilenceOutputs(context, 0, samplesCount);
        return;
    }
    int sideChainChannel = 0;
    if (m_sideChain) {
        if (const auto* channel = context.Field<const std::int32_t*>(kSideChainField))
            sideChainChannel = *channel;
        // The host numbers its input buffers from 0; a negative channel names none.
        if (sideChainChannel < 0)
            sideChainChannel = 0;
    }

    int offset = 0;
    // The body runs at least once, so even an empty block gets its BeginBlock and its MIDI. A
    // block of two and a half times kMaxBlockSize takes two full slices and a half one.
    do {
        const int slice = std::min(samplesCount - offset, kMaxBlockSize);
        // Asked anew for each slice, so a refusal silences that slice alone. EndBlock, at the end
        // of RenderSlice, follows only a BeginBlock that succeeded.
        if (m_processor.BeginBlock()) {
            // Event times count from the start of the host block, so the events are gathered once
            // and RenderSlice moves them on after each slice.
            if (offset == 0)
                GatherMIDI(context, samplesCount);
            RenderSlice(context, offset, slice, sideChainChannel);
        } else {
            SilenceOutputs(context, offset, slice); // a skipped first slice drops the MIDI
        }
        offset += slice;
    } while (offset < samplesCount);
    // Events left over are not carried into the next host block.
    m_midiBuffer.Clear();
}

void CAAXPluginAlgo::GatherMIDI(const AAX_SAlgorithmContext& context, int samplesCount) {
    m_midiBuffer.Clear();
    bool changed = false;
    // The processor's own events are already in the buffer, so they only need handling, ahead of
    // the host's packets.
    if (m_processor.TakeOwnMIDIEvents(m_midiBuffer, samplesCount)) {
        const auto& events = m_midiBuffer.GetEvents();
        // HandleMIDIEvent stands left of the ||, so every event is handled even when an earlier
        // one has already changed something.
        for (int i = 0; i < events.GetCount(); ++i)
            changed = m_processor.HandleMIDIEvent(*events.GetItem(i)) || changed;
    }
    const auto* node = context.Field<AAX_IMIDINode*>(kMIDIInField);
    const AAX_CMidiStream* stream = node ? node->GetNodeBuffer() : nullptr;
    if (stream && stream->packets) {
        for (std::uint32_t i = 0; i < stream->count; ++i) {
            const AAX_CMidiPacket& packet = stream->packets[i];
            const int size = static_cast<int>(std::min<std::uint32_t>(packet.length, 4));
            // The whole data array is copied whatever the length; the size set next tells how many
            // bytes count, 3 for a packet of length 3.
            std::memcpy(m_scratchEvent.GetBytes(), packet.data, sizeof packet.data);
            m_scratchEvent.SetSize(size);
            m_scratchEvent.SetTime(static_cast<double>(packet.timestamp));
            // A full buffer drops the event: the audio thread never grows it.
            if (m_midiBuffer.SendEvent(m_scratchEvent))
                changed = m_processor.HandleMIDIEvent(m_scratchEvent) || changed;
        }
    }
    // One call after the last event covers all changes of the block.
    if (changed)
        m_processor.ApplyMIDIChanges();
}

void CAAXPluginAlgo::RenderSlice(const AAX_SAlgorithmContext& context, int offset, int samplesCount,
                                 int sideChainChannel) {
    const auto* inputs = context.Field<const float* const*>(kAudioInField);
    auto* outputs = context.Field<float* const*>(kAudioOutField);
    const bool bypassed = m_processor.IsBypassRequested();
    BindInputs(inputs, offset, samplesCount, sideChainChannel);
    BindOutputs(outputs, offset, samplesCount);
    // Measured before Process, which would overwrite the samples if the host uses the same memory
    // for input and output.
    const bool silent = IsSilent(inputs, offset, samplesCount, sideChainChannel);

    Tovik::Audio::DSP::CAudioStreams inputStreams(m_inputChannels, m_inputStreams.data(), false);
    Tovik::Audio::DSP::CAudioStreams outputStreams(m_outputChannels, m_outputStreams.data(), false);
    // Each slice reports its own position, not the host block's start.
    CAAXTransportInfo transport(m_transport, m_sampleRate, m_transportFlag.load() != 0, offset);
    auto* outputNode = context.Field<AAX_IMIDINode*>(kMIDIOutField);
    CAAXMIDITarget midiOut(outputNode);

    // Keeps events due after this slice from Process. The limit is lifted again before Advance
    // moves the buffer on to the next slice.
    m_midiBuffer.LimitTo(samplesCount);
    Tovik::Audio::DSP::CAudioProcessData data;
    data.inputs = &inputStreams;
    data.outputs = &outputStreams;
    data.samplesCount = samplesCount;
    data.midiIn = &m_midiBuffer.GetEvents();
    data.midiOut = outputNode ? &midiOut : nullptr;
    data.transport = m_transport ? &transport : nullptr;
    // Without input channels IsSilent finds nothing to hear, so a layout that makes its own sound
    // would otherwise be reported as having silent input.
    m_processor.Process(data, bypassed, silent && m_inputChannels > 0);
    // Covers just the host buffers the processor wrote to; spare outputs never reach the host.
    for (int k = 0; outputs && k < std::min(m_outputChannels, m_hostOutputs); ++k) {
        if (outputs[k])
            CleanSamples(outputs[k] + offset, samplesCount);
    }
    m_midiBuffer.LimitTo(-1);
    m_midiBuffer.Advance(samplesCount);

    FillUnusedOutputs(inputs, outputs, offset, samplesCount);
    m_processor.FlushOutputs(outputNode ? &midiOut : nullptr);
    m_processor.EndBlock(samplesCount);
    // Asked after the slice, so a latency changed during it reaches the host without a new Init.
    ReportLatency();
}

void CAAXPluginAlgo::BindInputs(const float* const* inputs, int offset, int samplesCount,
                                int sideChainChannel) {
    auto bind = [&](int descriptor, int hostChannel) {
        // A host channel of -1 selects silence, as does a null buffer. The offset applies to host
        // buffers only, since the silence buffer is just one slice long.
        const float* samples = hostChannel >= 0 && inputs && inputs[hostChannel]
                                   ? inputs[hostChannel] + offset
                                   : m_silence.data();
        // Filters only read their inputs.
        m_inputStreams[static_cast<std::size_t>(descriptor)] =
            CAudioStream(const_cast<float*>(samples), samplesCount, 0, 1, false);
    };
    const int main = m_sideChain ? m_mainInputChannels : m_inputChannels;
    int descriptor = 0;
    for (; descriptor < main; ++descriptor)
        bind(descriptor, descriptor < m_hostInputs ? descriptor : -1);
    // All side-chain channels read the same host buffer. With 2 main and 2 side-chain channels,
    // descriptors 2 and 3 both point to inputs[sideChainChannel]; channel 0 means that none is
    // connected, and they get silence.
    if (m_sideChain) {
        for (int i = 0; i < m_sideChainChannels; ++i, ++descriptor)
            bind(descriptor, sideChainChannel != 0 ? sideChainChannel : -1);
    }
    for (; descriptor < m_inputChannels; ++descriptor)
        bind(descriptor, -1);
}

// Gives Process a writable buffer for every output of the layout. With 4 outputs and 2 host
// channels, outputs 2 and 3 go to their spares and are dropped. Spares start at their beginning in
// each slice, without the offset.
void CAAXPluginAlgo::BindOutputs(float* const* outputs, int offset, int samplesCount) {
    for (int i = 0; i < m_outputChannels; ++i) {
        float* samples = i < m_hostOutputs && outputs && outputs[i]
                             ? outputs[i] + offset
                             : m_spareOutputs[static_cast<std::size_t>(i)].data();
        m_outputStreams[static_cast<std::size_t>(i)] =
            CAudioStream(samples, samplesCount, 0, 1, false);
    }
}

bool CAAXPluginAlgo::IsSilent(const float* const* inputs, int offset, int samplesCount,
                              int sideChainChannel) const {
    if (!inputs)
        return true;
    // Host channels that the layout does not use are left out, so a signal there does not count.
    const int channels = std::min(m_hostInputs, m_inputChannels);
    for (int i = 0; i < channels; ++i) {
        if (inputs[i] && HasSignal(inputs[i] + offset, samplesCount))
            return false;
    }
    // The side chain has a host buffer of its own that the loop above may not reach; a signal on
    // it alone is enough to make the slice not silent.
    if (m_sideChain && sideChainChannel != 0 && inputs[sideChainChannel] &&
        HasSignal(inputs[sideChainChannel] + offset, samplesCount))
        return false;
    return true;
}

// Clears just the given range, so slices already rendered in the same host block keep their sound.
void CAAXPluginAlgo::SilenceOutputs(const AAX_SAlgorithmContext& context, int offset,
                                    int samplesCount) const {
    auto* outputs = context.Field<float* const*>(kAudioOutField);
    if (!outputs)
        return;
    for (int k = 0; k < m_hostOutputs; ++k) {
        if (outputs[k])
            std::fill_n(outputs[k] + offset, samplesCount, 0.0f);
    }
}

void CAAXPluginAlgo::FillUnusedOutputs(const float* const* inputs, float* const* outputs,
                                       int offset, int samplesCount) const {
    if (!outputs)
        return;
    const auto bytes = static_cast<std::size_t>(samplesCount) * sizeof(float);
    // Starts where the layout's outputs end. With 2 layout outputs and 4 host outputs, channels 2
    // and 3 are zeroed; with none, 2 host inputs and 4 host outputs, channels 0 and 1 are copied
    // and 2 and 3 zeroed.
    for (int k = m_outputChannels; k < m_hostOutputs; ++k) {
        if (!outputs[k])
            continue;
        // A configuration without outputs passes the host's inputs through.
        const bool pass = m_outputChannels == 0 && inputs && k < m_hostInputs && inputs[k];
        // memmove, because the host's input and output may be the same memory, which memcpy does
        // not allow.
        if (pass)
            std::memmove(outputs[k] + offset, inputs[k] + offset, bytes);
        else
            std::memset(outputs[k] + offset, 0, bytes);
    }
}

} // namespace TovikExt::AAXPlugin
