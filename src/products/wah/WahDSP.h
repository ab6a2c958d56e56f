#pragma once

#include "core/ContainerInterfaces.h"
#include "products/wah/LFOTempoSync.h"
#include "products/wah/PeakingFilter.h"
#include "products/wah/SwingLFO.h"
#include "products/wah/WahParams.h"

#include <cmath>

namespace Tovik::Audio::DSP::Filters {

// The wah's envelope follower: one-pole attack and release smoothing of the input level.
struct CEnvelopeFollower {
    double releaseCoefficient = 0.0;
    double attackCoefficient = 0.0;
    int releaseLength = 0; // samples
    double envelope = 0.0;
};

// The signal path of the wah: its parameter table, the pedal position (by hand, or modulated by
// the envelope follower or the tempo-syncable LFO pair) and the interpolated peaking filter that
// every channel runs through between the input and output gains.
//
// Two ways through a block give the same bits: ProcessFrame, one frame at a time (while the
// parameters ramp, with RampParams and UpdateCoefficients after each frame), and the planar
// chunks of ProcessFrames (parameters held still) and ProcessRampedFrames (one set of ramp steps
// applied after each frame). A chunk of up to kChunkFrames frames runs in three passes: the
// modulation sources (and, while ramping, the ramped values) frame by frame; the positions and
// filter designs, several frames at a time; the filtering. The output does not depend on how the
// audio is split into blocks or chunks.
//
// Owned by the wah filter; everything runs on the processing thread. Init allocates (the
// per-channel memories); no other operation allocates or blocks.
class CFennoWahDSP {
public:
    static constexpr int kChunkFrames = 64;

    CFennoWahDSP() = default;
    CFennoWahDSP(const CFennoWahDSP&) = delete;
    CFennoWahDSP& operator=(const CFennoWahDSP&) = delete;

    // Sample rate and filter channels (the smaller of the input and output counts): the sample
    // period, the channel memories (kept where they exist), the LFO tables and the smoothing of
    // the tempo correction.
    void Init(double sampleRate, int channels);

    // For a clone: the filter record (band settings, design, channel memories), the sample rate
    // and the modes; everything else stays fresh.
    void CopySettings(const CFennoWahDSP& other);

    // Converts new parameter values into slot 0, updates the modes and redesigns; ignored while
    // the sample rate is 0.
    void OnParamsChanged(const Containers::IConstValueVector<double>& values);
    void ReadParams(const Containers::IConstValueVector<double>& values, int slot);
    void RampParams(int n) noexcept {
        m_params.Ramp(n);
        m_synced = false;
    }
    // Follows slot 0: band settings, envelope times, LFO rate, offsets and swing.
    void UpdateCoefficients() noexcept;

    // Start of a block: the tempo tracker follows the transport (null: none).
    void BeginBlock(const ITransportInfo* transport) noexcept;
    // One frame in place: one sample per filter channel, widened to double.
    void ProcessFrame(double* frame) noexcept;
    // frames frames of every filter channel in place; parameters must not ramp meanwhile.
    void ProcessFrames(double* const* channels, int frames) noexcept;
    // frames frames of every filter channel in place, each followed by one ramp step of slot 1
    // onto slot 0 and UpdateCoefficients: the same bits as ProcessFrame, RampParams (0) and
    // UpdateCoefficients frame by frame.
    void ProcessRampedFrames(double* const* channels, int frames) noexcept;
    // End of a block: the LFO phases wrap.
    void EndBlock() noexcept;

    // n frames that were not processed: cleared memories, LFOs moved on.
    void SkipSamples(int frames) noexcept;
    // Memories, envelope, LFO phases and tempo corrections to zero.
    void ClearState() noexcept;

    // The pedal position (0..1) the next frame would start from; moves nothing.
    double GetDisplayPosition() const noexcept;
    // While "Auto Mode" is on, 3 release lengths; in any mode at least the frames the filter's
    // resonance takes to decay by 120 dB.
    int GetTailSize() const noexcept;

    // Set by UpdateCoefficients; the response curves clear it.
    bool TakeCoefficientsChanged() noexcept {
        const bool changed = m_coefficientsChanged;
        m_coefficientsChanged = false;
        return changed;
    }
    bool AreCoefficientsChanged() const noexcept { return m_coefficientsChanged; }

