#pragma once

#include "audio/dsp/functions/SectionCurves.h"

namespace Tovik::Audio::DSP::Functions {

namespace Detail {
template <class C>
struct TCoefficient;
struct SOnCircle;
} // namespace Detail

// The frequency response of one first-order section, y = b0·x + b1·x1 + a1·y1 (the feedback
// factor is added), as a curve of the frequency in Hz; the odd stage of odd-order cascades.
// Default: every field 0 (a section that passes nothing).
//
// Stored as "inputCoeff0" (b0), "inputCoeff1" (b1), "outputCoeff1" (a1) and "invSampleRate".
// Reading a complete stream resets missing entries to 0 and fails; an incremental one keeps
// them. Threads as CBiquadFrequencyResponse: Evaluate is pure and audio-thread safe.
class CMonoQuadFrequencyResponse : public virtual Math::IFunction {
public:
    CMonoQuadFrequencyResponse() = default;
    CMonoQuadFrequencyResponse(const CMonoQuadFrequencyResponse& other) = default;
    CMonoQuadFrequencyResponse& operator=(const CMonoQuadFrequencyResponse& other) = default;
    ~CMonoQuadFrequencyResponse() override = default;

    void SetCoefficients(double b0, double b1, double a1) noexcept;
    // Seconds per sample.
    void SetInverseSampleRate(double inverseSampleRate) noexcept {
        m_inverseSampleRate = inverseSampleRate;
    }

    double GetB0() const noexcept { return m_b0; }
    double GetB1() const noexcept { return m_b1; }
    double GetA1() const noexcept { return m_a1; }
    double GetInverseSampleRate() const noexcept { return m_inverseSampleRate; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
    // The stored entries: name, field and the value a complete stream without it gives.
    static const Detail::TCoefficient<CMonoQuadFrequencyResponse> s_storedFields[4];

    // Numerator b0 + b1·e^{jw} and denominator 1 - a1·e^{jw} at w radians per sample.
    Detail::SOnCircle EvaluateOnCircle(double w) const noexcept;

    double m_b0 = 0.0;
    double m_b1 = 0.0;
    double m_a1 = 0.0;
    double m_inverseSampleRate = 0.0;
};

// The section's gain and phase curves (see TSectionGain and TSectionPhaseShift).
class CMonoQuadGain : public TSectionGain<CMonoQuadFrequencyResponse, CMonoQuadGain> {
public:
    static constexpr const char* ClassGUID = "{6B11EF2E-A2FC-461f-8775-5CAA554B2F35}";
};

class CMonoQuadPhaseShift
    : public TSectionPhaseShift<CMonoQuadFrequencyResponse, CMonoQuadPhaseShift> {
public:
    static constexpr const char* ClassGUID = "{48B0C70A-D795-4688-B588-A030C7283963}";
};

extern template class TSectionGain<CMonoQuadFrequencyResponse, CMonoQuadGain>;
extern template class TSectionPhaseShift<CMonoQuadFrequencyResponse, CMonoQuadPhaseShift>;

} // namespace Tovik::Audio::DSP::Functions
