#include "products/wah/PeakingFilter.h"

#include <cmath>
#include <cstring>

namespace Tovik::Audio::DSP::Filters {

namespace {

bool IsValidBand(CInterpolatedPeakingFilter::SBand band) {
    return std::isfinite(band.lo) && std::isfinite(band.hi) && band.lo > 0.0 && band.hi > 0.0;
}

double LogRatio(CInterpolatedPeakingFilter::SBand band) {
    return std::log(band.hi / band.lo);
}

struct SDesignArrays {
    double* b0;
    double* b1;
    double* b2;
    double* a1;
    double* a2;
    double* gains;
};

template <typename V>
[[gnu::always_inline]] inline void DesignRange(const CInterpolatedPeakingFilter& filter,
                                               const double* positions, int count,
                                               const SDesignArrays& out) {
    constexpr int lanes = sizeof(V) / sizeof(double);
    int f = 0;
    for (; f + lanes <= count; f += lanes) {
        V p;
        std::memcpy(&p, positions + f, sizeof p);
        V b0, b1, b2, a1, a2, g;
        filter.Design(p, b0, b1, b2, a1, a2, g);
        std::memcpy(out.b0 + f, &b0, sizeof b0);
        std::memcpy(out.b1 + f, &b1, sizeof b1);
        std::memcpy(out.b2 + f, &b2, sizeof b2);
        std::memcpy(out.a1 + f, &a1, sizeof a1);
        std::memcpy(out.a2 + f, &a2, sizeof a2);
        std::memcpy(out.gains + f, &g, sizeof g);
    }
    for (; f < count; ++f) {
        filter.Design(positions[f], out.b0[f], out.b1[f], out.b2[f], out.a1[f], out.a2[f],
                      out.gains[f]);
    }
}

void DesignRangeBaseline(const CInterpolatedPeakingFilter& filter, const double* positions,
                         int count, const SDesignArrays& out) {
    DesignRange<WahMath::Double4>(filter, positions, count, out);
}

#if defined(__x86_64__)
// The same operations on 256-bit (AVX2) or 512-bit (AVX-512) registers. FMA is not enabled and
// contraction is off, so every lane computes what the baseline computes, bit for bit.
[[gnu::target("avx2")]] void DesignRangeAVX2(const CInterpolatedPeakingFilter& filter,
                                             const double* positions, int count,
                                             const SDesignArrays& out) {
    DesignRange<WahMath::Double4>(filter, positions, count, out);
}

[[gnu::target("avx512f")]] void DesignRangeAVX512(const CInterpolatedPeakingFilter& filter,
                                                  const double* positions, int count,
                                                  const SDesignArrays& out) {
    DesignRange<WahMath::Double8>(filter, positions, count, out);
}

enum class EVectorUnit { Baseline, AVX2, AVX512 };

EVectorUnit GetVectorUnit() {
    static const EVectorUnit unit = __builtin_cpu_supports("avx512f") ? EVectorUnit::AVX512
                                    : __builtin_cpu_supports("avx2")  ? EVectorUnit::AVX2
                                                                      : EVectorUnit::Baseline;
    return unit;
}
#endif

} // namespace

SBiquadCoefficients DesignPeakingBiquad(double w, double halfBandwidth, double peak) {
    SBiquadCoefficients c;
    DesignPeakingBiquad(w, halfBandwidth, peak, c.b0, c.b1, c.b2, c.a1, c.a2);
    return c;
}

CInterpolatedPeakingFilter::CInterpolatedPeakingFilter() {
    m_design.biquad = SBiquadCoefficients{};
    SetBands(m_gain, m_frequency, m_bandwidth, m_peak);
}

void CInterpolatedPeakingFilter::SetBands(SBand gain, SBand angularFrequency, SBand halfBandwidth,
                                          SBand peak) noexcept {
    if (!IsValidBand(gain) || !IsValidBand(angularFrequency) || !IsValidBand(halfBandwidth) ||
        !IsValidBand(peak)) {
        return;
    }
    // While parameters ramp this runs after every frame: only a band that moved takes a log.
    const auto update = [](SBand& band, double& logRatio, SBand value) {
        if (band.lo != value.lo || band.hi != value.hi) {
            band = value;
            logRatio = LogRatio(value);
        }
    };
    update(m_gain, m_logGainRatio, gain);
    update(m_frequency, m_logFrequencyRatio, angularFrequency);
    update(m_bandwidth, m_logBandwidthRatio, halfBandwidth);
    update(m_peak, m_logPeakRatio, peak);
}

void CInterpolatedPeakingFilter::DesignPositions(const double* positions, int count, double* b0,
                                                 double* b1, double* b2, double* a1, double* a2,
                                                 double* gains) const noexcept {
    const SDesignArrays out{b0, b1, b2, a1, a2, gains};
#if defined(__x86_64__)
    switch (GetVectorUnit()) {
    case EVectorUnit::AVX512:
        DesignRangeAVX512(*this, positions, count, out);
        return;
    case EVectorUnit::AVX2:
        DesignRangeAVX2(*this, positions, count, out);
        return;
    case EVectorUnit::Baseline:
        break;
    }
#endif
    DesignRangeBaseline(*this, positions, count, out);
}

void CInterpolatedPeakingFilter::SetChannelCount(int channels) {
    m_memories.resize(channels > 0 ? static_cast<std::size_t>(channels) : 0u);
    m_memories.shrink_to_fit();
}

void CInterpolatedPeakingFilter::ClearMemories() noexcept {
    for (SMemory& m : m_memories) {
        m = SMemory{};
    }
}

CInterpolatedPeakingFilter::SDesign CInterpolatedPeakingFilter::Design(double p) const noexcept {
    SDesign d;
    Design<double>(p, d.biquad.b0, d.biquad.b1, d.biquad.b2, d.biquad.a1, d.biquad.a2, d.gain);
    return d;
}

} // namespace Tovik::Audio::DSP::Filters
