#pragma once

#include "products/wah/WahMath.h"

#include <vector>

namespace Tovik::Audio::DSP::Filters {

// The coefficients of one biquad, y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2 (a1 and a2 are the
// feedback factors with their signs applied).
struct SBiquadCoefficients {
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// The highest angular frequency a design accepts: 0.49 of the sample rate, in radians per sample.
// Higher centre frequencies (a 22 kHz setting at 44.1 kHz) are designed there, so the filter stays
// stable at any sample rate.
inline constexpr double kMaxPeakingAngularFrequency = 0.49 * 6.283185307179586;

// The peaking equaliser of the audio EQ cookbook with alpha = sin(w) * halfBandwidth, at angular
// frequency w (radians per sample, limited to kMaxPeakingAngularFrequency) and peak amplitude A
// (10^(dB/40)). Works lane by lane on WahMath::Double4 as well as on double.
template <typename T>
[[gnu::always_inline]] inline void DesignPeakingBiquad(T w, T halfBandwidth, T peak, T& b0, T& b1,
                                                       T& b2, T& a1, T& a2) {
    const T limit = T{} + kMaxPeakingAngularFrequency;
    w = WahMath::Detail::Select(w > limit, limit, w);
    T sine;
    T cosine;
    WahMath::SinCos(w, sine, cosine);
    const T alpha = sine * halfBandwidth;
    const T alphaOverA = alpha / peak;
    const T alphaTimesA = alpha * peak;
    const T d = 1.0 / (1.0 + alphaOverA);
    const T twoCos = 2.0 * cosine;
    b0 = (1.0 + alphaTimesA) * d;
    b1 = -twoCos * d;
    b2 = (1.0 - alphaTimesA) * d;
    a1 = twoCos * d;
    a2 = -(1.0 - alphaOverA) * d;
}

SBiquadCoefficients DesignPeakingBiquad(double w, double halfBandwidth, double peak);

// One peaking biquad shared by every channel, redesigned at a pedal position p in [0, 1]: each
// band setting moves geometrically between its Lo and Hi value, X(p) = Lo (Hi / Lo)^p. The
// logarithms of the Hi/Lo ratios are kept with the settings, so a design costs four exp, one sine
// and one cosine. Per-channel memories hold x1, x2, y1, y2.
//
// Owned by the wah; processing thread only. SetChannelCount allocates (initialisation); the design
// and filtering never do.
class CInterpolatedPeakingFilter {
public:
    struct SBand {
        double lo;
        double hi;
    };
    struct SMemory {
        double x1 = 0.0;
        double x2 = 0.0;
        double y1 = 0.0;
        double y2 = 0.0;
    };
    // The design of one position: the biquad and its output gain.
    struct SDesign {
        SBiquadCoefficients biquad;
        double gain = 1.0;
    };

    CInterpolatedPeakingFilter();

    // Band settings, all positive: linear gains, angular frequencies (radians per sample), half
    // bandwidths (octaves / 2) and peak amplitudes. Non-positive or non-finite values are refused
    // (the previous setting stays, and the answer is false).
    bool SetBands(SBand gain, SBand angularFrequency, SBand halfBandwidth, SBand peak) noexcept;
    SBand GetGain() const noexcept { return m_gain; }
    SBand GetAngularFrequency() const noexcept { return m_frequency; }
    SBand GetHalfBandwidth() const noexcept { return m_bandwidth; }
    SBand GetPeak() const noexcept { return m_peak; }

    // Channels keep their memories; new ones start at zero; the storage shrinks to the count.
    void SetChannelCount(int channels);
    int GetChannelCount() const noexcept { return static_cast<int>(m_memories.size()); }
    void ClearMemories() noexcept;
    const SMemory& GetMemory(int channel) const noexcept { return m_memories[channel]; }

