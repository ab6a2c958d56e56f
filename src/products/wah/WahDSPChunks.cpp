/*
 * Turns blocks of samples into filtered output in place, preparing per-frame values in member
 * arrays before the samples are touched. RunChunks drives it: RampPass writes the parameter values
 * of a chunk's frames into a bank, SourcePass writes their modulation into m_sources, DesignChunk
 * turns both into biquad coefficients and FilterChunk applies those to the channels. The next
 * chunk's preparation overlaps the current chunk's filtering, so the ramp values have two banks,
 * while m_sources and the coefficient arrays exist once and must be consumed before they are
 * overwritten. The design code is written once as templates over the lane type, and DesignChunk
 * picks the instruction set at run time.
 */
#include "products/wah/WahDSP.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// The chunked paths of the wah's signal path: each chunk runs in three passes (the sources,
// the designs, the filtering), the designs with the widest vectors the processor offers.

namespace Tovik::Audio::DSP::Filters {

namespace {

// Reads one double, or as many consecutive doubles as T has lanes. The memcpy lets a vector start
// at any element, because it asks for no vector alignment.
template <typename T>
[[gnu::always_inline]] inline T Load(const double* source) {
    if constexpr (std::is_same_v<T, double>) {
        return *source;
    } else {
        T v;
        std::memcpy(&v, source, sizeof v);
        return v;
    }
}

template <typename T>
[[gnu::always_inline]] inline void Store(double* target, T v) {
    if constexpr (std::is_same_v<T, double>) {
        *target = v;
    } else {
        std::memcpy(target, &v, sizeof v);
    }
}

} // namespace

// Builds one step (k) that computes frame k's modulation, then hands it to run, which executes it
// for every k below count in ascending order. The order matters because the envelope, the LFOs and
// the ramps each continue from the frame before.
template <CFennoWahDSP::ESource Source, bool Ramped>
void CFennoWahDSP::SourcePass(double* const* channels, int start, int count, int bank,
                              const SFilterJob* beside) noexcept {
    SRampBank& values = m_banks[bank];
    double* inGains = values.inGains;
    double* outGains = values.outGains;
    const bool stepRamps = Ramped && m_lfoRatesMove;
    // The follower's state and the LFO phases stay in registers over the chunk.
    const int channelCount = m_filter.GetChannelCount();
    double envelope = m_envelope.envelope;
    CSwingLFOPair::CRun lfo(m_lfos);
    const double sync = m_params[kWahSync];
    // The steps run beside the previous chunk's filter loop, or alone.
    const auto run = [&](auto step) {
        // FilterChunk runs step (k) only inside its own frame loop, so the filtered chunk must be
        // at least as long as this one. RunChunks ensures that: a chunk shorter than kChunkFrames
        // is the last, and nothing follows it.
        if (beside != nullptr) {
            FilterChunk<Ramped>(channels, *beside, step, count);
        } else {
            for (int k = 0; k < count; ++k) {
                step(k);
            }
        }
    };
    // The values are recorded before RampMoving, so frame k sees the parameters as they stood
    // before its own ramp step. UpdateLFORates comes last, so the new rates take effect from frame
    // k + 1.
    if (stepRamps) {
        // The LFO rates move, so the LFOs are read between the ramp steps.
        run([&](int k) {
            inGains[k] = m_params[kWahInGain];
            outGains[k] = m_params[kWahOutGain];
            values.positions[k] = m_params[kWahPosition];
            for (int b = 0; b < kBandCount; ++b) {
                if (m_bandMoves[b]) {
                    values.bandLo[b][k] = m_params[kLoParams[b]];
                    values.bandHi[b][k] = m_params[kHiParams[b]];
                }
            }
            m_sources[k] = NextSource(0.0, 0);
            m_params.RampMoving(m_moving);
            UpdateLFORates();
        });
        // Leaves before the write-backs below: NextSource works on the members themselves, and the
        // local envelope was not moved on this path.
        return;
    }
    run([&](int k) __attribute__((always_inline)) {
        if constexpr (Source == ESource::Envelope) {
            // EnvelopeStep divides by the channel count, so with no channels the step is skipped
            // and the envelope holds its value instead of becoming NaN from 0 / 0.
            if (channelCount > 0) {
                const double inGain = Ramped ? inGains[k] : m_inGain;
                double sum = 0.0;
                for (int j = 0; j < channelCount; ++j) {
                    // Reads the unfiltered input. The filter loop running beside this step writes
                    // only the previous chunk's frames, which end where start begins.
                    sum += channels[j][start + k] * inGain;
                }
                envelope = EnvelopeStep(sum, channelCount, envelope);
            }
            m_sources[k] = envelope;
        } else if constexpr (Source == ESource::LFO) {
            // The correction is read before Glide moves it, so this frame uses the value from
            // before its own glide step.
            const double x = m_tempoSync.GetCurrentCorrection() * sync;
            m_tempoSync.Glide();
            m_sources[k] = lfo.Next(x);
        } else {
            m_sources[k] = 0.0;
        }
    });
    m_envelope.envelope = envelope;
    lfo.Finish();
}

// Picks the source once per chunk, which keeps the mode test out of the frame loop. The LFO flag
// counts only while m_autoMode is set.
template <bool Ramped>
void CFennoWahDSP::SourcePass(double* const* channels, int start, int count, int bank,
                              const SFilterJob* beside) noexcept {
    if (!m_autoMode) {
        SourcePass<ESource::None, Ramped>(channels, start, count, bank, beside);
    } else if (m_lfoMode) {
        SourcePass<ESource::LFO, Ramped>(channels, start, count, bank, beside);
    } else {
        SourcePass<ESource::Envelope, Ramped>(channels, start, count, bank, beside);
    }
}

// Filling first means a parameter that does not ramp still has a valid value in every frame.
// m_params is read before RampTracks carries out the steps, so the fills hold the values at the
// chunk's first frame.
void CFennoWahDSP::RampPass(int count, int bank) noexcept {
    // The values each frame sees: the still ones, then the tracks of the moving ones.
    SRampBank& values = m_banks[bank];
    std::fill(values.inGains, values.inGains + count, m_params[kWahInGain]);
    std::fill(values.outGains, values.outGains + count, m_params[kWahOutGain]);
    std::fill(values.positions, values.positions + count, m_params[kWahPosition]);
    // The tracks are pointed anew on each call because the bank alternates from chunk to chunk.
    m_tracks[kWahInGain] = values.inGains;
    m_tracks[kWahOutGain] = values.outGains;
    m_tracks[kWahPosition] = values.positions;
    for (int b = 0; b < kBandCount; ++b) {
        if (m_bandMoves[b]) {
            std::fill(values.bandLo[b], values.bandLo[b] + count, m_params[kLoParams[b]]);
            std::fill(values.bandHi[b], values.bandHi[b] + count, m_params[kHiParams[b]]);
            m_tracks[kLoParams[b]] = values.bandLo[b];
            m_tracks[kHiParams[b]] = values.bandHi[b];
        }
    }
    m_params.RampTracks(m_moving, count, m_tracks);
}

// For 150 frames from 0 the chunks are 64, 64 and 22 frames long, in banks 0, 1 and 0. Bank 0 can
// be reused for the third chunk because the first has been filtered by then.
template <bool Ramped>
void CFennoWahDSP::RunChunks(double* const* channels, int start, int frames) noexcept {
    // A software pipeline: the ramp tracks of chunk c + 1 are computed before the designs of
    // chunk c and its sources inside the filter loop of chunk c, so that the dependency chains
    // (the ramps, the follower or the LFO phases, the biquad recursion) overlap other work.
    // Every value is computed as in a chunk-by-chunk order.
    const bool rampPass = Ramped && !m_lfoRatesMove;
    int count = std::min(kChunkFrames, frames - start);
    int bank = 0;
    if (rampPass) {
        RampPass(count, bank);
    }
    // The first chunk has no predecessor, so its sources run alone.
    SourcePass<Ramped>(channels, start, count, bank, nullptr);
    while (count > 0) {
        const SFilterJob job{start, count, bank};
        start += count;
        count = std::min(kChunkFrames, frames - start);
        bank ^= 1;
        if (rampPass && count > 0) {
            RampPass(count, bank);
        }
        // Positions and designs: independent frames, several at a time.
        m_designBank = job.bank;
        // Must come before the SourcePass below, which overwrites m_sources with the next chunk's
        // values. The ramp values need no such order, since the next chunk's go to the other bank.
        DesignChunk(job.count, Ramped);
        if (count > 0) {
            SourcePass<Ramped>(channels, start, count, bank, &job);
        } else {
            FilterChunk<Ramped>(
                channels, job, [](int) {}, 0);
        }
    }
}

// The template's body is in this file only, so both variants are instantiated here for callers in
// other source files to link to.
template void CFennoWahDSP::RunChunks<false>(double* const*, int, int) noexcept;
template void CFennoWahDSP::RunChunks<true>(double* const*, int, int) noexcept;

// With five channels, 0 and 1 run as a pair, then 2 and 3, then 4 alone. The steps go to the call
// that holds channel 0 and to no other, because a second run would move the envelope, LFOs or
// ramps twice. job.count must be at least 1, as the last frame's design is read at the end.
template <bool Ramped, typename Step>
void CFennoWahDSP::FilterChunk(double* const* channels, const SFilterJob& job, Step step,
                               int steps) noexcept {
    // Channels in pairs, whose recursions run side by side; the steps beside the first loop.
    const int channelCount = m_filter.GetChannelCount();
    CInterpolatedPeakingFilter::SMemory* memories = m_filter.GetMemories();
    const double* inGains = m_banks[job.bank].inGains;
    const double* outGains = m_banks[job.bank].outGains;
    const auto none = [](int) {
    };
    int j = 0;
    for (; j + 2 <= channelCount; j += 2) {
        double* left = channels[j] + job.start;
        double* right = channels[j + 1] + job.start;
        if (j == 0) {
            FilterChannelPair<Ramped>(memories + j, left, right, job.count, inGains, outGains, step,
                                      steps);
        } else {
            FilterChannelPair<Ramped>(memories + j, left, right, job.count, inGains, outGains, none,
                                      0);
        }
    }
    for (; j < channelCount; ++j) {
        double* samples = channels[j] + job.start;
        if (j == 0) {
            FilterChannel<Ramped>(memories[j], samples, job.count, inGains, outGains, step, steps);
        } else {
            FilterChannel<Ramped>(memories[j], samples, job.count, inGains, outGains, none, 0);
        }
    }
    // Without channels there is no filter loop to carry the steps, yet the modulation and ramps of
    // the next chunk still have to advance.
    if (channelCount == 0) {
        for (int k = 0; k < steps; ++k) {
            step(k);
        }
    }
    // Leaves the filter holding the design of the last frame processed, rather than the one from
    // before the chunk.
    const int last = job.count - 1;
    m_filter.SetDesign(
        {{m_b0[last], m_b1[last], m_b2[last], m_a1[last], m_a2[last]}, m_gains[last]});
}

template <typename T, bool Ramped>
[[gnu::always_inline]] inline void CFennoWahDSP::PositionAt(int f) noexcept {
    const SRampBank& values = m_banks[m_designBank];
    if constexpr (Ramped) {
        for (int b = 0; b < kBandCount; ++b) {
            if (m_bandMoves[b]) {
                // Recomputed for each frame because both ends of a moving band change;
                // InterpolateAt reads the result.
                Store(m_bandLogRatio[b] + f,
                      CInterpolatedPeakingFilter::LogRatio(Load<T>(values.bandLo[b] + f),
                                                           Load<T>(values.bandHi[b] + f)));
            }
        }
    }
    const T position = Ramped ? Load<T>(values.positions + f) : T{} + m_params[kWahPosition];
    // In LFO mode with a depth of 1 and a position of 0.5, a source of 1 gives m = 0.5 and a
    // result of 0.75, while a source of -1 gives m = 0 and leaves 0.5. With a depth of -1, a
    // source of 1 gives 0.5 * (1 - 0.5) = 0.25.
    Store(m_designPositions + f, PositionFromSource(Load<T>(m_sources + f), position));
}

// Needs PositionAt to have run for the same frames. Moving bands come from the design bank and
// still ones from the filter's own settings; the array order is gain, frequency, bandwidth, peak,
// as Interpolate is called with it.
template <typename T, bool Ramped>
[[gnu::always_inline]] inline void CFennoWahDSP::InterpolateAt(int f) noexcept {
    using CFilter = CInterpolatedPeakingFilter;
    CFilter::TBandLanes<T> bands[kBandCount];
    for (int b = 0; b < kBandCount; ++b) {
        if (Ramped && m_bandMoves[b]) {
            bands[b] = {Load<T>(m_banks[m_designBank].bandLo[b] + f),
                        Load<T>(m_bandLogRatio[b] + f)};
        } else {
            bands[b] = m_filter.GetBandLanes<T>(b);
        }
    }
    T g, w, halfBandwidth, peak;
    CFilter::Interpolate(Load<T>(m_designPositions + f), bands[0], bands[1], bands[2], bands[3], g,
                         w, halfBandwidth, peak);
    Store(m_gains + f, g);
    Store(m_frequencies + f, w);
    Store(m_halfBandwidths + f, halfBandwidth);
    Store(m_peaks + f, peak);
}

template <typename T>
[[gnu::always_inline]] inline void CFennoWahDSP::BiquadAt(int f) noexcept {
    T b0, b1, b2, a1, a2;
    DesignPeakingBiquad(Load<T>(m_frequencies + f), Load<T>(m_halfBandwidths + f),
                        Load<T>(m_peaks + f), b0, b1, b2, a1, a2);
    Store(m_b0 + f, b0);
    Store(m_b1 + f, b1);
    Store(m_b2 + f, b2);
    Store(m_a1 + f, a1);
    Store(m_a2 + f, a2);
}

// Runs each stage over the whole chunk before the next, passing results through the member arrays.
// Frames that do not fill a vector go through the double version: 22 frames with four lanes make
// five vectors and two single frames, with eight lanes two vectors and six single frames.
template <typename V, bool Ramped>
[[gnu::always_inline]] inline void CFennoWahDSP::DesignPasses(int count) noexcept {
    constexpr int lanes = sizeof(V) / sizeof(double);
    const int whole = count - count % lanes;
    for (int f = 0; f < whole; f += lanes) {
        PositionAt<V, Ramped>(f);
    }
    for (int f = whole; f < count; ++f) {
        PositionAt<double, Ramped>(f);
    }
    for (int f = 0; f < whole; f += lanes) {
        InterpolateAt<V, Ramped>(f);
    }
    for (int f = whole; f < count; ++f) {
        InterpolateAt<double, Ramped>(f);
    }
    for (int f = 0; f < whole; f += lanes) {
        BiquadAt<V>(f);
    }
    for (int f = whole; f < count; ++f) {
        BiquadAt<double>(f);
    }
}

template <typename V>
[[gnu::always_inline]] inline void CFennoWahDSP::DesignFrames(int count, bool ramped) noexcept {
    if (ramped) {
        DesignPasses<V, true>(count);
    } else {
        DesignPasses<V, false>(count);
    }
}

namespace {

enum class EVectorUnit { Baseline, AVX2, AVX512 };

EVectorUnit GetVectorUnit() {
#if defined(__x86_64__)
    // The wider unit is tested first, since a processor with AVX-512 reports AVX2 as well. The
    // static is initialised on the first call and reused afterwards.
    static const EVectorUnit unit = __builtin_cpu_supports("avx512f") ? EVectorUnit::AVX512
                                    : __builtin_cpu_supports("avx2")  ? EVectorUnit::AVX2
                                                                      : EVectorUnit::Baseline;
    return unit;
#else
    return EVectorUnit::Baseline;
#endif
}

} // namespace

void CFennoWahDSP::DesignChunkBaseline(int count, bool ramped) noexcept {
    DesignFrames<WahMath::Double4>(count, ramped);
}

#if defined(__x86_64__)
// The same operations on 256-bit (AVX2) or 512-bit (AVX-512) registers. FMA is not enabled and
// contraction is off, so every lane computes what the baseline computes, bit for bit.
[[gnu::target("avx2")]] void CFennoWahDSP::DesignChunkAVX2(int count, bool ramped) noexcept {
    // The templates below are forced inline so that their code is generated for this function's
    // target. A processor without AVX2 would fault here, so calls have to go through the check in
    // GetVectorUnit.
    DesignFrames<WahMath::Double4>(count, ramped);
}

[[gnu::target("avx512f")]] void CFennoWahDSP::DesignChunkAVX512(int count, bool ramped) noexcept {
    DesignFrames<WahMath::Double8>(count, ramped);
}
#endif

void CFennoWahDSP::DesignChunk(int count, bool ramped) noexcept {
    if (!ramped && !m_autoMode && count > 0) {
        // Nothing moves the position: every frame of the chunk has one design, and so has every
        // chunk while the position and the band settings stay (the scalar path gives every
        // lane's bits).
        double key[kStillKeySize] = {m_params[kWahPosition]};
        for (int b = 0; b < kBandCount; ++b) {
            const auto lanes = m_filter.GetBandLanes<double>(b);
            key[1 + 2 * b] = lanes.lo;
            key[2 + 2 * b] = lanes.logRatio;
        }
        // The key is compared bit by bit, so values that are equal but differ in bits, such as 0.0
        // and -0.0, merely cause a redesign.
        if (m_stillFrames < count || std::memcmp(key, m_stillKey, sizeof key) != 0) {
            DesignPasses<double, false>(1);
            // Fills up to kChunkFrames rather than count, so that a later, longer chunk with the
            // same key can reuse the arrays.
            for (double* values : {m_b0, m_b1, m_b2, m_a1, m_a2, m_gains}) {
                std::fill(values + 1, values + kChunkFrames, values[0]);
            }
            std::memcpy(m_stillKey, key, sizeof key);
            m_stillFrames = kChunkFrames;
        }
        return;
    }
    // The designs below overwrite the shared coefficient arrays, so a later still chunk must not
    // take them for its own, even if its key matches.
    m_stillFrames = 0;
    switch (GetVectorUnit()) {
#if defined(__x86_64__)
    case EVectorUnit::AVX512:
        DesignChunkAVX512(count, ramped);
        return;
    case EVectorUnit::AVX2:
        DesignChunkAVX2(count, ramped);
        return;
#endif
    default:
        DesignChunkBaseline(count, ramped);
        return;
    }
}

template <bool Ramped, typename Step>
void CFennoWahDSP::FilterChannel(CInterpolatedPeakingFilter::SMemory& memory, double* samples,
                                 int count, const double* inGains, const double* outGains,
                                 Step step, int steps) noexcept {
    // Works on a local copy, since writes through samples could alias the memory's doubles and
    // force them to be reloaded for each frame.
    CInterpolatedPeakingFilter::SMemory m = memory;
    for (int k = 0; k < count; ++k) {
        if (k < steps) {
            step(k);
        }
        const SBiquadCoefficients c{m_b0[k], m_b1[k], m_b2[k], m_a1[k], m_a2[k]};
        const double inGain = Ramped ? inGains[k] : m_inGain;
        const double outGain = Ramped ? outGains[k] : m_outGain;
        samples[k] =
            CInterpolatedPeakingFilter::FilterSample(m, c, m_gains[k], samples[k] * inGain) *
            outGain;
    }
    memory = m;
}

// Lane 0 carries the left channel and lane 1 the right. A recursion cannot be spread over
// successive frames, as each output needs the ones before it, but two channels are independent and
// share the same coefficients.
template <bool Ramped, typename Step>
void CFennoWahDSP::FilterChannelPair(CInterpolatedPeakingFilter::SMemory* memories, double* left,
                                     double* right, int count, const double* inGains,
                                     const double* outGains, Step step, int steps) noexcept {
    using WahMath::Double2;
    CInterpolatedPeakingFilter::SMemory& l = memories[0];
    CInterpolatedPeakingFilter::SMemory& r = memories[1];
    Double2 x1{l.x1, r.x1};
    Double2 x2{l.x2, r.x2};
    Double2 y1{l.y1, r.y1};
    Double2 y2{l.y2, r.y2};
    for (int k = 0; k < count; ++k) {
        if (k < steps) {
            step(k);
        }
        const double inGain = Ramped ? inGains[k] : m_inGain;
        const Double2 x{left[k] * inGain, right[k] * inGain};
        const Double2 y = CInterpolatedPeakingFilter::FilterStep(
            x, x1, x2, y1, y2, m_b0[k], m_b1[k], m_b2[k], m_a1[k], m_a2[k]);
        const double outGain = Ramped ? outGains[k] : m_outGain;
        // The grouping matters to the last bit: rounding makes (gain * y) * outGain differ at
        // times from gain * outGain * y computed in another order.
        const Double2 out = (m_gains[k] * y) * outGain;
        left[k] = out[0];
        right[k] = out[1];
    }
    // The braces fill the memory in declaration order, so the lanes must be listed as the struct
    // declares its members.
    l = {x1[0], x2[0], y1[0], y2[0]};
    r = {x1[1], x2[1], y1[1], y2[1]};
}

} // namespace Tovik::Audio::DSP::Filters
