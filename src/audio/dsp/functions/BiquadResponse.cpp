#include "audio/dsp/functions/BiquadResponse.h"

#include "audio/dsp/functions/ResponseMath.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/DataStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tovik::Audio::DSP::Functions {

void CBiquadFrequencyResponse::SetCoefficients(double b0, double b1, double b2, double a1,
                                               double a2) noexcept {
    m_b0 = b0;
    m_b1 = b1;
    m_b2 = b2;
    m_a1 = a1;
    m_a2 = a2;
}

bool CBiquadFrequencyResponse::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteDouble("inputCoeff0", m_b0);
    ok = stream.WriteDouble("inputCoeff1", m_b1) && ok;
    ok = stream.WriteDouble("inputCoeff2", m_b2) && ok;
    ok = stream.WriteDouble("outputCoeff1", m_a1) && ok;
    ok = stream.WriteDouble("outputCoeff2", m_a2) && ok;
    ok = stream.WriteDouble("invSampleRate", m_inverseSampleRate) && ok;
    return ok;
}

bool CBiquadFrequencyResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
    using Detail::ReadCoefficient;
    bool ok = ReadCoefficient(stream, "inputCoeff0", m_b0, 1.0);
    ok = ReadCoefficient(stream, "inputCoeff1", m_b1, 0.0) && ok;
    ok = ReadCoefficient(stream, "inputCoeff2", m_b2, 0.0) && ok;
    ok = ReadCoefficient(stream, "outputCoeff1", m_a1, 0.0) && ok;
    ok = ReadCoefficient(stream, "outputCoeff2", m_a2, 0.0) && ok;
    ok = ReadCoefficient(stream, "invSampleRate", m_inverseSampleRate, 0.0) && ok;
    return ok || stream.IsIncremental();
}

void CBiquadFrequencyResponse::EvaluateOnCircle(double w, double& numRe, double& numIm,
                                                double& denRe, double& denIm) const noexcept {
    const double cosW = std::cos(w);
    const double sinW = std::sin(w);
    const double cos2W = std::cos(2.0 * w);
    const double sin2W = std::sin(2.0 * w);
    numRe = m_b1 * cosW + m_b0 + m_b2 * cos2W;
    numIm = m_b2 * sin2W + m_b1 * sinW;
    denRe = 1.0 - m_a1 * cosW - m_a2 * cos2W;
    denIm = -(m_a1 * sinW) - m_a2 * sin2W;
}

double CBiquadGain::Evaluate(double frequency) const {
    const double x = std::min(NormalisedFrequency(frequency, m_inverseSampleRate), 0.5);
    double numRe, numIm, denRe, denIm;
    EvaluateOnCircle(2.0 * std::numbers::pi * x, numRe, numIm, denRe, denIm);
    return std::sqrt(numIm * numIm + numRe * numRe) *
           (1.0 / std::sqrt(denIm * denIm + denRe * denRe));
}

Math::IFunction* CBiquadGain::Clone() const {
    return new CBiquadGain(*this);
}

// The feedback terms enter the denominator with the sign the gain gives them. (Reading them
// added, 1 + a1·e^{jw} + a2·e^{2jw}, would draw the phase of another filter than the gain of the
// same coefficients.)
double CBiquadPhaseShift::Evaluate(double frequency) const {
    const double x = NormalisedFrequency(frequency, m_inverseSampleRate);
    if (x > 0.5) {
        return 0.0;
    }
    double numRe, numIm, denRe, denIm;
    EvaluateOnCircle(2.0 * std::numbers::pi * x, numRe, numIm, denRe, denIm);
    return PhaseInTurns(numRe, numIm) - PhaseInTurns(denRe, denIm);
}

Math::IFunction* CBiquadPhaseShift::Clone() const {
    return new CBiquadPhaseShift(*this);
}

} // namespace Tovik::Audio::DSP::Functions

template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CBiquadGain,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CBiquadPhaseShift,
                                              Tovik::Math::IFunction>;
