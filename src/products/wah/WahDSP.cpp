/*
 * Turns parameter values into a swept peaking filter: each frame takes a source (zero, the LFO mix
 * or an envelope), converts it to a pedal position, redesigns the filter there and filters all
 * channels between an input and an output gain. Init must supply a usable sample rate before
 * parameters take effect. Parameter slot 0 holds the current values, and UpdateCoefficients
 * derives the bands, envelope coefficients and LFO rates from it. m_synced records whether those
 * derived values follow slot 0, which decides how ramped frames are processed.
 */
#include "products/wah/WahDSP.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Tovik::Audio::DSP::Filters {

namespace {

constexpr double kLn10 = 2.302585092994046;

// Frames for a filter whose poles have radius r to fall by 120 dB.
double DecayFrames(const SBiquadCoefficients& c) {
    // Poles of z^2 - a1 z - a2.
    const double discriminant = c.a1 * c.a1 + 4.0 * c.a2;
    // A complex pair has the product -a2, so its common radius is sqrt(-a2); real poles are solved
    // one by one and the larger magnitude decays slowest.
    double radius = 0.0;
    if (discriminant < 0.0) {
        radius = std::sqrt(-c.a2);
    } else {
        const double root = std::sqrt(discriminant);
        radius = std::max(std::fabs((c.a1 + root) * 0.5), std::fabs((c.a1 - root) * 0.5));
    }
    // Written as a negation so that a NaN radius also ends here, with no tail.
    if (!(radius > 0.0)) {
        return 0.0;
    }
    // A radius of 1 or more never decays, and its logarithm would give a division by zero or a
    // negative count; GetTailSize caps the infinity.
    if (!(radius < 1.0)) {
        return std::numeric_limits<double>::infinity();
    }
    // Solves radius^n = 1e-6, which is -120 dB: a radius of 0.5 gives 19.93, rounded up to 20
    // frames.
    return std::ceil(std::log(1e-6) / std::log(radius));
}

} // namespace

void CFennoWahDSP::Init(double sampleRate, int channels) {
    // Zero marks an unusable rate: OnParamsChanged then returns early, and UpdateLFORates skips
    // its divisions.
    m_sampleRate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : 0.0;
    m_samplePeriod = m_sampleRate > 0.0 ? 1.0 / m_sampleRate : 0.0;
    m_filter.SetChannelCount(channels);
    m_lfos.FillTables();
    m_tempoSync.SetSampleRate(m_sampleRate);
    m_synced = false;
}

// Takes over the filter with its memories, but neither the parameters nor the LFO and envelope
// state, so m_synced is cleared until UpdateCoefficients runs here.
void CFennoWahDSP::CopySettings(const CFennoWahDSP& other) {
    m_filter = other.m_filter;
    m_sampleRate = other.m_sampleRate;
    m_samplePeriod = other.m_samplePeriod;
    m_autoMode = other.m_autoMode;
    m_lfoMode = other.m_lfoMode;
    m_synced = false;
}

void CFennoWahDSP::ReadParams(const Containers::IConstValueVector<double>& values, int slot) {
    m_params.Read(values, slot, m_sampleRate);
    // Only slot 0 holds values; the other slots hold ramp steps, which leave the derived settings
    // valid. New values make them stale until the next UpdateCoefficients.
    if (slot == 0 && m_sampleRate > 0.0) {
        m_hasParams = true;
        m_synced = false;
    }
}

void CFennoWahDSP::OnParamsChanged(const Containers::IConstValueVector<double>& values) {
    if (m_sampleRate == 0.0) {
        return;
    }
    ReadParams(values, 0);
    // The modes must be set before UpdateCoefficients, which refreshes the LFO rates only in LFO
    // mode.
    m_autoMode = m_params[kWahAutoMode] > 0.5;
    m_lfoMode = m_params[kWahAutoType] > 0.5;
    UpdateCoefficients();
}

void CFennoWahDSP::SetEnvelopeTimes(double attackSamples, double releaseSamples) noexcept {
    // UpdateCoefficients can run on every ramped frame, so unchanged times skip both exp calls.
    if (attackSamples == m_attackSamples && releaseSamples == m_releaseSamples) {
        return;
    }
    m_attackSamples = attackSamples;
    m_releaseSamples = releaseSamples;
    m_envelope.releaseLength = static_cast<int>(releaseSamples);
    // exp(-ln 10 / n) raised to the power n is 0.1, so n is the time to fall to a tenth: 1000
    // samples give about 0.9977. A time of zero gives a coefficient of 0.
    m_envelope.releaseCoefficient = releaseSamples != 0.0 ? std::exp(-kLn10 / releaseSamples) : 0.0;
    m_envelope.attackCoefficient = attackSamples != 0.0 ? std::exp(-kLn10 / attackSamples) : 0.0;
}

