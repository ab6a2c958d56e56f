#pragma once

#include "math/functions/Function.h"

namespace Tovik::Audio::DSP::Functions {

// The two curves of a filter section class, written once for every section order. Section is the
// coefficient holder (it provides EvaluateOnCircle and m_inverseSampleRate); Derived is the
// registered class that derives from the curve and names its ClassGUID. Evaluate is pure, never
// allocates and may run on any thread, the audio thread included.

// The section's linear gain |H| at a frequency in Hz; frequencies above half the sample rate
// answer the gain at half the rate. Compose with TodB for decibels.
template <class Section, class Derived>
class TSectionGain : public Section {
public:
    double Evaluate(double frequency) const override;
    Math::IFunction* Clone() const override {
        return new Derived(static_cast<const Derived&>(*this));
    }
    const char* GetClassGUID() const override { return Derived::ClassGUID; }
};

// The section's phase lag in turns at a frequency in Hz: the angle of the numerator minus the
// angle of the denominator of the response written in e^{+jw} (each in [0, 1), so the answer lies
// in (-1, 1)); a pure one-sample delay answers +f/fs. Frequencies above half the sample rate
// answer 0.
template <class Section, class Derived>
class TSectionPhaseShift : public Section {
public:
    double Evaluate(double frequency) const override;
    Math::IFunction* Clone() const override {
        return new Derived(static_cast<const Derived&>(*this));
    }
    const char* GetClassGUID() const override { return Derived::ClassGUID; }
};

} // namespace Tovik::Audio::DSP::Functions
