/*
 * Stores a first-order section and evaluates it on the unit circle. The field table serves both
 * directions of storage, and the gain and phase curves share EvaluateOnCircle, so they always
 * describe the same coefficients.
 */
#include "audio/dsp/functions/MonoQuadResponse.h"

#include "audio/dsp/functions/ResponseMath.h"
#include "core/runtime/ObjectsFactory.h"

#include <cmath>

namespace Tovik::Audio::DSP::Functions {

void CMonoQuadFrequencyResponse::SetCoefficients(double b0, double b1, double a1) noexcept {
    m_b0 = b0;
    m_b1 = b1;
    m_a1 = a1;
}

// Here b0 falls back to 0, unlike the second-order section's 1, so a complete stream without
// entries leaves a section of gain 0.
const Detail::TCoefficient<CMonoQuadFrequencyResponse>
    CMonoQuadFrequencyResponse::s_storedFields[] = {
        {"inputCoeff0", &CMonoQuadFrequencyResponse::m_b0, 0.0},
        {"inputCoeff1", &CMonoQuadFrequencyResponse::m_b1, 0.0},
        {"outputCoeff1", &CMonoQuadFrequencyResponse::m_a1, 0.0},
        {"invSampleRate", &CMonoQuadFrequencyResponse::m_inverseSampleRate, 0.0}};

bool CMonoQuadFrequencyResponse::Serialize(Serialization::IWriteDataStream& stream) const {
    return Detail::WriteCoefficients(stream, *this, s_storedFields);
}

bool CMonoQuadFrequencyResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
    return Detail::ReadCoefficients(stream, *this, s_storedFields);
}

// For b0 = b1 = 0.25 and a1 = 0.5, w = 0 gives 0.5 over 0.5, a gain of 1; w = pi gives 0 over 1.5,
// a gain of 0.
Detail::SOnCircle CMonoQuadFrequencyResponse::EvaluateOnCircle(double w) const noexcept {
    const double cosW = std::cos(w);
    const double sinW = std::sin(w);
    const double numRe = m_b1 * cosW + m_b0;
    const double numIm = m_b1 * sinW;
    const double denRe = 1.0 - m_a1 * cosW;
    const double denIm = -(m_a1 * sinW);
    return {numRe, numIm, denRe, denIm};
}

template class TSectionGain<CMonoQuadFrequencyResponse, CMonoQuadGain>;
template class TSectionPhaseShift<CMonoQuadFrequencyResponse, CMonoQuadPhaseShift>;

} // namespace Tovik::Audio::DSP::Functions

template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CMonoQuadGain,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CMonoQuadPhaseShift,
                                              Tovik::Math::IFunction>;
