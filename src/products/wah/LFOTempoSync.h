#pragma once

#include "products/wah/WahMath.h"

#include <cmath>

namespace Tovik::Audio::DSP {
class ITransportInfo;
}

namespace Tovik::Audio::DSP::Filters {

// LFO cycles per quarter note for the 24 "Sync Rate" entries ("1/64T" .. "4x"); the 25th repeats
// the last so that interpolation at index 23 is defined.
extern const double kSyncRateBeatMultipliers[25];

// Keeps a tempo-synced LFO on the host's beat grid. Each block it measures where the host's
// position falls within an LFO cycle and sets the target correction (in frames) that would put
// the LFO's cycle start on the grid; the wah glides the current correction towards it (20 ms
// smoothing, Glide) and adds it to the LFO read position while "Sync" is on. A tempo change
// rescales the correction at once.
//
// Cycle length: "Sync Rate" counts in beats of the meter's denominator (at 6/8 "1/4" lasts an
// eighth-note beat pair, one cycle per second at 120), so the cycle rate scales the quarter-note
// rate by 4 / denominator. The host's position, in quarter notes at its tempo whatever the meter,
// converts to frames with the host's own rate: frames = quarter notes * 60 * fs / tempo.
//
// Owned by the wah; processing thread only; no allocation.
class CLFOTempoSync {
public:
    // The smoothing for sample rate fs: the distance to the target falls to a tenth every fs / 50
    // frames.
    void SetSampleRate(double sampleRate) noexcept;

    // lfoPhase: the LFO's phase in frames; cyclesPerBeat: kSyncRateBeatMultipliers entry. Answers
    // whether the beat rate changed (the LFO increments must follow). Without a transport nothing
    // changes; a tempo that is 0, negative or not finite counts as 0 (no synced rate).
    bool Update(double sampleRate, double lfoPhase, const ITransportInfo* transport,
                double cyclesPerBeat) noexcept;

    // One frame of the glide: current += (target - current) * k, flushed to +0.0 near zero.
    void Glide() noexcept {
        // At the target, with nothing to flush and no -0 to turn into +0, the step gives the
        // current value back bit for bit: the dependency chain is skipped.
        if (m_current == m_target && WahMath::FlushDenormal(m_current) == m_current &&
            !std::signbit(m_current)) {
            return;
        }
        m_current = WahMath::FlushDenormal((m_target - m_current) * m_smoothing + m_current);
    }

    // Clears the target and current corrections; the beat rate stays.
    void ClearCorrections() noexcept { m_target = m_current = 0.0; }

    // Beats per second: the quarter-note rate scaled by 4 / denominator.
    double GetBeatsPerSecond() const noexcept { return m_beatsPerSecond; }
    double GetTargetCorrection() const noexcept { return m_target; }
    double GetCurrentCorrection() const noexcept { return m_current; }
    double GetSmoothing() const noexcept { return m_smoothing; }

private:
    double m_target = 0.0;
    double m_current = 0.0;
    double m_smoothing = 0.0;
    double m_beatsPerSecond = 0.0;
};

} // namespace Tovik::Audio::DSP::Filters
