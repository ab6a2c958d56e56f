/*
 * Turns the time one audio block took into a load relative to the block's own duration, then feeds
 * it to a smoothed average, a held peak and a latched overload flag.
 */
#include "audio/plugin/CpuLoadMeter.h"

#include <cfloat>
#include <cmath>

namespace Tovik::Audio::Plugin {

namespace {

constexpr double kLn10 = 2.302585092994046;

} // namespace

void CCpuLoadMeter::Update(int samplesCount, double sampleRate) noexcept {
    Update(m_watch.GetElapsedMs() * 0.001, samplesCount, sampleRate);
}

void CCpuLoadMeter::Update(double elapsedSeconds, int samplesCount, double sampleRate) noexcept {
    // The negated comparison also turns away a NaN rate, which sampleRate <= 0.0 would let
    // through.
    if (samplesCount <= 0 || !(sampleRate > 0.0))
        return;
    const double blocksPerSecond = sampleRate / samplesCount;
    const double load = elapsedSeconds * blocksPerSecond;

    // With 480 samples at 48000 Hz there are 100 blocks per second, so the factor is 10^(-1/150):
    // after 150 updates the old average weighs a tenth.
    const double average = std::exp(kLn10 / (-1.5 * blocksPerSecond));
    m_load.store(average * (m_load.load(std::memory_order_relaxed) - load) + load,
                 std::memory_order_relaxed);

    const int hold = static_cast<int>(2.0 * blocksPerSecond);
    const double release = std::exp(-kLn10 * static_cast<int>(6.0 * blocksPerSecond));
    const double magnitude = std::fabs(load);
    double peak = m_peak.load(std::memory_order_relaxed);
    if (peak < magnitude) {
        m_peakHoldCount = 0;
        peak = magnitude;
    } else if (m_peakHoldCount < hold) {
        ++m_peakHoldCount;
    } else {
        peak = release * (peak - magnitude) + magnitude;
    }
    // Denormals (and the smallest normals) would only slow the arithmetic down.
    if (std::fabs(peak) < 2.0 * DBL_MIN)
        peak = 0.0;
    m_peak.store(peak, std::memory_order_relaxed);
    if (magnitude > 1.0)
        m_overloaded.store(true, std::memory_order_relaxed);
}

} // namespace Tovik::Audio::Plugin
