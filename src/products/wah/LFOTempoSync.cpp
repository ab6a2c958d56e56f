/*
 * Derives the beat rate from tempo and meter, then the LFO cycle length in frames, then the
 * distance between host and LFO within that cycle. The beat rate and target persist between calls,
 * and an early exit leaves the previous target in place.
 */
#include "products/wah/LFOTempoSync.h"

#include "audio/dsp/TransportInfo.h"

#include <cmath>

namespace Tovik::Audio::DSP::Filters {

const double kSyncRateBeatMultipliers[25] = {
    24.0,      16.0, 12.0,      32.0 / 3.0, 8.0,        6.0,    16.0 / 3.0, 4.0, 3.0,
    8.0 / 3.0, 2.0,  1.5,       4.0 / 3.0,  1.0,        0.75,   2.0 / 3.0,  0.5, 0.375,
    1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125,      1.0 / 12.0, 0.0625, 0.0625,
};

void CLFOTempoSync::SetSampleRate(double sampleRate) noexcept {
    // A rate of 0 or below gives a factor of 0, which holds the current correction still.
    m_smoothing = sampleRate > 0.0 ? 1.0 - std::exp(-50.0 / sampleRate * std::log(10.0)) : 0.0;
}

bool CLFOTempoSync::Update(double sampleRate, double lfoPhase, const ITransportInfo* transport,
                           double cyclesPerBeat) noexcept {
    if (transport == nullptr) {
        return false;
    }
    double tempo = transport->GetTempo();
    if (!std::isfinite(tempo) || tempo < 0.0) {
        tempo = 0.0;
    }
    const double quarterNotesPerSecond = tempo / 60.0;
    double beatsPerSecond = quarterNotesPerSecond;
    const int denominator = transport->GetTimeSigDenominator();
    if (denominator > 0) {
        beatsPerSecond = beatsPerSecond * 4.0 / denominator;
    }
    const bool changed = beatsPerSecond != m_beatsPerSecond;
    if (changed && beatsPerSecond != 0.0) {
        // Keeps the correction at the same fraction of a cycle: halving the beat rate doubles the
        // cycle, so 100 frames become 200.
        m_current = m_current * m_beatsPerSecond / beatsPerSecond;
    }
    m_beatsPerSecond = beatsPerSecond;

    const double cyclesPerSecond = beatsPerSecond * cyclesPerBeat;
    const double cycleLength = cyclesPerSecond != 0.0 ? sampleRate / cyclesPerSecond : 0.0;
    // Written as a negation so that NaN is caught too.
    if (!(cycleLength > 0.0) || !std::isfinite(cycleLength)) {
        return changed;
    }
    if (changed) {
        m_current = std::fmod(m_current, cycleLength);
    }
    if (transport->IsPlaying() && cyclesPerSecond > 0.0) {
        const double position = transport->GetPositionInQuarterNotes();
        if (!std::isfinite(position)) {
            return changed;
        }
        double hostFrames = std::fmod(position * sampleRate / quarterNotesPerSecond, cycleLength);
        // fmod keeps the sign of a position before the start: -100 in a 1000-frame cycle becomes
        // 900.
        if (hostFrames < 0.0) {
            hostFrames += cycleLength;
        }
        double d = hostFrames - std::fmod(lfoPhase, cycleLength);
        // Takes the equivalent offset nearer to the old target, so the glide goes the short way
        // round. With a cycle of 1000 and a target of 450, d = -480 becomes 520.
        if (std::fabs(d - m_target) > cycleLength / 2.0) {
            d = d > m_target ? d - cycleLength : d + cycleLength;
        }
        m_target = d;
    }
    return changed;
}

} // namespace Tovik::Audio::DSP::Filters
