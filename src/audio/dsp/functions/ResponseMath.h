#pragma once

#include "serialization/Forward.h"

// Arithmetic and reading shared by the filter response functions.

namespace Tovik::Audio::DSP::Functions {

// The angle of the complex number re + j·im in turns (fractions of a cycle), 0 <= angle < 1;
// 0 for the origin. Pure: never allocates, safe on any thread.
double PhaseInTurns(double re, double im) noexcept;

// Frequency in Hz times seconds per sample: cycles per sample.
inline double NormalisedFrequency(double frequency, double inverseSampleRate) noexcept {
    return frequency * inverseSampleRate;
}

namespace Detail {

// Reads one stored coefficient. A missing entry keeps the value on an incremental stream and
// becomes fallback on a complete one; the result says whether the entry was read.
bool ReadCoefficient(const Serialization::IReadDataStream& stream, const char* name, double& value,
                     double fallback);

} // namespace Detail

} // namespace Tovik::Audio::DSP::Functions
