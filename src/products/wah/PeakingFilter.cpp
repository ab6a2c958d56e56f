#include "products/wah/PeakingFilter.h"

#include <cmath>

namespace Tovik::Audio::DSP::Filters {

namespace {

bool IsValidBand(CInterpolatedPeakingFilter::SBand band) {
    return std::isfinite(band.lo) && std::isfinite(band.hi) && band.lo > 0.0 && band.hi > 0.0;
}

double BandLogRatio(CInterpolatedPeakingFilter::SBand band) {
    const double ratio = band.hi / band.lo;
    // Settings within the parameter ranges always give a normal ratio; the polynomial logarithm
    // covers those (and lanes of ramping designs take it too), the library one the rest.
    return std::isnormal(ratio) ? CInterpolatedPeakingFilter::LogRatio(band.lo, band.hi)
                                : std::log(ratio);
}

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

bool CInterpolatedPeakingFilter::SetBands(SBand gain, SBand angularFrequency, SBand halfBandwidth,
                                          SBand peak) noexcept {
    if (!IsValidBand(gain) || !IsValidBand(angularFrequency) || !IsValidBand(halfBandwidth) ||
        !IsValidBand(peak)) {
        return false;
    }
    // While parameters ramp this runs after every frame: only a band that moved takes a log.
    const auto update = [](SBand& band, double& logRatio, SBand value) {
        if (band.lo != value.lo || band.hi != value.hi) {
            band = value;
            logRatio = BandLogRatio(value);
        }
    };
    update(m_gain, m_logGainRatio, gain);
    update(m_frequency, m_logFrequencyRatio, angularFrequency);
    update(m_bandwidth, m_logBandwidthRatio, halfBandwidth);
    update(m_peak, m_logPeakRatio, peak);
    return true;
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
