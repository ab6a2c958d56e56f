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

private:
    // One LFO's reading state: CLFO::Read and CLFO::Step, inlined on the per-frame path with
    // the same operations.
    struct SReader {
        explicit SReader(const Algorithm::CLFO& lfo) noexcept
            : entries(lfo.GetTable().GetSamples())
            , mask(lfo.GetTable().GetMask())
            , size(lfo.GetTableSize())
            , increment(lfo.GetIncrement())
            , offset(lfo.GetOffset()) {}

        [[gnu::always_inline]] float Read(double position) const noexcept {
            std::int64_t index;
            double fraction;
            if (std::fabs(position) < 0x1p62) {
                // floor through the integer conversion: one conversion for the index too. The
                // fraction is +0 where floor's is (a position of -0 gives -0 - +0 otherwise).
                const auto truncated = static_cast<std::int64_t>(position);
                index = truncated - (position < static_cast<double>(truncated) ? 1 : 0);
                fraction = (position - static_cast<double>(index)) + 0.0;
            } else if (std::isfinite(position)) {
                // As CLFO::Read: the table's period taken off before the index is made.
                const double whole = std::floor(position);
                index =
                    static_cast<std::int64_t>(std::fmod(whole, static_cast<double>(mask) + 1.0));
                fraction = position - whole;
            } else {
                return 0.0f;
            }
            if (entries == nullptr) {
                return 0.0f;
            }
            const float a = entries[index & mask];
            const float b = entries[(index + 1) & mask];
            return a + (b - a) * static_cast<float>(fraction);
        }
        [[gnu::always_inline]] double Step(double phase) const noexcept {
            phase += increment;
            return phase >= size && size > 0.0 ? std::fmod(phase, size) : phase;
        }

        const float* entries;
        std::int64_t mask;
        double size;
        double increment;
        double offset;
    };

public:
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
    // A run of frames of Sample with the phases and table reads kept out of memory between
    // frames: Next (x) gives what Sample (x) gives; Finish stores the phases back.
    class CRun {
    public:
        explicit CRun(CSwingLFOPair& pair) noexcept
            : m_pair(pair)
            , m_reader1(pair.m_lfo1)
            , m_reader2(pair.m_lfo2)
            , m_phase1(pair.m_lfo1.GetPhase())
            , m_phase2(pair.m_lfo2.GetPhase()) {}
        [[gnu::always_inline]] float Next(double x) noexcept {
            const float u1 = m_reader1.Read(m_phase1 + m_reader1.offset + m_reader1.increment * x);
            const float u2 = m_reader2.Read(m_phase2 + m_reader2.offset + m_reader2.increment * x);
            m_phase1 = m_reader1.Step(m_phase1);
            m_phase2 = m_reader2.Step(m_phase2);
            return m_pair.Mix(u1, u2);
        }
        void Finish() noexcept {
            m_pair.m_lfo1.SetPhase(m_phase1);
            m_pair.m_lfo2.SetPhase(m_phase2);
        }

    private:
        CSwingLFOPair& m_pair;
        const SReader m_reader1;
        const SReader m_reader2;
        double m_phase1;
        double m_phase2;
    };

    // The mix at position x * increment + offset of each LFO; changes nothing.
    float Peek(double x) const noexcept;

    void SetSwing(float swing) noexcept { m_swing = swing; }
    float GetSwing() const noexcept { return m_swing; }

    Algorithm::CLFO& GetLFO1() noexcept { return m_lfo1; }
    Algorithm::CLFO& GetLFO2() noexcept { return m_lfo2; }
    const Algorithm::CLFO& GetLFO1() const noexcept { return m_lfo1; }
    const Algorithm::CLFO& GetLFO2() const noexcept { return m_lfo2; }

private:
    [[gnu::always_inline]] float Mix(float u1, float u2) const noexcept {
        return (1.0f - std::fabs(m_swing)) * u1 - m_swing * u2;
    }
    static float Read(const Algorithm::CLFO& lfo, double position) noexcept {
        return SReader(lfo).Read(position);
    }

    Algorithm::CLFO m_lfo1;
    Algorithm::CLFO m_lfo2;
    float m_swing = 0.0f;
};

} // namespace Tovik::Audio::DSP::Filters