    bool IsAutoMode() const noexcept { return m_autoMode; }
    bool IsLFOMode() const noexcept { return m_lfoMode; }
    double GetSampleRate() const noexcept { return m_sampleRate; }
    double GetSamplePeriod() const noexcept { return m_samplePeriod; }
    const CWahParamTable& GetParams() const noexcept { return m_params; }
    const CEnvelopeFollower& GetEnvelopeFollower() const noexcept { return m_envelope; }
    const CInterpolatedPeakingFilter& GetFilter() const noexcept { return m_filter; }
    CInterpolatedPeakingFilter& GetFilter() noexcept { return m_filter; }
    const CSwingLFOPair& GetLFOs() const noexcept { return m_lfos; }
    const CLFOTempoSync& GetTempoSync() const noexcept { return m_tempoSync; }

private:
    void SetEnvelopeTimes(double attackSamples, double releaseSamples) noexcept;
    // The LFO increments, offsets and swing from slot 0 (LFO mode).
    void UpdateLFORates() noexcept;
    // One frame through the frame path; sample (j) is channel j's sample, in place.
    template <typename Sample>
    void ProcessOneFrame(Sample sample) noexcept;
    // What modulates the next frame's position, moving the envelope or the LFOs by one frame:
    // the envelope, or the LFO value (-1..1); 0 without "Auto Mode".
    double NextSource(double channelSum, int channels) noexcept;
    // One frame of the envelope follower for the channels' sum after the input gain.
    double EnvelopeStep(double channelSum, int channels, double envelope) const noexcept;
    // The first pass of a chunk: each frame's modulation source into m_sources and, while
    // ramping, the values it sees (gains, "Position", moving bands), then the ramp step.
    // A chunk's filtering: its first frame, its frame count and the bank of its ramped gains.
    struct SFilterJob {
        int start;
        int count;
        int bank;
    };
    // The first pass of a chunk: each frame's modulation source into m_sources and, while
    // ramping, the values it sees (gains into bank `bank`, "Position", moving bands), then the
    // ramp step. beside: the previous chunk's filtering, run in the same loop (or null).
    enum class ESource { None, Envelope, LFO };
    template <ESource Source, bool Ramped>
    void SourcePass(double* const* channels, int start, int count, int bank,
                    const SFilterJob* beside) noexcept;
    template <bool Ramped>
    void SourcePass(double* const* channels, int start, int count, int bank,
                    const SFilterJob* beside) noexcept;
    // While ramping with still LFO rates: the values count frames see, into bank `bank`, and the
    // ramp steps.
    void RampPass(int count, int bank) noexcept;
    // Frames from start up to frames, chunk by chunk: sources, designs, filtering.
    template <bool Ramped>
    void RunChunks(double* const* channels, int start, int frames) noexcept;
    // The pedal position for a modulation source and a "Position" value (lane by lane for
    // vectors, the same bits).
    template <typename T>
    T PositionFromSource(T source, T position) const noexcept;
    // The positions (from m_sources, and while ramping m_positionValues and the moving bands) and
    // designs of a chunk's frames, with the widest vectors the processor offers; every lane gives
    // the scalar bits.
    void DesignChunk(int count, bool ramped) noexcept;
    void DesignChunkBaseline(int count, bool ramped) noexcept;
    void DesignChunkAVX2(int count, bool ramped) noexcept;
    void DesignChunkAVX512(int count, bool ramped) noexcept;
    template <typename V>
    void DesignFrames(int count, bool ramped) noexcept;
    template <typename V, bool Ramped>
    void DesignPasses(int count) noexcept;
    template <typename T, bool Ramped>
    void PositionAt(int f) noexcept;
    template <typename T, bool Ramped>
    void InterpolateAt(int f) noexcept;
    template <typename T>
    void BiquadAt(int f) noexcept;
    // A chunk of every channel through the chunk's designs and gains (the job's bank while
    // ramping); step (k) runs for k < steps inside the first channel's loop.
    template <bool Ramped, typename Step>
    void FilterChunk(double* const* channels, const SFilterJob& job, Step step, int steps) noexcept;
    // One chunk of one channel, or of two side by side, through the chunk's designs.
    template <bool Ramped, typename Step>
    void FilterChannel(CInterpolatedPeakingFilter::SMemory& memory, double* samples, int count,
                       const double* inGains, const double* outGains, Step step,
                       int steps) noexcept;
    template <bool Ramped, typename Step>
    void FilterChannelPair(CInterpolatedPeakingFilter::SMemory* memories, double* left,
                           double* right, int count, const double* inGains, const double* outGains,
                           Step step, int steps) noexcept;

