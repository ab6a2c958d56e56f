/*
 * Turns the host's blocks into calls on a concrete filter's overrides, so that a filter stops
 * running once its tail has died away and starts again with the next sound. Init settles the
 * layout and channel counts and clears the bookkeeping. After that, blocks with sound come in
 * through Process and blocks known to be silent through ProcessSilence. Both use the same
 * calculation of how many frames are left before the tail ends, run ProcessBlock on those, and
 * skip and silence the others. They share the count of silent frames, which Process sets and
 * ProcessSilence adds to, so a tail can span several blocks.
 */
#include "audio/dsp/filter/BaseCoreDSPFilter.h"

#include "audio/dsp/EmptyVectors.h"
#include "audio/dsp/FilterProperties.h"
#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/EmptyStream.h"

#include <algorithm>
#include <limits>

namespace Tovik::Audio::DSP {

namespace {

// The counts a channel request settles on: negative asks for every channel of the configuration,
// and no request goes beyond it. Without a configuration there are no channels.
int SettleChannels(int requested, int available) {
    // With 6 channels available, -1 gives 6, 2 gives 2, 0 gives 0 and 8 gives 6.
    return requested < 0 ? available : std::min(requested, available);
}

bool Differs(double a, double b) {
    // A NaN on either side counts as unchanged.
    return a < b || a > b;
}

} // namespace

CBaseCoreDSPFilter::CBaseCoreDSPFilter() = default;

// The members are listed by hand, so a new one has to be added here too; otherwise a copy would
// start with that member's default value.
CBaseCoreDSPFilter::CBaseCoreDSPFilter(const CBaseCoreDSPFilter& other)
    : IFilter()
    , m_sampleRate(other.m_sampleRate)
    , m_tailSize(other.m_tailSize)
    , m_latency(other.m_latency)
    , m_bypassed(other.m_bypassed)
    , m_inputChannels(other.m_inputChannels)
    , m_outputChannels(other.m_outputChannels)
    , m_inputParamsInfo(other.m_inputParamsInfo)
    , m_inputStringsInfo(other.m_inputStringsInfo)
    , m_inputCurvesInfo(other.m_inputCurvesInfo)
    , m_inputSurfacesInfo(other.m_inputSurfacesInfo)
    , m_inputPropertiesInfo(other.m_inputPropertiesInfo)
    , m_outputParamsInfo(other.m_outputParamsInfo)
    , m_privateOutputParamsInfo(other.m_privateOutputParamsInfo)
    , m_outputStringsInfo(other.m_outputStringsInfo)
    , m_outputCurvesInfo(other.m_outputCurvesInfo)
    , m_outputSurfacesInfo(other.m_outputSurfacesInfo)
    , m_outputPropertiesInfo(other.m_outputPropertiesInfo)
    , m_silentSamples(other.m_silentSamples)
    , m_silent(other.m_silent)
    , m_audioSeen(other.m_audioSeen)
    , m_ioConfigurationIndex(other.m_ioConfigurationIndex)
    , m_maxBlockSize(other.m_maxBlockSize) {}

CBaseCoreDSPFilter::~CBaseCoreDSPFilter() = default;

void CBaseCoreDSPFilter::Init(double sampleRate, const CAudioInitSettings& settings) {
    // The old values are saved before they are overwritten, so that the comparison below can tell
    // whether anything moved.
    const double previousSampleRate = m_sampleRate;
    const int previousIndex = m_ioConfigurationIndex;
    const int previousInputs = m_inputChannels;
    const int previousOutputs = m_outputChannels;
    const int previousMaxBlockSize = m_maxBlockSize;

    // The index must be stored before the configuration is looked up, because the lookup reads it
    // and the channel counts come from the result.
    m_ioConfigurationIndex = settings.ioConfigurationIndex;
    const IIOConfiguration* configuration = GetCurrentIOConfiguration();
    const int availableInputs =
        configuration != nullptr ? configuration->GetInputs().GetCount() : 0;
    const int availableOutputs =
        configuration != nullptr ? configuration->GetOutputs().GetCount() : 0;
    m_inputChannels = SettleChannels(settings.inputChannels, availableInputs);
    m_outputChannels = SettleChannels(settings.outputChannels, availableOutputs);
    m_sampleRate = sampleRate;
    m_maxBlockSize = settings.maxBlockSize;

    // The settled counts are compared, not the requested ones: asking for 8 channels after 6 is no
    // change when the configuration has 6.
    const bool changed = Differs(previousSampleRate, m_sampleRate) ||
                         previousIndex != m_ioConfigurationIndex ||
                         previousInputs != m_inputChannels || previousOutputs != m_outputChannels ||
                         previousMaxBlockSize != m_maxBlockSize;
    DoInit(settings, changed);

    // Defaults are handed over after DoInit, so OnParamsChanged already finds the new sample rate
    // and channel counts in place.
    if (settings.resetInputsToDefaults) {
        CFilterProperties defaults;
        defaults.InitFromFilterDefaults(*this);
        SetInputParams(defaults);
    }
    // Playback starts afresh: with m_audioSeen false there is no tail to finish until a block goes
    // through Process.
    m_silentSamples = 0;
    m_silent = false;
    m_audioSeen = false;
    ClearState();
}

// The whole value vector is passed on, without saying which entry changed. Changes to strings,
// curves, surfaces or custom properties do not trigger anything here.
void CBaseCoreDSPFilter::SetInputParams(const IConstFilterProperties& properties) {
    if (properties.IsAnyDirty(kKindParams)) {
        OnParamsChanged(properties.GetParamValues());
    }
}

const IIOConfiguration* CBaseCoreDSPFilter::GetCurrentIOConfiguration() const {
    const IProcessInfo* processInfo = GetProcessInfo();
    if (processInfo == nullptr) {
        return nullptr;
    }
    const auto& configurations = processInfo->GetIOConfigurations();
    // Asked through the virtual getter, so a filter that overrides it also steers this lookup.
    // With 2 alternatives, indices 0 and 1 select one, while -1 and 2 fall through to the default.
    const int index = GetCurrentIOConfigurationIndex();
    if (index >= 0 && index < configurations.GetCount()) {
        return configurations.GetItem(index);
    }
    return processInfo;
}

// A tail counts only after audio has been processed. With a tail of 1000, 999 silent frames still
// ask for processing and 1000 do not; a negative tail never runs out.
bool CBaseCoreDSPFilter::NeedsProcessingOnSilence(const CAudioProcessData& data) const {
    if (m_audioSeen) {
        const int tail = GetTailSize();
        if (tail < 0 || m_silentSamples < tail) {
            return true;
        }
    }
    if (AlwaysNeedsProcessing()) {
        return true;
    }
    return data.midiIn != nullptr && AcceptsMIDIEvents() && data.midiIn->GetCount() > 0;
}

void CBaseCoreDSPFilter::Process(const CAudioProcessData& data) {
    m_silent = false;
    // Must come before FramesBeforeTailEnds, which reads the flag. Any non-empty block sets it,
    // even one whose input stays below the threshold.
    if (data.samplesCount > 0) {
        m_audioSeen = true;
    }
    // The silence after the block's last sound already counts towards the tail, so that the
    // tail ends on the same frame however the host cuts the audio into blocks.
    int sounding = data.samplesCount;
    if (data.inputs != nullptr && data.samplesCount > 0) {
        sounding =
            std::min(GetAudioStreamsTailLength(*data.inputs, kSilenceThreshold), data.samplesCount);
    }
    // A block without any sound was still meant to be processed: it is never cut short, and
    // the tail restarts after it.
    const int frames = sounding > 0 ? FramesBeforeTailEnds(data, sounding) : data.samplesCount;
    if (data.inputs != nullptr && data.outputs != nullptr) {
        OnBeforeProcessBlock(data.inputs, data.outputs, frames, data.variations);
    }
    ProcessFrames(data, frames);
    // With 512 samples, the last sound at 100 and a tail of 200, 300 frames are processed and 212
    // silenced. The count becomes 412, so a following silent block finds the tail over.
    m_silentSamples = sounding > 0 ? data.samplesCount - sounding : 0;
}

int CBaseCoreDSPFilter::FramesBeforeTailEnds(const CAudioProcessData& data, int sounding) const {
    const int n = data.samplesCount;
    if (!m_audioSeen || AlwaysNeedsProcessing() ||
        (data.midiIn != nullptr && AcceptsMIDIEvents() && data.midiIn->GetCount() > 0)) {
        return n;
    }
    // Sound up to the block's end leaves the whole tail after it, whatever its length: the
    // tail (which some filters work out by designing their response) is not asked for then.
    if (sounding >= n) {
        return n;
    }
    const int tail = GetTailSize();
    // The sum is done in 64 bits because the silence count can exceed an int, and so can sound
    // plus tail.
    const std::int64_t silenceBefore = sounding > 0 ? 0 : m_silentSamples;
    const std::int64_t end = static_cast<std::int64_t>(sounding) + tail - silenceBefore;
    if (tail < 0 || end >= n) {
        return n;
    }
    // Silence longer than the tail makes the end negative, which becomes 0 frames.
    return static_cast<int>(std::max<std::int64_t>(end, 0));
}

// ProcessBlock sees a shortened copy, so the filter never learns of the cut. Skipping the
// remainder keeps its time-dependent state in step with the host, and applying the end values
// leaves its parameters as a full block would.
void CBaseCoreDSPFilter::ProcessFrames(const CAudioProcessData& data, int frames) {
    CAudioProcessData head = data;
    head.samplesCount = frames;
    ProcessBlock(head);
    if (frames >= data.samplesCount || data.outputs == nullptr) {
        return;
    }
    SkipSamples(data.samplesCount - frames);
    SilenceAudioStreamsFrom(*data.outputs, frames, data.samplesCount);
    const IConstFilterProperties* end =
        data.variations != nullptr ? data.variations->GetEndProperties() : nullptr;
    if (end != nullptr) {
        SetInputParams(*end);
    }
}

bool CBaseCoreDSPFilter::ProcessSilence(const CAudioProcessData& data) {
    m_silent = true;
    if (data.outputs == nullptr) {
        return false;
    }
    bool produced = false;
    // The tail may end inside the block: the frames up to its end are processed, the others are
    // skipped and silenced as a later silent block's would be.
    const int processed = NeedsProcessingOnSilence(data) ? FramesBeforeTailEnds(data, 0) : 0;
    if (processed > 0) {
        const IIOConfiguration* configuration = GetCurrentIOConfiguration();
        // Stands in for the host's inputs, with as many channels as the configuration has. It
        // lives on the stack, so the filter must not keep a pointer to it past the call.
        CEmptyStreams silence(configuration != nullptr ? configuration->GetInputs().GetCount() : 0,
                              processed);
        OnBeforeProcessBlock(&silence, data.outputs, processed, data.variations);
        CAudioProcessData silent = data;
        silent.inputs = &silence;
        ProcessFrames(silent, processed);
        produced = true;
    } else {
        // No ProcessBlock call receives the variations here, so the values are applied by hand:
        // the start values before the skip, so that state advances under them, and the end values
        // after it.
        const IConstFilterProperties* start =
            data.variations != nullptr ? data.variations->GetStartProperties() : nullptr;
        if (start != nullptr) {
            SetInputParams(*start);
        }
        SkipSamples(data.samplesCount);
        SilenceAudioStreams(*data.outputs, data.samplesCount);
        const IConstFilterProperties* end =
            data.variations != nullptr ? data.variations->GetEndProperties() : nullptr;
        if (end != nullptr) {
            SetInputParams(*end);
        }
    }
    // The whole block counts as silence, processed or not. Near the 64-bit limit the count stays
    // where it is instead of overflowing.
    if (data.samplesCount > 0 &&
        m_silentSamples <= std::numeric_limits<std::int64_t>::max() - data.samplesCount) {
        m_silentSamples += data.samplesCount;
    }
    return produced;
}

// The order is fixed, so the second hook can build on what the first one computed.
void CBaseCoreDSPFilter::UpdateOutputParams() {
    OnUpdateOutputParams();
    OnAfterUpdateOutputParams();
}

// This and the getters below answer for a filter without such outputs. One that fills an output
// description collection must override the matching getters, since values and flags run parallel
// to the descriptions.
const Containers::IConstValueVector<double>& CBaseCoreDSPFilter::GetOutputParamsValues() const {
    return GetEmptyParamsValues();
}

const Containers::IConstValueVector<double>&
CBaseCoreDSPFilter::GetPrivateOutputParamsValues() const {
    return GetEmptyParamsValues();
}

const Containers::IConstValueVector<const char*>&
CBaseCoreDSPFilter::GetOutputStringsValues() const {
    return GetEmptyStringsValues();
}

Containers::IVector<Core::IDirty>& CBaseCoreDSPFilter::GetOutputStringsDirty() {
    return GetEmptyDirtyFlags();
}

const Containers::IConstValueVector<const Math::IFunction&>&
CBaseCoreDSPFilter::GetOutputCurvesValues() const {
    return GetEmptyFunctionsValues();
}

Containers::IVector<Core::IDirty>& CBaseCoreDSPFilter::GetOutputCurvesDirty() {
    return GetEmptyDirtyFlags();
}

const Containers::IConstValueVector<const Math::IBinaryFunction&>&
CBaseCoreDSPFilter::GetOutputSurfacesValues() const {
    return GetEmptyBinaryFunctionsValues();
}

Containers::IVector<Core::IDirty>& CBaseCoreDSPFilter::GetOutputSurfacesDirty() {
    return GetEmptyDirtyFlags();
}

const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
CBaseCoreDSPFilter::GetOutputPropertiesValues() const {
    return GetEmptyPropertiesValues();
}

Containers::IVector<Core::IDirty>& CBaseCoreDSPFilter::GetOutputPropertiesDirty() {
    return GetEmptyDirtyFlags();
}

void CBaseCoreDSPFilter::OnParamsChanged(const Containers::IConstValueVector<double>&) {}

// A filter with running state, such as an oscillator phase, must override this, or that state
// stands still during skipped frames.
void CBaseCoreDSPFilter::SkipSamples(int) {}

void CBaseCoreDSPFilter::OnUpdateOutputParams() {}

void CBaseCoreDSPFilter::OnAfterUpdateOutputParams() {}

void CBaseCoreDSPFilter::OnInit(const CAudioInitSettings&, bool) {}

// An override that does not call this version also cuts off OnInit.
void CBaseCoreDSPFilter::DoInit(const CAudioInitSettings& settings, bool changed) {
    OnInit(settings, changed);
}

void CBaseCoreDSPFilter::ClearState() {}

// The base writes nothing to the outputs, so filling them is up to the override.
void CBaseCoreDSPFilter::ProcessBlock(const CAudioProcessData&) {}

// Returning true keeps the filter running through silence and turns off the shortening of blocks
// at the tail's end.
bool CBaseCoreDSPFilter::AlwaysNeedsProcessing() const {
    return false;
}

// While this is false, incoming MIDI neither wakes a silent filter nor extends a block.
bool CBaseCoreDSPFilter::AcceptsMIDIEvents() const {
    return false;
}

void CBaseCoreDSPFilter::OnBeforeProcessBlock(Containers::IVector<IAudioStream>*,
                                              Containers::IVector<IAudioStream>*, int,
                                              const IConstFilterPropertiesVariations*) {}

} // namespace Tovik::Audio::DSP
