#pragma once

#include "audio/dsp/algorithm/CircularAudioBuffer.h"

namespace Tovik::Audio::DSP::Algorithm {

// A wavetable oscillator: a table of one cycle (a power-of-two number of float entries) read at a
// phase that advances by an increment (table entries per sample), plus a constant offset in table
// entries. The oscillator only keeps the phase; readers interpolate the table themselves through
// GetTable(), wrapping indices with its mask.
//
// The phase stays in [0, size) between frames: Step wraps it exactly (a subtraction of the size or
// an fmod, both exact), so a run of n frames gives the same phase whether it is taken in one block
// or in many. Increments are expected to be 0 or positive.
//
// One thread at a time. Construction allocates the table; FillTable computes it (call it at
// initialisation); every other operation is allocation-free and safe on the audio thread.
class CLFO {
public:
    using ShapeFunction = double (*)(double);

    // A table of tableSize entries (raised to a power of two), zeroed; increment, offset and phase
    // 0.
    explicit CLFO(int tableSize);
    CLFO(const CLFO&) = delete;
    CLFO& operator=(const CLFO&) = delete;
    ~CLFO() = default;

    // Entry i becomes shape(i / size) narrowed to float. Nothing without a table or a shape.
    void FillTable(ShapeFunction shape) noexcept;

    // phase = fmod(phase, size).
    void WrapPhase() noexcept;
    // phase = fmod(n * increment + phase, size): where n more frames would leave it.
    void AdvancePhase(int frames) noexcept;
    // One frame on: phase + increment, wrapped into [0, size).
    void Step() noexcept {
        m_phase += m_increment;
        if (m_phase >= m_sizeAsDouble) {
            WrapPhase();
        }
    }
    // The phase x frames ahead, counted in frames of the current increment:
    // fmod(increment * x + phase, size) / increment, or 0 when the increment is not positive.
    double GetPhaseInSamples(double frames) const noexcept;
    // phase = n * increment: the phase n frames after a start at 0.
    void ResetPhase(int frames) noexcept { m_phase = frames * m_increment; }

    // Linear interpolation of the table at position (in table entries, any sign). The position is
    // split with floor, so a negative position reads the entries below it, wrapped.
    float Read(double position) const noexcept;

    double GetIncrement() const noexcept { return m_increment; }
    void SetIncrement(double increment) noexcept { m_increment = increment; }
    double GetOffset() const noexcept { return m_offset; }
    void SetOffset(double offset) noexcept { m_offset = offset; }
    double GetPhase() const noexcept { return m_phase; }
    void SetPhase(double phase) noexcept { m_phase = phase; }
    int GetTableSize() const noexcept { return m_table.GetSize(); }
    const CCircularAudioBuffer& GetTable() const noexcept { return m_table; }

private:
    double m_increment = 0.0;
    double m_offset = 0.0;
    CCircularAudioBuffer m_table;
    double m_phase = 0.0;
    double m_sizeAsDouble = 0.0;
};

} // namespace Tovik::Audio::DSP::Algorithm
