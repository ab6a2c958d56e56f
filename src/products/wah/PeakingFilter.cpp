#include "products/wah/PeakingFilter.h"

#include <cmath>

namespace Tovik::Audio::DSP::Filters {

namespace {

bool IsValidBand(CInterpolatedPeakingFilter::SBand band) {
    return std::isfinite(band.lo) && std::isfinite(band.hi) && band.lo > 0.0 && band.hi > 0.0;
}

double LogRatio(CInterpolatedPeakingFilter::SBand band) {
    return std::log(band.hi / band.lo);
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
