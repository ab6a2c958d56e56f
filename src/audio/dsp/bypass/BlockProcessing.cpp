// The per-block entries of the bypass manager: every block that the host renders passes through
// Process or ProcessSilence on its way to the filter.

#include "audio/dsp/bypass/BypassCrossFade.h"
#include "audio/dsp/bypass/DummyMidiTarget.h"
#include "audio/dsp/bypass/FilterBypassManager.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/midi/MIDIEvent.h"

#include <algorithm>

namespace Tovik::Audio::DSP {

namespace {

using IAudioStreamVector = Containers::IVector<IAudioStream>;

// The block's MIDI list while the events pass the filter by: empty, on the stack.
using CNoMIDIEvents =
    CoreUtilities::TCollection<MIDI::CMIDIEvent, MIDI::IConstMIDIEvent, MIDI::IConstMIDIEvents>;

} // namespace

void CFilterBypassManagerBase::Process(const CAudioProcessData& data) {
    if (data.samplesCount > 0) {
        m_processedSinceInit = true;
    }
    if (m_filter == nullptr) {
        return;
    }
    m_outputProduced = true;
    if (m_filter->WantsDirectProcessing(data)) {
        m_filter->Process(data);
        return;
    }
    CAudioProcessData block = data;
    CNoMIDIEvents noEvents;
    CDummyMidiTarget discard;
    const bool keepTail = PrepareBlock(block, noEvents, discard);
    const int n = block.samplesCount;
    const IConstAudioStreams& dry = PrepareDryInputs(block.inputs, n);

    if (m_fadeState == kSteady) {
        if (m_enabled) {
            m_filter->Process(block);
        } else {
            ProcessBypassed(block, dry, keepTail);
        }
        return;
    }
    // Fading: the filter runs on the input scaled by the running mix, in place in the work
    // buffers, so that it fades in (or out) with the output and its state follows the signal.
    SizeWorkBuffers(std::max(GetConfigurationInputs(), GetConfigurationOutputs()), n, true);
    float inputMix = m_mix;
    const IConstAudioStreams& inputs = block.inputs != nullptr
                                           ? *block.inputs
                                           : static_cast<const IConstAudioStreams&>(m_silentInputs);
    CrossFadeAudioStreams(m_silentInputs, inputs, *m_workBuffers, n, inputMix, m_mixStep, -1);
    CAudioProcessData wet = block;
    wet.inputs = m_workBuffers;
    wet.outputs = m_workBuffers;
    m_filter->Process(wet);
    ComposeFade(block, dry, keepTail);
}

bool CFilterBypassManagerBase::ProcessSilence(const CAudioProcessData& data) {
    if (m_filter == nullptr) {
        return m_outputProduced;
    }
    if (m_filter->WantsDirectProcessing(data)) {
        m_outputProduced = m_filter->ProcessSilence(data);
        return m_outputProduced;
    }
    CAudioProcessData block = data;
    CNoMIDIEvents noEvents;
    CDummyMidiTarget discard;
    const bool keepTail = PrepareBlock(block, noEvents, discard);
    const int n = block.samplesCount;
    // The delay lines are fed silence: after the input stops they still deliver its last
    // latency samples.
    const IConstAudioStreams& dry = PrepareDryInputs(&m_silentInputs, n);

    if (m_fadeState == kSteady) {
        if (m_enabled) {
            m_outputProduced = m_filter->ProcessSilence(block);
        } else {
            ProcessBypassed(block, dry, keepTail);
        }
        return m_outputProduced;
    }
    SizeWorkBuffers(GetConfigurationOutputs(), n, false);
    CAudioProcessData wet = block;
    wet.outputs = m_workBuffers;
    m_outputProduced = m_filter->ProcessSilence(wet);
    ComposeFade(block, dry, keepTail);
    return m_outputProduced;
}

bool CFilterBypassManagerBase::PrepareBlock(CAudioProcessData& block,
                                            const MIDI::IConstMIDIEvents& noEvents,
                                            MIDI::IMIDITarget& discard) {
    const bool keepTail = m_filter->KeepsTailOnBypass();
    const int latency = std::max(m_filter->GetLatency(), 0);
    if (latency != m_latency) {
        m_latency = latency;
        UpdateMixStep();
    }
    // Towards bypass (fading out included) the events go straight to the output, ahead of the
    // filter, which then sees none and writes into a sink.
    if (block.midiOut != nullptr && !m_enabled && m_filter->IsMIDIThruOnBypass()) {
        if (block.midiIn != nullptr) {
            block.midiOut->SendEvents(*block.midiIn);
        }
        block.midiIn = &noEvents;
        block.midiOut = &discard;
    }
    m_silentInputs.SetCount(GetConfigurationInputs());
    m_silentInputs.SetLength(block.samplesCount);
    return keepTail;
}

void CFilterBypassManagerBase::ProcessBypassed(const CAudioProcessData& block,
                                               const IConstAudioStreams& dry, bool keepTail) {
    const int n = block.samplesCount;
    SizeWorkBuffers(GetConfigurationOutputs(), n, false);
    CAudioProcessData silent = block;
    silent.inputs = nullptr;
    silent.outputs = m_workBuffers;
    m_outputProduced = m_filter->ProcessSilence(silent);
    if (block.outputs == nullptr) {
        return;
    }
    CopyAudioStreamsAndSilenceRest(dry, *block.outputs, n);
    if (keepTail) {
        MixAudioStreams(*m_workBuffers, *block.outputs, n);
    }
}

void CFilterBypassManagerBase::ComposeFade(const CAudioProcessData& block,
                                           const IConstAudioStreams& dry, bool keepTail) {
    if (block.outputs == nullptr) {
        return;
    }
    const int n = block.samplesCount;
    bool running = false;
    if (keepTail) {
        // (1 - m) * dry, with the filter's whole output, tail included, on top.
        running =
            CrossFadeAudioStreams(dry, m_silentInputs, *block.outputs, n, m_mix, m_mixStep, -1);
        MixAudioStreams(*m_workBuffers, *block.outputs, n);
    } else {
        running = BypassCrossFadeAudioStreams(dry, *m_workBuffers, *block.outputs, n, &m_mix,
                                              m_mixStep, -1);
    }
    if (!running) {
        m_fadeState = kSteady;
    }
}

void CFilterBypassManagerBase::SizeWorkBuffers(int count, int samplesCount, bool clear) {
    m_workBuffers->SetSize(count, false);
    for (int i = 0; i < count; ++i) {
        CDynamicAudioStream& buffer = (*m_workBuffers)[i];
        buffer.SetSize(samplesCount, false);
        if (clear) {
            ClearAudioStream(buffer);
        }
    }
}

const IAudioStreamVector& CFilterBypassManagerBase::PrepareDryInputs(IAudioStreamVector* inputs,
                                                                     int samplesCount) {
    IAudioStreamVector* source = inputs;
    if (m_latency > 0) {
        UpdateDelayLines(inputs, samplesCount);
        source = &m_dryDelayLines;
    }
    const int sourceCount = source != nullptr ? source->GetCount() : 0;
    int channels = sourceCount;
    const IIOConfiguration* configuration = m_filter->GetCurrentIOConfiguration();
    int inputChannels = configuration != nullptr ? configuration->GetInputs().GetCount() : 0;
    int outputChannels = configuration != nullptr ? configuration->GetOutputs().GetCount() : 0;
    if (configuration != nullptr && configuration->GetInputBusses().GetCount() > 0) {
        inputChannels = configuration->GetInputBusses().GetItem(0)->GetChannelsCount();
        channels = std::min(channels, inputChannels);
    }
    if (configuration != nullptr && configuration->GetOutputBusses().GetCount() > 0) {
        outputChannels = configuration->GetOutputBusses().GetItem(0)->GetChannelsCount();
        channels = std::min(channels, outputChannels);
    }
    channels = std::max(channels, 0);
    // A mono dry signal feeds every output channel.
    if (inputChannels == 1 && outputChannels > 1 && sourceCount > 0) {
        m_dryChannelMap.SetSize(outputChannels, false);
        for (int k = 0; k < outputChannels; ++k) {
            m_dryChannelMap[k] = {source, 0};
        }
        return m_dryChannelMap;
    }
    if (channels == sourceCount && source != nullptr) {
        return *source;
    }
    m_dryChannelMap.SetSize(channels, false);
    for (int k = 0; k < channels; ++k) {
        m_dryChannelMap[k] = {source, k};
    }
    return m_dryChannelMap;
}

// Each line holds the last latency samples of its channel followed by the current block, so its
// first samplesCount samples are the channel delayed by exactly the latency. The lines keep
// their contents across latency changes: shorter history is moved up and padded with silence.
void CFilterBypassManagerBase::UpdateDelayLines(IAudioStreamVector* inputs, int samplesCount) {
    const int latency = m_latency;
    const int n = std::max(samplesCount, 0);
    const int lines = m_dryDelayLines.GetCount();
    for (int i = 0; i < lines; ++i) {
        CDynamicAudioStream& line = m_dryDelayLines[i];
        const int length = line.GetLength();
        if (length > latency) {
            float* samples = line.GetWriteBuffer();
            std::copy(samples + (length - latency), samples + length, samples);
        }
        line.SetSize(latency + n, false);
        float* samples = line.GetWriteBuffer();
        if (length < latency) {
            const int shift = latency - length;
            std::copy_backward(samples, samples + length, samples + length + shift);
            std::fill(samples, samples + shift, 0.0f);
        }
        float* block = samples + latency;
        const IAudioStream* input =
            inputs != nullptr && i < inputs->GetCount() ? inputs->GetItem(i) : nullptr;
        const float* in = input != nullptr ? input->GetReadBuffer() : nullptr;
        if (in == nullptr) {
            std::fill(block, block + n, 0.0f);
            continue;
        }
        const int step = input->GetStep();
        const int available = step == 0 ? n : std::min(n, input->GetLength());
        for (int j = 0; j < available; ++j) {
            block[j] = in[static_cast<long long>(j) * step];
        }
        std::fill(block + available, block + n, 0.0f);
    }
}

} // namespace Tovik::Audio::DSP
