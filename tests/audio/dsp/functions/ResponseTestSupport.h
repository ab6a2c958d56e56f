#pragma once

// Reference evaluation of filter sections and small stream helpers shared by the response
// function tests.

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace Tovik::Audio::DSP::Functions::Testing {

// The section y = sum(b[k]·x[n-k]) + sum(a[k]·y[n-k]) (k from 1 for a) evaluated directly as
// H(z) = B(z^-1) / (1 - A(z^-1)) at z = e^{j·2π·f·T}.
inline std::complex<double> Response(const std::vector<double>& b, const std::vector<double>& a,
                                     double frequency, double inverseSampleRate) {
    const double w = 2.0 * std::numbers::pi * frequency * inverseSampleRate;
    const std::complex<double> zInverse = std::polar(1.0, -w);
    std::complex<double> numerator = 0.0;
    std::complex<double> power = 1.0;
    for (double coefficient : b) {
        numerator += coefficient * power;
        power *= zInverse;
    }
    std::complex<double> denominator = 1.0;
    power = zInverse;
    for (double coefficient : a) {
        denominator -= coefficient * power;
        power *= zInverse;
    }
    return numerator / denominator;
}

// Coefficients of a second-order section, in the stored order b0, b1, b2, a1, a2.
struct SSection {
    double b0, b1, b2, a1, a2;
};

// The section evaluated directly.
inline std::complex<double> Response(const SSection& s, double frequency,
                                     double inverseSampleRate) {
    return Response({s.b0, s.b1, s.b2}, {s.a1, s.a2}, frequency, inverseSampleRate);
}

// A biquad response object (gain or phase) of the section.
template <class C>
C MakeSection(const SSection& s, double inverseSampleRate) {
    C response;
    response.SetCoefficients(s.b0, s.b1, s.b2, s.a1, s.a2);
    response.SetInverseSampleRate(inverseSampleRate);
    return response;
}

// The phase lag of a response in turns, in [0, 1).
inline double LagInTurns(std::complex<double> response) {
    double turns = -std::arg(response) / (2.0 * std::numbers::pi);
    return turns < 0.0 ? turns + 1.0 : turns;
}

// The distance of two angles in turns, counted around the circle (0 for 0.25 and -0.75).
inline double TurnsDistance(double first, double second) {
    double difference = std::fmod(first - second, 1.0);
    if (difference < 0.0)
        difference += 1.0;
    return std::min(difference, 1.0 - difference);
}

// An object that writes or reads through a function, to build and inspect stored documents.
class CWriter : public virtual Serialization::ISerialize {
public:
    explicit CWriter(std::function<bool(Serialization::IWriteDataStream&)> write)
        : m_write(std::move(write)) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return m_write(stream);
    }

private:
    std::function<bool(Serialization::IWriteDataStream&)> m_write;
};

class CReader : public virtual Serialization::IDeSerialize {
public:
    explicit CReader(std::function<bool(const Serialization::IReadDataStream&)> read)
        : m_read(std::move(read)) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return m_read(stream);
    }

private:
    std::function<bool(const Serialization::IReadDataStream&)> m_read;
};

} // namespace Tovik::Audio::DSP::Functions::Testing
