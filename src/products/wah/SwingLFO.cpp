/*
 * Fills the two wavetables of the modulation source from their shape functions and reads their mix
 * at a given position without moving either phase.
 */
#include "products/wah/SwingLFO.h"

#include <cmath>
#include <numbers>

namespace Tovik::Audio::DSP::Filters {

double SmoothLFOShape(double x) {
    return -std::sin((2.0 * x - 1.0) * std::numbers::pi + std::numbers::pi / 2.0);
}

double SwingLFOShape(double x) {
    // The fourth power flattens the bottom: x = 0.25 gives t = -0.5, t^4 = 0.0625 and about -0.98,
    // already near the -1 of the middle.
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

float CSwingLFOPair::Peek(double x) const noexcept {
    const float u1 = Read(m_lfo1, x * m_lfo1.GetIncrement() + m_lfo1.GetOffset());
    const float u2 = Read(m_lfo2, x * m_lfo2.GetIncrement() + m_lfo2.GetOffset());
    return Mix(u1, u2);
}

} // namespace Tovik::Audio::DSP::Filters
