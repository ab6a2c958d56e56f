#include "audio/pluginhost/AudioPluginWrapper.h"

#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/IOConfiguration.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/resampling/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Tovik::Audio::PluginHost {

namespace {

// Host blocks of unknown size are prepared for this many samples.
constexpr int kDefaultHostBlockSize = 512;
// An oversampled stream never holds more than this many samples: a host that announces huge
// blocks gets them processed in slices instead of gigabytes of buffers.
constexpr double kMaxOversampledBlockSize = 1 << 20;
constexpr int kMinMIDIEventRoom = 2048;

// Halves away from zero.
int RoundToInt(double value) {
    return static_cast<int>(std::lround(value));
}

int CeilToInt(double value) {
    return static_cast<int>(std::ceil(value));
}

// The host's transport as the wrapped processor sees it during one slice of a block: the
// positions of the oversampled time line, which starts the up-sampler's delay earlier than the
// host's and counts samples at the higher rate. Quarter notes count at the host's tempo
// whatever the meter. Everything else is the host's.
class CLocalTransportInfoWrapper final : public DSP::ITransportInfo {
public:
    // offset: how many host samples the oversampled time line starts before the host's
    // position.
    CLocalTransportInfoWrapper(const DSP::ITransportInfo& host, double ratio, double offset,
                               double hostSampleRate) noexcept
        : m_host(host)
        , m_ratio(ratio)
        , m_offset(offset)
        , m_hostSampleRate(hostSampleRate) {}

    double GetTempo() const override { return m_host.GetTempo(); }
    int GetTimeSigNumerator() const override { return m_host.GetTimeSigNumerator(); }
    int GetTimeSigDenominator() const override { return m_host.GetTimeSigDenominator(); }
    bool IsPlaying() const override { return m_host.IsPlaying(); }
    bool IsCycleActive() const override { return m_host.IsCycleActive(); }
    bool IsRecording() const override { return m_host.IsRecording(); }
    std::int64_t GetPositionInSamples() const override {
        return std::llround((static_cast<double>(m_host.GetPositionInSamples()) - m_offset) *
                            m_ratio);
    }
    double GetPositionInSeconds() const override {
        return m_host.GetPositionInSeconds() - OffsetInSeconds();
    }
    double GetPositionInQuarterNotes() const override {
        const double quartersPerSecond = m_host.GetTempo() / 60.0;
        const double position = m_host.GetPositionInQuarterNotes();
        return quartersPerSecond == 0.0 ? position
                                        : position - OffsetInSeconds() * quartersPerSecond;
    }
    double GetBarStartInQuarterNotes() const override { return m_host.GetBarStartInQuarterNotes(); }
    double GetCycleStartInQuarterNotes() const override {
        return m_host.GetCycleStartInQuarterNotes();
    }
    double GetCycleEndInQuarterNotes() const override { return m_host.GetCycleEndInQuarterNotes(); }
    int GetSMPTEFrameRate() const override { return m_host.GetSMPTEFrameRate(); }
    double GetSMPTEOffset() const override { return m_host.GetSMPTEOffset(); }

private:
    double OffsetInSeconds() const {
        return m_hostSampleRate > 0.0 ? m_offset / m_hostSampleRate : 0.0;
    }

