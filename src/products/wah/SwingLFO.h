#pragma once

#include "audio/dsp/algorithm/LFO.h"

#include <cmath>
#include <cstdint>

namespace Tovik::Audio::DSP::Filters {

// The wah's two LFO shapes, x in [0, 1): a cosine (+1 at the start of a cycle, -1 in the middle)
// and a swing shape (+1 at both ends, -1 in the middle, a broad flat bottom and steep rises).
double SmoothLFOShape(double x);
double SwingLFOShape(double x);

// The wah's modulation source: two 4096-entry wavetable oscillators (the cosine and the swing
// shape) mixed by the swing amount s: (1 - |s|) u1 - s u2. With s > 0 LFO 2 is read half a cycle
// apart (the owner sets the offsets), so the mix leans towards broad tops and short dips; with
// s < 0 towards broad dips and short peaks.
//
// Owned by the wah; processing thread only. Construction allocates the tables, FillTables
// computes them (initialisation); sampling never allocates.
class CSwingLFOPair {
public:
    static constexpr int kTableSize = 4096;

    CSwingLFOPair();

    void FillTables() noexcept;

    // The mix at read position phase + offset + increment * x (x in frames) of each LFO, then
    // each phase moves one frame on.
    float Sample(double x) noexcept {
        const float u1 =
            Read(m_lfo1, m_lfo1.GetPhase() + m_lfo1.GetOffset() + m_lfo1.GetIncrement() * x);
        const float u2 =
            Read(m_lfo2, m_lfo2.GetPhase() + m_lfo2.GetOffset() + m_lfo2.GetIncrement() * x);
        m_lfo1.Step();
        m_lfo2.Step();
        return Mix(u1, u2);
    }
    // The mix at position x * increment + offset of each LFO; changes nothing.
    float Peek(double x) const noexcept;

    void SetSwing(float swing) noexcept { m_swing = swing; }
    float GetSwing() const noexcept { return m_swing; }

    Algorithm::CLFO& GetLFO1() noexcept { return m_lfo1; }
    Algorithm::CLFO& GetLFO2() noexcept { return m_lfo2; }
    const Algorithm::CLFO& GetLFO1() const noexcept { return m_lfo1; }
    const Algorithm::CLFO& GetLFO2() const noexcept { return m_lfo2; }

private:
    float Mix(float u1, float u2) const noexcept {
        return (1.0f - std::fabs(m_swing)) * u1 - m_swing * u2;
    }
    // CLFO::Read, inlined on the per-frame path: the same operations.
    static float Read(const Algorithm::CLFO& lfo, double position) noexcept {
        const float* entries = lfo.GetTable().GetSamples();
        if (entries == nullptr || !std::isfinite(position)) {
            return 0.0f;
        }
        const double whole = std::floor(position);
        const auto fraction = static_cast<float>(position - whole);
        const auto index = static_cast<std::int64_t>(whole);
        const auto mask = static_cast<std::int64_t>(lfo.GetTable().GetMask());
        const float a = entries[index & mask];
        const float b = entries[(index + 1) & mask];
        return a + (b - a) * fraction;
    }

    Algorithm::CLFO m_lfo1;
    Algorithm::CLFO m_lfo2;
    float m_swing = 0.0f;
};

} // namespace Tovik::Audio::DSP::Filters
