/*
 * Checks the gain and phase curves of first-order sections against the directly evaluated transfer
 * function, along with their defaults and stored form. Make builds either curve from the same
 * three coefficients at 48 kHz, so one reference response serves for both. The storage test
 * continues with a single stream and a single copy, and its steps build on one another.
 */
#include "audio/dsp/functions/MonoQuadResponse.h"

#include "audio/dsp/functions/ResponseTestSupport.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Tovik::Audio::DSP::Functions;
using namespace Tovik::Audio::DSP::Functions::Testing;
using Tovik::Math::IFunction;
using Tovik::Serialization::CMemDataObject;
using Tovik::Testing::CIncrementalView;

constexpr double kQuadSampleRate = 48000.0;

template <class C>
C Make(double b0, double b1, double a1) {
    C response;
    response.SetCoefficients(b0, b1, a1);
    response.SetInverseSampleRate(1.0 / kQuadSampleRate);
    return response;
}

TEST(MonoQuadResponseTest, GainAndPhaseMatchTheTransferFunction) {
    // The feedback factors stay below 1 in magnitude, which keeps the pole inside the unit circle
    // and the reference finite. One section has no feedback at all.
    const struct {
        double b0, b1, a1;
    } sections[] = {{1.0, 0.0, 0.9}, {0.5, 0.5, 0.0}, {0.3, -0.7, -0.6}, {-1.2, 0.4, 0.95}};
    for (const auto& s : sections) {
        const CMonoQuadGain gain = Make<CMonoQuadGain>(s.b0, s.b1, s.a1);
        const CMonoQuadPhaseShift phase = Make<CMonoQuadPhaseShift>(s.b0, s.b1, s.a1);
        // Half the rate is 24000 Hz, so the last two values test the end of the range and a point
        // just below it.
        for (double f : {0.0, 50.0, 1000.0, 9000.0, 23999.0, 24000.0}) {
            const std::complex<double> h = Response({s.b0, s.b1}, {s.a1}, f, 1.0 / kQuadSampleRate);
            EXPECT_NEAR(gain.Evaluate(f), std::abs(h), 1e-9 * (1.0 + std::abs(h)));
            EXPECT_NEAR(TurnsDistance(phase.Evaluate(f), LagInTurns(h)), 0.0, 1e-9);
        }
        EXPECT_EQ(gain.Evaluate(30000.0), gain.Evaluate(24000.0));
        EXPECT_EQ(phase.Evaluate(30000.0), 0.0);
    }
}

TEST(MonoQuadResponseTest, DefaultPassesNothing) {
    // The default coefficients are zero, unlike the default biquad, which has a gain of 1. The
    // phase of a zero response is defined as 0.
    EXPECT_EQ(CMonoQuadGain().Evaluate(0.0), 0.0);
    EXPECT_EQ(CMonoQuadGain().Evaluate(1000.0), 0.0);
    EXPECT_EQ(CMonoQuadPhaseShift().Evaluate(1000.0), 0.0);
}

TEST(MonoQuadResponseTest, RoundTripsAndResetsMissingEntriesToZero) {
    const CMonoQuadPhaseShift source = Make<CMonoQuadPhaseShift>(0.3, -0.7, -0.6);
    CMemDataObject stored;
    ASSERT_TRUE(source.Serialize(stored));
    for (const char* name : {"inputCoeff0", "inputCoeff1", "outputCoeff1", "invSampleRate"}) {
        EXPECT_TRUE(stored.HasValue(name)) << name;
    }
    EXPECT_FALSE(stored.HasValue("inputCoeff2"));
    CMonoQuadPhaseShift copy;
    ASSERT_TRUE(copy.DeSerialize(stored));
    EXPECT_EQ(copy.Evaluate(1000.0), source.Evaluate(1000.0));
    std::unique_ptr<IFunction> clone(source.Clone());
    EXPECT_STREQ(clone->GetClassGUID(), CMonoQuadPhaseShift::ClassGUID);
    EXPECT_EQ(clone->Evaluate(1000.0), source.Evaluate(1000.0));

    stored.RemoveValue("inputCoeff0");
    // This read must come before the complete one: it has to keep 0.3 for the removed entry,
    // whereas the complete read resets it to 0 and fails, still taking -0.7 from the stream.
    EXPECT_TRUE(copy.DeSerialize(CIncrementalView(stored)));
    EXPECT_EQ(copy.GetB0(), 0.3);
    EXPECT_FALSE(copy.DeSerialize(stored));
    EXPECT_EQ(copy.GetB0(), 0.0);
    EXPECT_EQ(copy.GetB1(), -0.7);
}

} // namespace
