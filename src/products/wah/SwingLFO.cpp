#include "products/wah/SwingLFO.h"

#include <cmath>
#include <numbers>

namespace Tovik::Audio::DSP::Filters {

double SmoothLFOShape(double x) {
    return -std::sin((2.0 * x - 1.0) * std::numbers::pi + std::numbers::pi / 2.0);
}

double SwingLFOShape(double x) {
    const double t = 2.0 * x - 1.0;
    return -std::sin(t * t * t * t * std::numbers::pi + std::numbers::pi / 2.0);
}

CSwingLFOPair::CSwingLFOPair()
    : m_lfo1(kTableSize)
    , m_lfo2(kTableSize) {}

void CSwingLFOPair::FillTables() noexcept {
    m_lfo1.FillTable(&SmoothLFOShape);
    m_lfo2.FillTable(&SwingLFOShape);
}

float CSwingLFOPair::Mix(float u1, float u2) const noexcept {
    return (1.0f - std::fabs(m_swing)) * u1 - m_swing * u2;
}

float CSwingLFOPair::Sample(double x) noexcept {
    const float u1 =
        m_lfo1.Read(m_lfo1.GetPhase() + m_lfo1.GetOffset() + m_lfo1.GetIncrement() * x);
    const float u2 =
        m_lfo2.Read(m_lfo2.GetPhase() + m_lfo2.GetOffset() + m_lfo2.GetIncrement() * x);
    m_lfo1.Step();
    m_lfo2.Step();
    return Mix(u1, u2);
}

float CSwingLFOPair::Peek(double x) const noexcept {
    const float u1 = m_lfo1.Read(x * m_lfo1.GetIncrement() + m_lfo1.GetOffset());
    const float u2 = m_lfo2.Read(x * m_lfo2.GetIncrement() + m_lfo2.GetOffset());
    return Mix(u1, u2);
}

} // namespace Tovik::Audio::DSP::Filters