    const DSP::ITransportInfo& m_host;
    double m_ratio;
    double m_offset;
    double m_hostSampleRate;
};

// How many samples of a stream lie at and after first, at most count (a step-0 stream holds its
// one sample everywhere).
int SamplesFrom(const DSP::IAudioStream& stream, int first, int count) {
    if (stream.GetStep() == 0)
        return count;
    return std::clamp(stream.GetLength() - first, 0, count);
}

// Reads count samples of a host stream from first on into a contiguous buffer; what the stream
// does not hold reads as silence.
void ReadHostSamples(const DSP::IAudioStream& source, int first, int count, float* destination) {
    const float* samples = source.GetReadBuffer();
    const int available = samples != nullptr ? SamplesFrom(source, first, count) : 0;
    const long long step = source.GetStep();
    for (int i = 0; i < available; ++i)
        destination[i] = samples[(first + i) * step];
    std::fill(destination + available, destination + count, 0.0f);
}

// Writes count contiguous samples into a host stream from first on, as far as it reaches.
void WriteHostSamples(const float* source, int count, DSP::IAudioStream& destination, int first) {
    const long long step = destination.GetStep();
    float* samples = step > 0 ? destination.GetWriteBuffer() : nullptr;
    if (samples == nullptr)
        return;
    const int room = SamplesFrom(destination, first, count);
    for (int i = 0; i < room; ++i)
        samples[(first + i) * step] = source[i];
}

void SilenceHostSamples(Containers::IVector<DSP::IAudioStream>& streams, int first, int count) {
    for (int i = 0; i < streams.GetCount(); ++i) {
        DSP::IAudioStream& stream = *streams.GetItem(i);
        const long long step = stream.GetStep();
        float* samples = step > 0 ? stream.GetWriteBuffer() : nullptr;
        if (samples != nullptr)
            DSP::ZeroAudioSamples(samples + first * step, SamplesFrom(stream, first, count),
                                  static_cast<int>(step));
    }
}

template <class TCollection>
void PrepareStreams(TCollection& streams, int count, int length) {
    streams.SetSize(count, true);
    for (int i = 0; i < count; ++i) {
        streams[i].SetSize(length, true);
        streams[i].SetSilent(false);
        streams[i].Clear();
    }
}

int ChannelCount(const DSP::IIOConfiguration* configuration, bool inputs) {
    if (configuration == nullptr)
        return 0;
    return inputs ? configuration->GetInputs().GetCount() : configuration->GetOutputs().GetCount();
}

} // namespace

// The wrapper

bool CAudioPluginWrapper::IsValidRatio(double ratio) noexcept {
    return std::isfinite(ratio) && ratio > 1.0 && ratio <= kMaxRatio;
}

std::unique_ptr<CAudioPluginWrapper>
CAudioPluginWrapper::Create(std::unique_ptr<Plugin::IAudioPlugin>& inner, double ratio,
                            int quality) {
    if (!IsValidRatio(ratio) || inner == nullptr || inner->GetAudioProcessor() == nullptr)
        return nullptr;
    return std::unique_ptr<CAudioPluginWrapper>(
        new CAudioPluginWrapper(std::move(inner), ratio, quality));
}

CAudioPluginWrapper::CAudioPluginWrapper(std::unique_ptr<Plugin::IAudioPlugin> inner, double ratio,
                                         int quality)
    : m_inner(std::move(inner))
    , m_processor(*m_inner->GetAudioProcessor(), ratio, quality) {}

CAudioPluginWrapper::~CAudioPluginWrapper() = default;

const DSP::IConstFilterProductInfo* CAudioPluginWrapper::GetProductInfo() const {
    return m_inner->GetProductInfo();
}

Plugin::IAudioProcessor* CAudioPluginWrapper::GetAudioProcessor() {
    return &m_processor;
}

Plugin::IPluginEditor* CAudioPluginWrapper::GetEditor() {
    return m_inner->GetEditor();
}

Containers::IVector<Plugin::IPreset>* CAudioPluginWrapper::GetPresets() {
    return m_inner->GetPresets();
}

const Plugin::IAudioPluginParamsAdapter* CAudioPluginWrapper::GetParamsAdapter() const {
    return std::as_const(*m_inner).GetParamsAdapter();
}

Plugin::IAudioPluginParamsAdapter* CAudioPluginWrapper::GetParamsAdapter() {
    return m_inner->GetParamsAdapter();
}

Plugin::IPresetsManager* CAudioPluginWrapper::GetPresetsManager() {
    return m_inner->GetPresetsManager();
}

System::IFileLoader* CAudioPluginWrapper::GetPresetFileLoader() {
    return m_inner->GetPresetFileLoader();
}

System::IFileSaver* CAudioPluginWrapper::GetPresetFileSaver() {
    return m_inner->GetPresetFileSaver();
}

bool CAudioPluginWrapper::Serialize(Serialization::IWriteDataStream& stream) const {
    return m_inner->Serialize(stream);
}

bool CAudioPluginWrapper::DeSerialize(const Serialization::IReadDataStream& stream) {
    return m_inner->DeSerialize(stream);
}

// The stream window

void CAudioPluginWrapper::CAudioProcessorWrapper::CStreamWindow::Bind(DSP::IAudioStream* target,
                                                                      int offset,
                                                                      int length) noexcept {
    m_target = target;
    m_offset = offset;
    m_length = length;
}

float* CAudioPluginWrapper::CAudioProcessorWrapper::CStreamWindow::GetWriteBuffer() {
    float* samples = m_target != nullptr ? m_target->GetWriteBuffer() : nullptr;
    return samples != nullptr ? samples + m_offset : nullptr;
}

