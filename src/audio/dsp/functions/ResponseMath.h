#pragma once

#include "audio/dsp/functions/SectionCurves.h"
#include "serialization/DataStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

// Arithmetic and storage shared by the filter response functions (for their sources).

namespace Tovik::Audio::DSP::Functions {

// The angle of the complex number re + j·im in turns (fractions of a cycle), 0 <= angle < 1;
// 0 for the origin. Pure: never allocates, safe on any thread.
double PhaseInTurns(double re, double im) noexcept;

// Frequency in Hz times seconds per sample: cycles per sample.
inline double NormalisedFrequency(double frequency, double inverseSampleRate) noexcept {
    return frequency * inverseSampleRate;
}

namespace Detail {

// A section's numerator and denominator at one point of the unit circle.
struct SOnCircle {
    double numRe, numIm, denRe, denIm;
};

// The linear gain |numerator| / |denominator| at a frequency in Hz; frequencies above half the
// sample rate answer the gain there. onCircle(w) gives the section at w radians per sample.
template <class F>
double GainAt(double frequency, double inverseSampleRate, F onCircle) noexcept {
    const double x = std::min(NormalisedFrequency(frequency, inverseSampleRate), 0.5);
    const SOnCircle s = onCircle(2.0 * std::numbers::pi * x);
    return std::sqrt(s.numIm * s.numIm + s.numRe * s.numRe) *
           (1.0 / std::sqrt(s.denIm * s.denIm + s.denRe * s.denRe));
}

// The phase lag in turns at a frequency in Hz: the angle of the numerator minus the angle of the
// denominator; 0 above half the sample rate.
template <class F>
double PhaseLagAt(double frequency, double inverseSampleRate, F onCircle) noexcept {
    const double x = NormalisedFrequency(frequency, inverseSampleRate);
    if (x > 0.5) {
        return 0.0;
    }
    const SOnCircle s = onCircle(2.0 * std::numbers::pi * x);
    return PhaseInTurns(s.numRe, s.numIm) - PhaseInTurns(s.denRe, s.denIm);
}

// One stored field of a section class C: its entry name, the field and the value a complete
// stream without the entry gives it.
template <class C>
struct TCoefficient {
    const char* name;
    double C::*field;
    double fallback;
};

// Writes every field as a double entry; true when all were written.
template <class C, std::size_t N>
bool WriteCoefficients(Serialization::IWriteDataStream& stream, const C& section,
                       const TCoefficient<C> (&fields)[N]) {
    bool ok = true;
    for (const TCoefficient<C>& field : fields) {
        ok = stream.WriteDouble(field.name, section.*field.field) && ok;
    }
    return ok;
}

// Reads every field. A missing entry keeps the field on an incremental stream and resets it to
// its fallback on a complete one; true when every entry was read or the stream is incremental.
template <class C, std::size_t N>
bool ReadCoefficients(const Serialization::IReadDataStream& stream, C& section,
                      const TCoefficient<C> (&fields)[N]) {
    const bool incremental = stream.IsIncremental();
    bool ok = true;
    for (const TCoefficient<C>& field : fields) {
        if (!stream.ReadDouble(field.name, section.*field.field)) {
            ok = false;
            if (!incremental) {
                section.*field.field = field.fallback;
            }
        }
    }
    return ok || incremental;
}

} // namespace Detail

template <class Section, class Derived>
double TSectionGain<Section, Derived>::Evaluate(double frequency) const {
    return Detail::GainAt(frequency, this->m_inverseSampleRate,
                          [this](double w) { return this->EvaluateOnCircle(w); });
}

// The feedback terms enter the denominator with the sign the gain gives them. (Reading them
// added, 1 + a1·e^{jw} + a2·e^{2jw}, would draw the phase of another filter than the gain of the
// same coefficients.)
template <class Section, class Derived>
double TSectionPhaseShift<Section, Derived>::Evaluate(double frequency) const {
    return Detail::PhaseLagAt(frequency, this->m_inverseSampleRate,
                              [this](double w) { return this->EvaluateOnCircle(w); });
}

} // namespace Tovik::Audio::DSP::Functions