void CFennoWahDSP::UpdateCoefficients() noexcept {
    m_coefficientsChanged = true;
    const CWahParamTable& v = m_params;
    // When SetBands refuses a value, m_synced stays false and ProcessRampedFrames keeps to its
    // frame-by-frame loop.
    m_synced = m_hasParams &&
               m_filter.SetBands({v[kWahLoGain], v[kWahHiGain]}, {v[kWahLoFreq], v[kWahHiFreq]},
                                 {v[kWahLoBW], v[kWahHiBW]}, {v[kWahLoPeak], v[kWahHiPeak]});
    SetEnvelopeTimes(v[kWahAttack], v[kWahRelease]);
    if (v[kWahSensitivity] != m_sensitivity || v[kWahDepth] != m_depth) {
        m_sensitivity = v[kWahSensitivity];
        m_depth = v[kWahDepth];
        // The scale divides by ln(1 + slope). The slope is at least 1, so the divisor is at least
        // ln 2 and never zero; a sensitivity of 2 gives slope 5 and divisor ln 6.
        m_envelopeSlope = m_sensitivity * m_sensitivity + 1.0;
        m_envelopeScale = m_depth / std::log(m_sensitivity * m_sensitivity + 2.0);
    }

    if (m_lfoMode) {
        UpdateLFORates();
    }
}

void CFennoWahDSP::UpdateLFORates() noexcept {
    const CWahParamTable& v = m_params;
    double rate = v[kWahRate];
    if (v[kWahSync] > 0.5) {
        // Fractional settings, as met during a ramp, interpolate between neighbours: 4.25 gives
        // t[4] plus a quarter of the step to t[5]. At 23 the entry t[24] is read too, so the table
        // must reach that far.
        const double r = std::clamp(v[kWahSyncRate], 0.0, 23.0);
        const int i = static_cast<int>(r);
        const double* t = kSyncRateBeatMultipliers;
        rate = (t[i] + (t[i + 1] - t[i]) * (r - i)) * m_tempoSync.GetBeatsPerSecond();
    }
    // Multiplying by the sync switch makes the phase setting count only when sync is on.
    const double offset = v[kWahSync] * v[kWahPhase];
    if (m_sampleRate != 0.0) {
        Algorithm::CLFO& lfo1 = m_lfos.GetLFO1();
        Algorithm::CLFO& lfo2 = m_lfos.GetLFO2();
        const double size1 = lfo1.GetTableSize();
        const double size2 = lfo2.GetTableSize();
        lfo1.SetOffset(size1 * offset);
        // Increments are table entries per frame: with 4096 entries, 1 Hz at 48 kHz moves about
        // 0.085 entries.
        lfo1.SetIncrement(size1 * rate / m_sampleRate);
        // The extra 0.5 is the half cycle that LFO 2 is set apart for positive swing.
        lfo2.SetOffset(size2 * (v[kWahSwing] > 0.0 ? offset + 0.5 : offset));
        lfo2.SetIncrement(size2 * rate / m_sampleRate);
    }
    m_lfos.SetSwing(static_cast<float>(CInterpolatedPeakingFilter::FlushDenormal(v[kWahSwing])));
}

void CFennoWahDSP::BeginBlock(const ITransportInfo* transport) noexcept {
    const double lfoPhase = m_lfos.GetLFO1().GetPhaseInSamples(0.0);
    // Rounds to the nearest entry (2.6 gives 3), unlike the interpolation in UpdateLFORates.
    const int index = std::clamp(static_cast<int>(m_params[kWahSyncRate] + 0.5), 0, 23);
    if (m_tempoSync.Update(m_sampleRate, lfoPhase, transport, kSyncRateBeatMultipliers[index])) {
        // The synced LFO rate depends on the beats per second held by m_tempoSync, so it is
        // derived again.
        UpdateCoefficients();
    }
}

void CFennoWahDSP::EndBlock() noexcept {
    m_lfos.GetLFO1().WrapPhase();
    m_lfos.GetLFO2().WrapPhase();
}

double CFennoWahDSP::NextSource(double channelSum, int channels) noexcept {
    if (!m_autoMode) {
        return 0.0;
    }
    if (m_lfoMode) {
        // The correction shifts the read position in frames, not the stored phase, and has no
        // effect with sync off. It is read before Glide moves it on.
        const double v = m_lfos.Sample(m_tempoSync.GetCurrentCorrection() * m_params[kWahSync]);
        m_tempoSync.Glide();
        return v;
    }
    // Without channels there is no level to follow, so the envelope holds its value.
    if (channels > 0) {
        m_envelope.envelope = EnvelopeStep(channelSum, channels, m_envelope.envelope);
    }
    return m_envelope.envelope;
}

double CFennoWahDSP::GetDisplayPosition() const noexcept {
    double source = m_envelope.envelope;
    if (m_autoMode && m_lfoMode) {
        // Peek leaves the phases alone, so asking for the display position does not disturb the
        // sound.
        source = m_lfos.Peek(m_lfos.GetLFO1().GetPhaseInSamples(0.0) +
                             m_tempoSync.GetCurrentCorrection() * m_params[kWahSync]);
    }
    return PositionFromSource(source, m_params[kWahPosition]);
}