const float* CAudioPluginWrapper::CAudioProcessorWrapper::CStreamWindow::GetReadBuffer() const {
    const float* samples = m_target != nullptr ? m_target->GetReadBuffer() : nullptr;
    return samples != nullptr ? samples + m_offset : nullptr;
}

void CAudioPluginWrapper::CAudioProcessorWrapper::CStreamWindow::SetSilent(bool silent) {
    if (silent)
        DSP::ZeroAudioSamples(GetWriteBuffer(), m_length, 1);
}

// The processor wrapper

CAudioPluginWrapper::CAudioProcessorWrapper::CAudioProcessorWrapper(Plugin::IAudioProcessor& inner,
                                                                    double ratio, int quality)
    : m_inner(&inner)
    , m_ratio(ratio)
    , m_quality(quality) {
    // Growing a MIDI buffer would allocate on the audio thread: what does not fit is dropped.
    m_midiInBuffer.SetGrowWhenFull(false);
    m_midiOutBuffer.SetGrowWhenFull(false);
}

CAudioPluginWrapper::CAudioProcessorWrapper::~CAudioProcessorWrapper() = default;

const DSP::IProcessInfo* CAudioPluginWrapper::CAudioProcessorWrapper::GetProcessInfo() const {
    return m_inner->GetProcessInfo();
}

const DSP::IIOConfiguration*
CAudioPluginWrapper::CAudioProcessorWrapper::GetCurrentIOConfiguration() const {
    return m_inner->GetCurrentIOConfiguration();
}

int CAudioPluginWrapper::CAudioProcessorWrapper::GetTailSize() const {
    const int tail = m_inner->GetTailSize();
    return tail < 0 ? tail : RoundToInt(tail / m_ratio);
}

int CAudioPluginWrapper::CAudioProcessorWrapper::GetLatency() const {
    return RoundToInt(m_inner->GetLatency() / m_ratio + m_upSamplerDelay + m_downSamplerDelay);
}

void CAudioPluginWrapper::CAudioProcessorWrapper::Init(double sampleRate,
                                                       const DSP::CAudioInitSettings& settings) {
    m_hostSampleRate = sampleRate;
    const int requested =
        settings.maxBlockSize >= 1 ? settings.maxBlockSize : kDefaultHostBlockSize;
    m_blockSize =
        std::max(1, std::min(requested, static_cast<int>(kMaxOversampledBlockSize / m_ratio)));
    const int oversampledBlockSize = CeilToInt(m_blockSize * m_ratio);

    // The wrapped processor always learns the longest block it will get: the slices it receives
    // may exceed what it would assume for an unknown size.
    DSP::CAudioInitSettings innerSettings = settings;
    innerSettings.maxBlockSize = oversampledBlockSize;
    m_inner->Init(sampleRate * m_ratio, innerSettings);

    m_upSampler.reset();
    m_downSampler.reset();
    const DSP::IIOConfiguration* configuration = GetCurrentIOConfiguration();
    const int inputs = ChannelCount(configuration, true);
    const int outputs = ChannelCount(configuration, false);
    m_upSampler = std::make_unique<DSP::CSampleRateConverter>(inputs, m_quality);
    m_downSampler = std::make_unique<DSP::CSampleRateConverter>(outputs, m_quality);
    // A converter that cannot measure its delay fails every block too (silent outputs).
    m_upSamplerDelay = std::max(m_upSampler->GetLatency(m_ratio), 0.0) / m_ratio;
    m_downSamplerDelay = std::max(m_downSampler->GetLatency(1.0 / m_ratio), 0.0);

    PrepareStreams(m_oversampledInputs, inputs, oversampledBlockSize);
    PrepareStreams(m_oversampledOutputs, outputs, oversampledBlockSize);
    PrepareStreams(m_scratchStreams, std::max(inputs, outputs), m_blockSize);
    m_inputWindows.assign(static_cast<std::size_t>(inputs), CStreamWindow());
    m_outputWindows.assign(static_cast<std::size_t>(outputs), CStreamWindow());
    m_outputInPlace.assign(static_cast<std::size_t>(outputs), 0);

    const int midiRoom = std::max(kMinMIDIEventRoom, 4 * m_blockSize);
    for (MIDI::CBufferMIDITarget* buffer : {&m_midiInBuffer, &m_midiOutBuffer}) {
        buffer->Clear();
        buffer->LimitTo(-1);
        buffer->Reserve(midiRoom);
    }
}