    CWahParamTable m_params;
    CEnvelopeFollower m_envelope;
    CInterpolatedPeakingFilter m_filter;
    CSwingLFOPair m_lfos;
    CLFOTempoSync m_tempoSync;
    double m_sampleRate = 0.0;
    double m_samplePeriod = 0.0;
    bool m_hasParams = false;
    bool m_autoMode = false;
    bool m_lfoMode = false;
    bool m_coefficientsChanged = false;
    // Whether the filter bands, envelope times and LFO rates are what UpdateCoefficients would
    // derive from slot 0 now (ramped chunks rely on it; frames run one by one until it holds).
    bool m_synced = false;
    // Constants of the envelope modulation ln(k (env) + 1) * scale, from "Sensitivity" and "Depth".
    double m_envelopeSlope = 1.0;
    double m_envelopeScale = 0.0;
    // The settings the envelope constants were computed for (they are recomputed on change only).
    double m_sensitivity = 0.0;
    double m_depth = 0.0;
    double m_attackSamples = 0.0;
    double m_releaseSamples = 0.0;

    // Scratch of ProcessFrames and ProcessRampedFrames: per frame, the modulation source, and
    // while ramping the "Position", "In Gain" and "Out Gain" values and the Lo and Hi values of the
    // moving band settings (design order: gain, frequency, bandwidth, peak).
    static constexpr int kBandCount = 4;
    // The parameters of the band settings, in design order.
    static constexpr int kLoParams[kBandCount] = {kWahLoGain, kWahLoFreq, kWahLoBW, kWahLoPeak};
    static constexpr int kHiParams[kBandCount] = {kWahHiGain, kWahHiFreq, kWahHiBW, kWahHiPeak};
    double m_sources[kChunkFrames];
    // The values a chunk's frames see while ramping, in two banks: the next chunk's are written
    // while the current chunk is designed and filtered.
    struct SRampBank {
        double inGains[kChunkFrames];
        double outGains[kChunkFrames];
        double positions[kChunkFrames];
        double bandLo[kBandCount][kChunkFrames];
        double bandHi[kBandCount][kChunkFrames];
    };
    SRampBank m_banks[2];
    // The bank of the chunk being designed.
    int m_designBank = 0;
    bool m_bandMoves[kBandCount] = {};
    // Between the passes of a chunk's design: ln(Hi / Lo) of the moving bands, the positions and
    // the band settings at them.
    double m_bandLogRatio[kBandCount][kChunkFrames];
    double m_designPositions[kChunkFrames];
    double m_frequencies[kChunkFrames];
    double m_halfBandwidths[kChunkFrames];
    double m_peaks[kChunkFrames];
    double m_inGain = 1.0;
    double m_outGain = 1.0;
    // What the ramp steps of the current block move.
    CWahParamTable::SMovingRamps m_moving;
    double* m_tracks[kWahParamCount] = {};
    double m_unusedTrack[kChunkFrames];
    bool m_lfoRatesMove = false;
    // While nothing moves the position, the frames from 0 that hold the design of the position and
    // band settings in m_stillKey.
    static constexpr int kStillKeySize = 1 + 2 * kBandCount;
    int m_stillFrames = 0;
    double m_stillKey[kStillKeySize] = {};
    double m_b0[kChunkFrames];
    double m_b1[kChunkFrames];
    double m_b2[kChunkFrames];
    double m_a1[kChunkFrames];
    double m_a2[kChunkFrames];
    double m_gains[kChunkFrames];
};

template <typename T>
[[gnu::always_inline]] inline T CFennoWahDSP::PositionFromSource(T source,
                                                                 T position) const noexcept {
    if (!m_autoMode) {
        return position;
    }
    const double depth = m_params[kWahDepth];
    T m = m_lfoMode ? (source + 1.0) * depth * 0.25
                    : WahMath::Log(m_envelopeSlope * source + 1.0) * m_envelopeScale;
    const T one = T{} + 1.0;
    m = WahMath::Detail::Select(m > 1.0, one, WahMath::Detail::Select(m < -1.0, -one, m));
    return depth > 0.0 ? position + (1.0 - position) * m : position * (1.0 + m);
}

[[gnu::always_inline]] inline double CFennoWahDSP::EnvelopeStep(double channelSum, int channels,
                                                                double envelope) const noexcept {
    const double level = std::fabs(channelSum / channels);
    // Rising or falling changes with every frame of a real signal: a branch would be mispredicted
    // half the time, on the follower's critical path. The comparison in a vector lane gives a
    // mask instead.
    using WahMath::Double2;
    const Double2 rising = Double2{level, 0.0} > Double2{envelope, 0.0}
                               ? Double2{m_envelope.attackCoefficient, 0.0}
                               : Double2{m_envelope.releaseCoefficient, 0.0};
    return CInterpolatedPeakingFilter::FlushDenormal(level + (envelope - level) * rising[0]);
}

} // namespace Tovik::Audio::DSP::Filters
