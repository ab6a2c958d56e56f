/*
 * Stores a second-order section and evaluates it on the unit circle. One field table drives both
 * writing and reading, and one evaluation feeds the gain and the phase curve, whose Evaluate
 * templates are defined in ResponseMath.h; the instantiations at the end need that header.
 */
#include "audio/dsp/functions/BiquadResponse.h"

#include "audio/dsp/functions/ResponseMath.h"
#include "core/runtime/ObjectsFactory.h"

#include <cmath>

namespace Tovik::Audio::DSP::Functions {

void CBiquadFrequencyResponse::SetCoefficients(double b0, double b1, double b2, double a1,
                                               double a2) noexcept {
    m_b0 = b0;
    m_b1 = b1;
    m_b2 = b2;
    m_a1 = a1;
    m_a2 = a2;
}

// The fallbacks repeat the member initialisers, so change both together. The names are the stored
// format: renaming one makes existing streams lack that entry.
const Detail::TCoefficient<CBiquadFrequencyResponse> CBiquadFrequencyResponse::s_storedFields[] = {
    {"inputCoeff0", &CBiquadFrequencyResponse::m_b0, 1.0},
    {"inputCoeff1", &CBiquadFrequencyResponse::m_b1, 0.0},
    {"inputCoeff2", &CBiquadFrequencyResponse::m_b2, 0.0},
    {"outputCoeff1", &CBiquadFrequencyResponse::m_a1, 0.0},
    {"outputCoeff2", &CBiquadFrequencyResponse::m_a2, 0.0},
    {"invSampleRate", &CBiquadFrequencyResponse::m_inverseSampleRate, 0.0}};

bool CBiquadFrequencyResponse::Serialize(Serialization::IWriteDataStream& stream) const {
    return Detail::WriteCoefficients(stream, *this, s_storedFields);
}

bool CBiquadFrequencyResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
    return Detail::ReadCoefficients(stream, *this, s_storedFields);
}

// For b = 0.25, 0.5, 0.25 and no feedback, w = 0 gives numerator 1 over 1, and w = pi gives 0.25 -
// 0.5 + 0.25 = 0.
Detail::SOnCircle CBiquadFrequencyResponse::EvaluateOnCircle(double w) const noexcept {
    const double cosW = std::cos(w);
    const double sinW = std::sin(w);
    const double cos2W = std::cos(2.0 * w);
    const double sin2W = std::sin(2.0 * w);
    const double numRe = m_b1 * cosW + m_b0 + m_b2 * cos2W;
    const double numIm = m_b2 * sin2W + m_b1 * sinW;
    const double denRe = 1.0 - m_a1 * cosW - m_a2 * cos2W;
    const double denIm = -(m_a1 * sinW) - m_a2 * sin2W;
    return {numRe, numIm, denRe, denIm};
}

template class TSectionGain<CBiquadFrequencyResponse, CBiquadGain>;
template class TSectionPhaseShift<CBiquadFrequencyResponse, CBiquadPhaseShift>;

} // namespace Tovik::Audio::DSP::Functions

// These stand at global scope because an explicit instantiation must sit in a namespace that
// encloses the template's own.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CBiquadGain,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CBiquadPhaseShift,
                                              Tovik::Math::IFunction>;