void CAudioPluginWrapper::CAudioProcessorWrapper::Resume() {
    m_inner->Resume();
}

void CAudioPluginWrapper::CAudioProcessorWrapper::Process(const DSP::CAudioProcessData& data) {
    if (!m_upSampler || !m_downSampler) {
        m_inner->Process(data);
        return;
    }
    // All of the block's MIDI goes onto the oversampled time line at once: each slice advances
    // the buffer by what it processed, which keeps the later slices' events in step.
    if (data.midiIn != nullptr) {
        for (int i = 0; i < data.midiIn->GetCount(); ++i) {
            MIDI::CMIDIEvent event(*data.midiIn->GetItem(i));
            event.SetTime((event.GetTime() + m_upSamplerDelay) * m_ratio);
            m_midiInBuffer.SendEvent(event);
        }
    }
    const int samples = std::max(data.samplesCount, 0);
    int offset = 0;
    do {
        const int length = std::min(samples - offset, m_blockSize);
        ProcessSlice(data, offset, length);
        offset += length;
    } while (offset < samples);
}

void CAudioPluginWrapper::CAudioProcessorWrapper::ProcessSlice(const DSP::CAudioProcessData& data,
                                                               int offset, int length) {
    int count = RoundToInt(length * m_ratio);
    bool failed = false;
    if (data.inputs != nullptr && data.inputs->GetCount() > 0 && !m_inputWindows.empty()) {
        BindInputs(*data.inputs, offset, length);
        const int produced =
            m_upSampler->Process(m_inputView, m_oversampledInputs, length, m_ratio);
        failed = produced < 0;
        if (!failed)
            count = produced;
    }

    DSP::CAudioProcessData local = data;
    local.inputs = &m_oversampledInputs;
    local.outputs = &m_oversampledOutputs;
    local.samplesCount = count;
    std::optional<CLocalTransportInfoWrapper> transport;
    if (data.transport != nullptr) {
        transport.emplace(*data.transport, m_ratio, m_upSamplerDelay - offset, m_hostSampleRate);
        local.transport = &*transport;
    }
    m_midiInBuffer.LimitTo(count);
    const bool midiIn = data.midiIn != nullptr || m_midiInBuffer.GetEvents().GetCount() > 0;
    local.midiIn = midiIn ? &m_midiInBuffer.GetEvents() : nullptr;
    local.midiOut = data.midiOut != nullptr ? &m_midiOutBuffer : nullptr;
    m_midiOutBuffer.LimitTo(-1);
    const int heldOutputEvents = m_midiOutBuffer.GetEvents().GetCount();

    if (!failed)
        m_inner->Process(local);

    m_midiInBuffer.Advance(count);
    MoveNewOutputEvents(heldOutputEvents);
    if (data.midiOut != nullptr)
        SendOutputEvents(*data.midiOut, count, offset);
    m_midiOutBuffer.Advance(count);

    if (data.outputs != nullptr && data.outputs->GetCount() > 0) {
        if (failed)
            SilenceHostSamples(*data.outputs, offset, length);
        else
            WriteOutputs(*data.outputs, offset, length, count);
    }
}

void CAudioPluginWrapper::CAudioProcessorWrapper::BindInputs(
    Containers::IVector<DSP::IAudioStream>& inputs, int offset, int length) {
    const int hostCount = inputs.GetCount();
    for (int i = 0; i < static_cast<int>(m_inputWindows.size()); ++i) {
        DSP::IAudioStream* host = i < hostCount ? inputs.GetItem(i) : nullptr;
        if (host != nullptr && host->GetStep() == 1 && host->GetReadBuffer() != nullptr &&
            host->GetLength() >= offset + length) {
            m_inputWindows[i].Bind(host, offset, length);
            continue;
        }
        // A channel the block lacks reads as silence.
        DSP::CDynamicAudioStream& scratch = m_scratchStreams[i];
        float* samples = scratch.GetWriteBuffer();
        if (host != nullptr)
            ReadHostSamples(*host, offset, length, samples);
        else
            std::fill(samples, samples + length, 0.0f);
        m_inputWindows[i].Bind(&scratch, 0, length);
    }
}

