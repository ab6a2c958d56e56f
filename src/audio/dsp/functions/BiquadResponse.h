#pragma once

#include "audio/dsp/functions/SectionCurves.h"

namespace Tovik::Audio::DSP::Functions {

namespace Detail {
template <class C>
struct TCoefficient;
struct SOnCircle;
} // namespace Detail

// The frequency response of one second-order section, y = b0·x + b1·x1 + b2·x2 + a1·y1 + a2·y2
// (the feedback factors are added, as the framework's filters store them), as a curve of the
// frequency in Hz. The concrete classes answer its linear gain or its phase shift; both read the
// same coefficients the same way, so a gain and a phase curve of one section describe one filter.
// Default: b0 = 1, every other field 0 (unity, inverse sample rate 0: every frequency reads as DC).
//
// Stored as "inputCoeff0" (b0), "inputCoeff1" (b1), "inputCoeff2" (b2), "outputCoeff1" (a1),
// "outputCoeff2" (a2) and "invSampleRate". Reading a complete stream resets missing entries to
// the default and fails; an incremental one keeps them.
//
// Threads: Evaluate is pure, never allocates and may run on any thread, the audio thread
// included; the setters and DeSerialize must not overlap other calls (the holder arranges it).
class CBiquadFrequencyResponse : public virtual Math::IFunction {
public:
    CBiquadFrequencyResponse() = default;
    CBiquadFrequencyResponse(const CBiquadFrequencyResponse& other) = default;
    CBiquadFrequencyResponse& operator=(const CBiquadFrequencyResponse& other) = default;
    ~CBiquadFrequencyResponse() override = default;

    void SetCoefficients(double b0, double b1, double b2, double a1, double a2) noexcept;
    // Seconds per sample.
    void SetInverseSampleRate(double inverseSampleRate) noexcept {
        m_inverseSampleRate = inverseSampleRate;
    }

    double GetB0() const noexcept { return m_b0; }
    double GetB1() const noexcept { return m_b1; }
    double GetB2() const noexcept { return m_b2; }
    double GetA1() const noexcept { return m_a1; }
    double GetA2() const noexcept { return m_a2; }
    double GetInverseSampleRate() const noexcept { return m_inverseSampleRate; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
    // The stored entries: name, field and the value a complete stream without it gives.
    static const Detail::TCoefficient<CBiquadFrequencyResponse> s_storedFields[6];

    // The section's numerator and denominator on the unit circle at w radians per sample, as
    // re/im pairs of b0 + b1·e^{jw} + b2·e^{2jw} and 1 - a1·e^{jw} - a2·e^{2jw}.
    Detail::SOnCircle EvaluateOnCircle(double w) const noexcept;

    double m_b0 = 1.0;
    double m_b1 = 0.0;
    double m_b2 = 0.0;
    double m_a1 = 0.0;
    double m_a2 = 0.0;
    double m_inverseSampleRate = 0.0;
};

// The section's gain and phase curves (see TSectionGain and TSectionPhaseShift).
class CBiquadGain : public TSectionGain<CBiquadFrequencyResponse, CBiquadGain> {
public:
    static constexpr const char* ClassGUID = "{F5A5C4CC-51D6-49ec-A269-A3B2B1E8037E}";
};

class CBiquadPhaseShift : public TSectionPhaseShift<CBiquadFrequencyResponse, CBiquadPhaseShift> {
public:
    static constexpr const char* ClassGUID = "{EAC674E4-4C25-46bd-8D83-F9BB83604BA7}";
};

extern template class TSectionGain<CBiquadFrequencyResponse, CBiquadGain>;
extern template class TSectionPhaseShift<CBiquadFrequencyResponse, CBiquadPhaseShift>;

} // namespace Tovik::Audio::DSP::Functions