    // A band setting as a design takes it: the Lo value and ln(Hi / Lo), as doubles or lane by
    // lane (frames whose settings ramp).
    template <typename T>
    struct TBandLanes {
        T lo;
        T logRatio;
    };
    // ln(Hi / Lo) as every design takes it (WahMath::Log, so that lanes and scalars agree).
    template <typename T>
    [[gnu::always_inline]] static T LogRatio(T lo, T hi) {
        return WahMath::Log(hi / lo);
    }
    // The band settings at position p: X(p) = Lo (Hi / Lo)^p.
    template <typename T>
    [[gnu::always_inline]] static void Interpolate(T p, TBandLanes<T> gain, TBandLanes<T> frequency,
                                                   TBandLanes<T> bandwidth, TBandLanes<T> peak,
                                                   T& g, T& w, T& halfBandwidth, T& a) {
        g = gain.lo * WahMath::Exp(p * gain.logRatio);
        a = peak.lo * WahMath::Exp(p * peak.logRatio);
        halfBandwidth = bandwidth.lo * WahMath::Exp(p * bandwidth.logRatio);
        w = frequency.lo * WahMath::Exp(p * frequency.logRatio);
    }
    // The design at position p from the given band settings.
    template <typename T>
    [[gnu::always_inline]] static void Design(T p, TBandLanes<T> gain, TBandLanes<T> frequency,
                                              TBandLanes<T> bandwidth, TBandLanes<T> peak, T& b0,
                                              T& b1, T& b2, T& a1, T& a2, T& g) {
        T w;
        T halfBandwidth;
        T a;
        Interpolate(p, gain, frequency, bandwidth, peak, g, w, halfBandwidth, a);
        DesignPeakingBiquad(w, halfBandwidth, a, b0, b1, b2, a1, a2);
    }
    // The design at position p, without changing the filter.
    template <typename T>
    [[gnu::always_inline]] void Design(T p, T& b0, T& b1, T& b2, T& a1, T& a2, T& gain) const {
        Design<T>(p, Lanes<T>(m_gain, m_logGainRatio), Lanes<T>(m_frequency, m_logFrequencyRatio),
                  Lanes<T>(m_bandwidth, m_logBandwidthRatio), Lanes<T>(m_peak, m_logPeakRatio), b0,
                  b1, b2, a1, a2, gain);
    }
    // The four settings in design order (gain, frequency, bandwidth, peak) as every lane takes
    // them.
    template <typename T>
    [[gnu::always_inline]] TBandLanes<T> GetBandLanes(int band) const {
        switch (band) {
        case 0:
            return Lanes<T>(m_gain, m_logGainRatio);
        case 1:
            return Lanes<T>(m_frequency, m_logFrequencyRatio);
        case 2:
            return Lanes<T>(m_bandwidth, m_logBandwidthRatio);
        default:
            return Lanes<T>(m_peak, m_logPeakRatio);
        }
    }
    SDesign Design(double p) const noexcept;
    // Designs the filter at position p and keeps the design.
    void SetPosition(double p) noexcept { m_design = Design(p); }
    void SetDesign(const SDesign& design) noexcept { m_design = design; }
    const SDesign& GetDesign() const noexcept { return m_design; }

    // Filters one frame (one sample per channel, channels in order) in place with the kept
    // design; each output is the design's gain times the biquad output.
    void Filter(double* frame) noexcept {
        Filter([frame](int j) -> double& { return frame[j]; });
    }
    // The same over any layout: sample (j) is channel j's sample, filtered in place.
    template <typename Sample>
    void Filter(Sample sample) noexcept {
        const SBiquadCoefficients& c = m_design.biquad;
        const int channels = GetChannelCount();
        for (int j = 0; j < channels; ++j) {
            double& x = sample(j);
            x = FilterSample(m_memories[j], c, m_design.gain, x);
        }
    }

    static double FilterSample(SMemory& m, const SBiquadCoefficients& c, double gain,
                               double x) noexcept {
        const double y = FilterStep(x, m.x1, m.x2, m.y1, m.y2, c.b0, c.b1, c.b2, c.a1, c.a2);
        return gain * y;
    }

    // One biquad step on a sample or on a vector of channels (lane by lane the same bits): the
    // output, flushed of denormals, also becomes y1.
    template <typename T>
    [[gnu::always_inline]] static T FilterStep(T x, T& x1, T& x2, T& y1, T& y2, double b0,
                                               double b1, double b2, double a1, double a2) {
        // The newest output enters last, so the recursion waits for one product and one sum.
        const T y = WahMath::FlushDenormal<T>((b0 * x + b1 * x1) + (b2 * x2 + a2 * y2) + a1 * y1);
        x2 = x1;
        y2 = y1;
        x1 = x;
        y1 = y;
        return y;
    }

    SMemory* GetMemories() noexcept { return m_memories.data(); }

    // +0.0 for zero, denormals and the smallest normals (biased exponent below 2).
    static double FlushDenormal(double v) noexcept { return WahMath::FlushDenormal(v); }

private:
    template <typename T>
    [[gnu::always_inline]] static TBandLanes<T> Lanes(SBand band, double logRatio) {
        return {T{} + band.lo, T{} + logRatio};
    }

    SDesign m_design;
    SBand m_gain{1.0, 1.0};
    SBand m_frequency{0.1, 0.5};
    SBand m_bandwidth{0.1, 0.5};
    SBand m_peak{1.0, 1.0};
    double m_logGainRatio = 0.0;
    double m_logFrequencyRatio = 0.0;
    double m_logBandwidthRatio = 0.0;
    double m_logPeakRatio = 0.0;
    std::vector<SMemory> m_memories;
};

} // namespace Tovik::Audio::DSP::Filters