// Events the wrapped processor sent this slice are at its own time; they leave through the
// down-sampler, so they are moved by its delay before the buffer is read out. Events held from
// earlier slices were moved already.
void CAudioPluginWrapper::CAudioProcessorWrapper::MoveNewOutputEvents(int firstNew) {
    Containers::IVector<MIDI::IMIDIEvent>& events = m_midiOutBuffer.GetMutableEvents();
    const double delay = m_downSamplerDelay * m_ratio;
    for (int i = firstNew; i < events.GetCount(); ++i) {
        MIDI::IMIDIEvent& event = *events.GetItem(i);
        event.SetTime(event.GetTime() + delay);
    }
}

void CAudioPluginWrapper::CAudioProcessorWrapper::SendOutputEvents(MIDI::IMIDITarget& target,
                                                                   int count, int offset) {
    m_midiOutBuffer.LimitTo(count);
    const MIDI::IConstMIDIEvents& events = m_midiOutBuffer.GetEvents();
    for (int i = 0; i < events.GetCount(); ++i) {
        MIDI::CMIDIEvent event(*events.GetItem(i));
        event.SetTime(event.GetTime() / m_ratio + offset);
        target.SendEvent(event);
    }
    m_midiOutBuffer.LimitTo(-1);
}

void CAudioPluginWrapper::CAudioProcessorWrapper::WriteOutputs(
    Containers::IVector<DSP::IAudioStream>& outputs, int offset, int length, int count) {
    const int channels = static_cast<int>(m_outputWindows.size());
    if (channels == 0) {
        SilenceHostSamples(outputs, offset, length);
        return;
    }
    const int hostCount = outputs.GetCount();
    for (int i = 0; i < channels; ++i) {
        DSP::IAudioStream* host = i < hostCount ? outputs.GetItem(i) : nullptr;
        const bool inPlace = host != nullptr && host->GetStep() == 1 &&
                             host->GetLength() >= offset + length &&
                             host->GetWriteBuffer() != nullptr;
        // A channel the block lacks is produced all the same (the resampler's state stays in
        // step) and dropped.
        m_outputWindows[i].Bind(inPlace ? host : &m_scratchStreams[i], inPlace ? offset : 0,
                                length);
        m_outputInPlace[i] = inPlace;
    }
    const int produced =
        m_downSampler->Process(m_oversampledOutputs, m_outputView, count, 1.0 / m_ratio);
    if (produced < 0) {
        SilenceHostSamples(outputs, offset, length);
        return;
    }
    // The converter may come out a sample short of the slice now and then: no stale samples.
    if (produced < length) {
        for (CStreamWindow& window : m_outputWindows)
            DSP::ZeroAudioSamples(window.GetWriteBuffer() + produced, length - produced, 1);
    }
    // Every host output gets its channel, those beyond the processor's the last one.
    for (int i = 0; i < hostCount; ++i) {
        const int channel = std::min(i, channels - 1);
        if (channel == i && m_outputInPlace[channel])
            continue;
        WriteHostSamples(m_outputWindows[channel].GetReadBuffer(), length, *outputs.GetItem(i),
                         offset);
    }
}

void CAudioPluginWrapper::CAudioProcessorWrapper::ReservedHook() {
    m_inner->ReservedHook();
}

void CAudioPluginWrapper::CAudioProcessorWrapper::Suspend() {
    m_inner->Suspend();
}

void CAudioPluginWrapper::CAudioProcessorWrapper::SetBypass(bool bypass) {
    m_inner->SetBypass(bypass);
}

bool CAudioPluginWrapper::CAudioProcessorWrapper::IsBypassed() const {
    return m_inner->IsBypassed();
}

Core::IEventProvider* CAudioPluginWrapper::CAudioProcessorWrapper::GetBypassChangedEvent() {
    return m_inner->GetBypassChangedEvent();
}

// Both forms hand out the wrapped processor's writable collections.
const Plugin::IAudioPluginParams* CAudioPluginWrapper::CAudioProcessorWrapper::GetParams() const {
    return m_inner->GetParams();
}

Plugin::IAudioPluginParams* CAudioPluginWrapper::CAudioProcessorWrapper::GetParams() {
    return m_inner->GetParams();
}

const Plugin::IAudioPluginStrings* CAudioPluginWrapper::CAudioProcessorWrapper::GetStrings() const {
    return m_inner->GetStrings();
}

Plugin::IAudioPluginStrings* CAudioPluginWrapper::CAudioProcessorWrapper::GetStrings() {
    return m_inner->GetStrings();
}

void CAudioPluginWrapper::CAudioProcessorWrapper::SetParamValue(int index, double value) {
    m_inner->SetParamValue(index, value);
}

} // namespace Tovik::Audio::PluginHost
