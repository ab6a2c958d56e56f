#include "audio/dsp/functions/MonoQuadResponse.h"

#include "audio/dsp/functions/ResponseMath.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/DataStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tovik::Audio::DSP::Functions {

void CMonoQuadFrequencyResponse::SetCoefficients(double b0, double b1, double a1) noexcept {
    m_b0 = b0;
    m_b1 = b1;
    m_a1 = a1;
}

bool CMonoQuadFrequencyResponse::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteDouble("inputCoeff0", m_b0);
    ok = stream.WriteDouble("inputCoeff1", m_b1) && ok;
    ok = stream.WriteDouble("outputCoeff1", m_a1) && ok;
    ok = stream.WriteDouble("invSampleRate", m_inverseSampleRate) && ok;
    return ok;
}

bool CMonoQuadFrequencyResponse::DeSerialize(const Serialization::IReadDataStream& stream) {
    using Detail::ReadCoefficient;
    bool ok = ReadCoefficient(stream, "inputCoeff0", m_b0, 0.0);
    ok = ReadCoefficient(stream, "inputCoeff1", m_b1, 0.0) && ok;
    ok = ReadCoefficient(stream, "outputCoeff1", m_a1, 0.0) && ok;
    ok = ReadCoefficient(stream, "invSampleRate", m_inverseSampleRate, 0.0) && ok;
    return ok || stream.IsIncremental();
}

void CMonoQuadFrequencyResponse::EvaluateOnCircle(double w, double& numRe, double& numIm,
                                                  double& denRe, double& denIm) const noexcept {
    const double cosW = std::cos(w);
    const double sinW = std::sin(w);
    numRe = m_b1 * cosW + m_b0;
    numIm = m_b1 * sinW;
    denRe = 1.0 - m_a1 * cosW;
    denIm = -(m_a1 * sinW);
}

double CMonoQuadGain::Evaluate(double frequency) const {
    const double x = std::min(NormalisedFrequency(frequency, m_inverseSampleRate), 0.5);
    double numRe, numIm, denRe, denIm;
    EvaluateOnCircle(2.0 * std::numbers::pi * x, numRe, numIm, denRe, denIm);
    return std::sqrt(numIm * numIm + numRe * numRe) / std::sqrt(denIm * denIm + denRe * denRe);
}

Math::IFunction* CMonoQuadGain::Clone() const {
    return new CMonoQuadGain(*this);
}

// The feedback term enters with the sign the gain gives it, as in CBiquadPhaseShift.
double CMonoQuadPhaseShift::Evaluate(double frequency) const {
    const double x = NormalisedFrequency(frequency, m_inverseSampleRate);
    if (x > 0.5) {
        return 0.0;
    }
    double numRe, numIm, denRe, denIm;
    EvaluateOnCircle(2.0 * std::numbers::pi * x, numRe, numIm, denRe, denIm);
    return PhaseInTurns(numRe, numIm) - PhaseInTurns(denRe, denIm);
}

Math::IFunction* CMonoQuadPhaseShift::Clone() const {
    return new CMonoQuadPhaseShift(*this);
}

} // namespace Tovik::Audio::DSP::Functions

template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CMonoQuadGain,
                                              Tovik::Math::IFunction>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::DSP::Functions::CMonoQuadPhaseShift,
                                              Tovik::Math::IFunction>;