template <typename Sample>
inline void CFennoWahDSP::ProcessOneFrame(Sample sample) noexcept {
    const int channels = m_filter.GetChannelCount();
    const double inGain = m_params[kWahInGain];
    double sum = 0.0;
    for (int j = 0; j < channels; ++j) {
        double& x = sample(j);
        x = x * inGain;
        // The sum is taken after the input gain and before filtering, so the input gain also
        // drives the envelope, while the output gain does not.
        sum += x;
    }
    m_filter.SetPosition(PositionFromSource(NextSource(sum, channels), m_params[kWahPosition]));
    m_filter.Filter(sample);
    const double outGain = m_params[kWahOutGain];
    for (int j = 0; j < channels; ++j) {
        double& x = sample(j);
        x = x * outGain;
    }
}

void CFennoWahDSP::ProcessFrame(double* frame) noexcept {
    ProcessOneFrame([frame](int j) -> double& { return frame[j]; });
}

void CFennoWahDSP::ProcessFrames(double* const* channels, int frames) noexcept {
    m_inGain = m_params[kWahInGain];
    m_outGain = m_params[kWahOutGain];
    RunChunks<false>(channels, 0, frames);
}

void CFennoWahDSP::ProcessRampedFrames(double* const* channels, int frames) noexcept {
    int f = 0;
    // Until the bands, envelope times and LFO rates follow slot 0, frames go one by one (after
    // one UpdateCoefficients they do, unless a band setting was refused).
    for (; f < frames && !m_synced; ++f) {
        // The frame is filtered before the ramp step and the update, the same order as in
        // TPerFrameProcessor::ProcessFrames, so it hears the values from before the step.
        ProcessOneFrame([channels, f](int j) -> double& { return channels[j][f]; });
        m_params.Ramp(0);
        UpdateCoefficients();
    }
    if (f == frames) {
        return;
    }
    // What the steps move; everything else keeps its value, and what is derived from it.
    m_params.GetMovingRamps(m_moving);
    bool anyBandMoves = false;
    for (int b = 0; b < kBandCount; ++b) {
        // A band counts as moving when either end does, since its position curve depends on both.
        m_bandMoves[b] = m_moving.Contains(kLoParams[b]) || m_moving.Contains(kHiParams[b]);
        anyBandMoves = anyBandMoves || m_bandMoves[b];
    }
    m_lfoRatesMove = m_lfoMode && (m_moving.Contains(kWahRate) || m_moving.Contains(kWahSyncRate) ||
                                   m_moving.Contains(kWahSwing) || m_moving.Contains(kWahPhase));
    // Where each moving value's frames go (the LFO settings only need their end value here).
    std::fill(std::begin(m_tracks), std::end(m_tracks), static_cast<double*>(m_unusedTrack));
    RunChunks<true>(channels, f, frames);
    // The designs read the moving bands from their tracks; the filter takes their end values.
    if (anyBandMoves) {
        // Without this the filter would keep the bands from before the run, and later designs
        // would start from them.
        const CWahParamTable& v = m_params;
        m_synced = m_filter.SetBands({v[kWahLoGain], v[kWahHiGain]}, {v[kWahLoFreq], v[kWahHiFreq]},
                                     {v[kWahLoBW], v[kWahHiBW]}, {v[kWahLoPeak], v[kWahHiPeak]});
    }
    m_coefficientsChanged = true;
}

void CFennoWahDSP::SkipSamples(int frames) noexcept {
    // The memories belong to samples before the gap, so they are dropped; the LFOs still advance
    // by the skipped frames and the envelope is kept.
    if (frames > 0) {
        m_filter.ClearMemories();
    }
    for (Algorithm::CLFO* lfo : {&m_lfos.GetLFO1(), &m_lfos.GetLFO2()}) {
        lfo->AdvancePhase(frames);
        lfo->WrapPhase();
    }
}

// Resets only what running audio builds up; parameters, bands and the kept design stay.
void CFennoWahDSP::ClearState() noexcept {
    m_filter.ClearMemories();
    m_envelope.envelope = 0.0;
    m_lfos.GetLFO1().ResetPhase(0);
    m_lfos.GetLFO2().ResetPhase(0);
    m_tempoSync.ClearCorrections();
}

int CFennoWahDSP::GetTailSize() const noexcept {
    // Each release length is a fall to a tenth, so three reach a thousandth, or -60 dB: 4800
    // samples give 14400 frames.
    double tail = m_autoMode ? 3.0 * m_envelope.releaseLength : 0.0;
    if (m_hasParams) {
        // The pole radius changes with the pedal, so both ends and the middle are tried and the
        // longest decay wins.
        for (const double p : {0.0, 0.5, 1.0}) {
            tail = std::max(tail, DecayFrames(m_filter.Design(p).biquad));
        }
    }
    // A resonance that takes longer than a minute is cut there.
    const double limit = 60.0 * m_sampleRate;
    // The limits come before the cast because converting an infinite or too large double to int is
    // undefined. At 48 kHz the cap is 2880000 frames; with a sample rate of zero the tail is zero.
    return static_cast<int>(std::min(tail, std::min(limit, 2147483647.0)));
}

} // namespace Tovik::Audio::DSP::Filters
