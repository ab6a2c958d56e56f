/*
 * Holds the control side of the bypass switch: it sizes the buffers and decides when a fade
 * starts, turns round or is skipped, while the block entries do the mixing. Init must run first,
 * since the mix step is derived from the sample rate and latency it stores. SetBypass then only
 * changes the target, the sign of the step and the starting mix, which the next block picks up.
 */
#include "audio/dsp/bypass/FilterBypassManager.h"

#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/ProcessInfo.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Audio::DSP {

namespace {

// The reciprocal of 0.001 as single precision holds it: a full fade then lasts the crossfade time
// to the sample.
constexpr double kMillisecondsPerSecond = 999.999952502551;

} // namespace

CFilterBypassManagerBase::CFilterBypassManagerBase(CAudioStreamCollection* workBuffers)
    : m_workBuffers(workBuffers) {}

CFilterBypassManagerBase::~CFilterBypassManagerBase() = default;

void CFilterBypassManagerBase::Init(IFilter* filter, double sampleRate, int maxBlockSize) {
    m_filter = filter;
    if (m_filter != nullptr) {
        m_filter->SetBypass(!m_enabled);
    }
    m_sampleRate = sampleRate;
    m_latency = m_filter != nullptr ? std::max(m_filter->GetLatency(), 0) : 0;

    const int inputs = GetConfigurationInputs();
    const int outputs = GetConfigurationOutputs();
    const int channels = std::max(inputs, outputs);
    // Sized for the larger side because a fade runs the filter in place, with these buffers as
    // both its inputs and its outputs.
    m_workBuffers->SetSize(channels, false);
    m_dryDelayLines.SetSize(inputs, true);
    m_dryChannelMap.SetSize(channels, true);
    if (maxBlockSize > 0) {
        for (int i = 0; i < channels; ++i) {
            (*m_workBuffers)[i].SetSize(maxBlockSize, false);
        }
    }
    // Room for the latency history plus one full block, the length UpdateDelayLines asks for.
    // Cleared lines make the first latency samples of the dry signal silence.
    const int lineLength = m_latency + std::max(maxBlockSize, 0);
    for (int i = 0; i < inputs; ++i) {
        m_dryDelayLines[i].SetSize(lineLength, false);
    }
    ClearAudioStreams(m_dryDelayLines);

    SetCrossfadeTime(m_crossfadeTimeMs);
    m_fadeState = kSteady;
    m_processedSinceInit = false;
    m_outputProduced = false;
    m_mix = m_enabled ? 1.0f : 0.0f;
}

void CFilterBypassManagerBase::SetCrossfadeTime(double milliseconds) {
    m_crossfadeTimeMs = milliseconds;
    UpdateMixStep();
}

// The step of the current direction: a full fade lasts the crossfade time, and never less than
// the latency, so the dry delay line always covers the switch.
void CFilterBypassManagerBase::UpdateMixStep() {
    if (m_sampleRate > 0.0 && m_crossfadeTimeMs > 0.0) {
        m_mixStep = static_cast<float>(kMillisecondsPerSecond / (m_sampleRate * m_crossfadeTimeMs));
        if (m_latency > 0) {
            const float latencyStep = 1.0f / static_cast<float>(m_latency);
            // The smaller step wins, so the longer fade does. At 48000 Hz and 10 ms the step is
            // about 1/480; a latency of 1000 samples lowers it to 1/1000.
            if (!(latencyStep > m_mixStep)) {
                m_mixStep = latencyStep;
            }
        }
    } else {
        m_fadeState = kSteady;
        m_mixStep = 0.0f;
    }
    // The magnitude above is positive; the sign carries the direction, negative towards bypass.
    if (!m_enabled) {
        m_mixStep = -m_mixStep;
    }
}

void CFilterBypassManagerBase::SetBypass(bool bypassed) {
    if (m_filter != nullptr) {
        m_filter->SetBypass(bypassed);
    }
    // A repeated request leaves a running fade untouched.
    if (m_enabled == !bypassed) {
        return;
    }
    m_enabled = !bypassed;
    m_mixStep = -m_mixStep;
    if (m_mixStep == 0.0f || std::isnan(m_mixStep)) {
        return;
    }
    // Only the sign has changed: a mix falling through 0.3 climbs again from 0.3, without a jump.
    if (m_fadeState == kFading) {
        return; // the fade turns round where it stands
    }
    if (!m_processedSinceInit) {
        return; // nothing has sounded yet: switch at once
    }
    m_fadeState = kFading;
    if (m_enabled) {
        m_mixStep = std::fabs(m_mixStep);
        m_mix = 0.0f;
    } else {
        m_mixStep = -std::fabs(m_mixStep);
        m_mix = 1.0f;
    }
}

int CFilterBypassManagerBase::GetConfigurationInputs() const {
    const IIOConfiguration* configuration =
        m_filter != nullptr ? m_filter->GetCurrentIOConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetInputs().GetCount() : 0;
}

int CFilterBypassManagerBase::GetConfigurationOutputs() const {
    const IIOConfiguration* configuration =
        m_filter != nullptr ? m_filter->GetCurrentIOConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetOutputs().GetCount() : 0;
}

} // namespace Tovik::Audio::DSP
