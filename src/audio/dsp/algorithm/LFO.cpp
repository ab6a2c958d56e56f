#include "audio/dsp/algorithm/LFO.h"

#include <cmath>
#include <cstdint>

namespace Tovik::Audio::DSP::Algorithm {

CLFO::CLFO(int tableSize)
    : m_table(tableSize)
    , m_sizeAsDouble(static_cast<double>(m_table.GetSize())) {}

void CLFO::FillTable(ShapeFunction shape) noexcept {
    const int size = m_table.GetSize();
    if (shape == nullptr || size == 0) {
        return;
    }
    float* entries = m_table.GetSamples();
    for (int i = 0; i < size; ++i) {
        entries[i] = static_cast<float>(shape(static_cast<double>(i) / size));
    }
}

void CLFO::WrapPhase() noexcept {
    if (m_sizeAsDouble > 0.0) {
        m_phase = std::fmod(m_phase, m_sizeAsDouble);
    }
}

void CLFO::AdvancePhase(int frames) noexcept {
    m_phase = frames * m_increment + m_phase;
    WrapPhase();
}

double CLFO::GetPhaseInSamples(double frames) const noexcept {
    if (!(m_increment > 0.0) || m_sizeAsDouble == 0.0) {
        return 0.0;
    }
    return std::fmod(m_increment * frames + m_phase, m_sizeAsDouble) / m_increment;
}

float CLFO::Read(double position) const noexcept {
    const float* entries = m_table.GetSamples();
    if (entries == nullptr || !std::isfinite(position)) {
        return 0.0f;
    }
    double whole = std::floor(position);
    const auto fraction = static_cast<float>(position - whole);
    const auto mask = static_cast<std::int64_t>(m_table.GetMask());
    // Positions stay within a few table sizes of 0, where the index fits easily; far beyond, the
    // table's period is taken off first (exactly: its size is a power of two). The mask wraps a
    // negative index correctly in two's complement.
    if (!(std::fabs(whole) < 0x1p62)) {
        whole = std::fmod(whole, static_cast<double>(mask) + 1.0);
    }
    const auto index = static_cast<std::int64_t>(whole);
    const float a = entries[index & mask];
    const float b = entries[(index + 1) & mask];
    return a + (b - a) * fraction;
}

} // namespace Tovik::Audio::DSP::Algorithm
