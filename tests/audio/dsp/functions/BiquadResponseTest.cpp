/*
 * Checks the gain and phase curves of second-order sections against a direct evaluation of the
 * transfer function, and then their stored form. Make builds a curve from a section and an inverse
 * sample rate, and Reference computes the complex response that its gain or phase must match.
 * Phase is measured in turns with lag positive, so comparisons go around the circle instead of
 * subtracting directly. The later tests cover the range limits, allocation, creation by GUID, and
 * what missing entries do on complete and incremental streams.
 */
#include "audio/dsp/functions/BiquadResponse.h"

#include "audio/dsp/functions/ResponseMath.h"
#include "audio/dsp/functions/ResponseTestSupport.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/MemDataObject.h"
#include "support/AllocationCounter.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace {

using namespace Tovik::Audio::DSP::Functions;
using namespace Tovik::Audio::DSP::Functions::Testing;
using Tovik::Math::IFunction;
using Tovik::Serialization::CMemDataObject;
using Tovik::Testing::CIncrementalView;

constexpr double kRate = 44100.0;

template <class C>
C Make(const SSection& s, double inverseSampleRate = 1.0 / kRate) {
    return MakeSection<C>(s, inverseSampleRate);
}

// Fixed to kRate, so it only matches curves made with the default inverse rate, except at
// frequency 0, where the rate drops out.
std::complex<double> Reference(const SSection& s, double frequency) {
    return Response(s, frequency, 1.0 / kRate);
}

// Random sections with poles inside the unit circle, from a fixed seed.
std::vector<SSection> RandomSections() {
    // The seed fixes the generator's output, but the standard leaves the distributions' algorithms
    // open, so another standard library may produce other sections.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coefficient(-2.0, 2.0);
    // Keeping the radius below 0.98 holds the denominator away from zero on the unit circle: its
    // magnitude is at least (1 - 0.98)² = 0.0004, so the reference stays finite.
    std::uniform_real_distribution<double> radius(0.0, 0.98);
    std::uniform_real_distribution<double> angle(0.0, std::numbers::pi);
    std::vector<SSection> sections;
    for (int i = 0; i < 40; ++i) {
        // The radius and angle are drawn before the coefficients, and a braced list is evaluated
        // left to right, so the order of draws is fixed. Reordering them changes the sections
        // tested.
        const double r = radius(random);
        const double theta = angle(random);
        // Poles r·e^{±jθ}: y gets + 2r·cosθ·y1 - r²·y2.
        sections.push_back({coefficient(random), coefficient(random), coefficient(random),
                            2.0 * r * std::cos(theta), -r * r});
    }
    return sections;
}

TEST(BiquadResponseTest, GainAndPhaseMatchTheTransferFunction) {
    // Both ends of the valid range are included: 0 Hz and 22050 Hz, which is exactly half of
    // kRate.
    const double frequencies[] = {0.0, 20.0, 440.0, 1000.0, 5000.0, 12345.0, 22000.0, 22050.0};
    for (const SSection& s : RandomSections()) {
        const CBiquadGain gain = Make<CBiquadGain>(s);
        const CBiquadPhaseShift phase = Make<CBiquadPhaseShift>(s);
        for (double f : frequencies) {
            const std::complex<double> h = Reference(s, f);
            // The tolerance grows with the gain: about 1e-9 near a zero of the response and 1e-6
            // where the magnitude is 999.
            EXPECT_NEAR(gain.Evaluate(f), std::abs(h), 1e-9 * (1.0 + std::abs(h))) << f;
            EXPECT_NEAR(TurnsDistance(phase.Evaluate(f), LagInTurns(h)), 0.0, 1e-9) << f;
            // TurnsDistance ignores whole turns, so a phase that is off by one turn would pass the
            // line above. These bounds catch it.
            EXPECT_GT(phase.Evaluate(f), -1.0);
            EXPECT_LT(phase.Evaluate(f), 1.0);
        }
    }
}

// The feedback factors are read with one sign by both curves: y = x + 0.9·y1 is a low-pass
// whose phase lags (positive turns) below half the rate, not the high-pass 1 / (1 + 0.9·z^-1).
TEST(BiquadResponseTest, PhaseReadsTheFeedbackLikeTheGain) {
    const SSection lowPass{1.0, 0.0, 0.0, 0.9, 0.0};
    const CBiquadGain gain = Make<CBiquadGain>(lowPass);
    const CBiquadPhaseShift phase = Make<CBiquadPhaseShift>(lowPass);
    // At 0 Hz the response is 1 / (1 - 0.9) = 10. With the opposite feedback sign it would be 1 /
    // 1.9, about 0.53.
    EXPECT_NEAR(gain.Evaluate(0.0), 10.0, 1e-12);
    // An eighth of the rate is 5512.5 Hz, which makes the angle per sample 2π / 8 = π / 4.
    const double f = kRate / 8.0;
    const double w = std::numbers::pi / 4.0;
    const double expected =
        std::atan2(0.9 * std::sin(w), 1.0 - 0.9 * std::cos(w)) / (2.0 * std::numbers::pi);
    EXPECT_NEAR(TurnsDistance(phase.Evaluate(f), expected), 0.0, 1e-12);
    const double addedFeedback =
        -std::atan2(0.9 * std::sin(w), 1.0 + 0.9 * std::cos(w)) / (2.0 * std::numbers::pi);
    // The expected lag is about 0.167 turns and the one with the sign flipped about -0.059. They
    // lie some 0.226 apart, so a limit of 0.1 separates the two readings clearly.
    EXPECT_GT(TurnsDistance(phase.Evaluate(f), addedFeedback), 0.1);
    // A pure one-sample delay lags by f / fs.
    EXPECT_NEAR(Make<CBiquadPhaseShift>({0.0, 1.0, 0.0, 0.0, 0.0}).Evaluate(f), 0.125, 1e-12);
}

TEST(BiquadResponseTest, PhaseInTurnsStaysWithinOneTurn) {
    const struct {
        double re, im, turns;
    } cases[] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.25},    {-1.0, 0.0, 0.5},     {0.0, -1.0, 0.75},
                 {0.0, 0.0, 0.0}, {1.0, -1e-300, 0.0}, {1.0, -1.2e-16, 0.0}, {-1.0, -0.0, 0.5}};
    // The tiny negative imaginary parts are the delicate cases. Adding a whole turn to -1.2e-16 /
    // 2π rounds to exactly 1.0 in a double, which is outside the half-open range, so 0 is
    // expected.
    for (const auto& c : cases) {
        const double turns = PhaseInTurns(c.re, c.im);
        EXPECT_NEAR(turns, c.turns, 1e-15) << c.re << " " << c.im;
        EXPECT_GE(turns, 0.0);
        EXPECT_LT(turns, 1.0);
    }
}

TEST(BiquadResponseTest, DefaultIsUnityAndAZeroRateReadsDC) {
    const CBiquadGain unity;
    const CBiquadPhaseShift flat;
    for (double f : {0.0, 100.0, 1e4, 1e6}) {
        EXPECT_EQ(unity.Evaluate(f), 1.0);
        EXPECT_EQ(flat.Evaluate(f), 0.0);
    }
    // An inverse rate of 0 makes the angle 0 at any frequency, so the curve is flat at its DC
    // value: (0.3 - 0.2 + 0.1) / (1 - 0.5 + 0.25) = 0.2 / 0.75, about 0.267.
    const SSection s{0.3, -0.2, 0.1, 0.5, -0.25};
    const CBiquadGain dc = Make<CBiquadGain>(s, 0.0);
    const double atDC = std::abs(Reference(s, 0.0));
    for (double f : {0.0, 1000.0, 30000.0}) {
        EXPECT_NEAR(dc.Evaluate(f), atDC, 1e-12);
    }
}

TEST(BiquadResponseTest, AboveHalfTheRateGainHoldsAndPhaseIsZero) {
    const SSection s{0.5, 0.4, 0.3, 0.2, -0.1};
    const CBiquadGain gain = Make<CBiquadGain>(s);
    const CBiquadPhaseShift phase = Make<CBiquadPhaseShift>(s);
    // The gain is held at its value for half the rate, where z^-1 = -1: (0.5 - 0.4 + 0.3) / (1 +
    // 0.2 + 0.1), about 0.308. The equality is exact, so both calls must arrive at the same angle.
    EXPECT_EQ(gain.Evaluate(30000.0), gain.Evaluate(22050.0));
    EXPECT_EQ(phase.Evaluate(30000.0), 0.0);
}

TEST(BiquadResponseTest, PeakingSectionAnswersItsPeakAtTheCentre) {
    // Peak of +9 dB at 1 kHz, as the wah designs it: A = 10^(dB/40), gain A² at the centre.
    const double A = std::pow(10.0, 9.0 / 40.0);
    const double w0 = 2.0 * std::numbers::pi * 1000.0 / kRate;
    const double alpha = std::sin(w0) / (2.0 * 4.0);
    const double a0 = 1.0 + alpha / A;
    // The cosine term is positive in the feedback and negative in the input part because a section
    // adds its feedback, so the denominator coefficients are stored negated.
    const SSection peak{(1.0 + alpha * A) / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha * A) / a0,
                        2.0 * std::cos(w0) / a0, -(1.0 - alpha / A) / a0};
    // A is about 1.679, so the centre gain A² is about 2.818, which is +9 dB. Far below the
    // centre, at 20 Hz, the section must leave the signal nearly unchanged.
    EXPECT_NEAR(Make<CBiquadGain>(peak).Evaluate(1000.0), A * A, 1e-12);
    EXPECT_NEAR(Make<CBiquadGain>(peak).Evaluate(20.0), 1.0, 1e-3);
}

TEST(BiquadResponseTest, EvaluatingNeverAllocates) {
    const CBiquadGain gain = Make<CBiquadGain>({0.5, 0.4, 0.3, 0.2, -0.1});
    const CBiquadPhaseShift phase = Make<CBiquadPhaseShift>({0.5, 0.4, 0.3, 0.2, -0.1});
    // Created after the curves, so building them is not counted. The sweep runs to 23900 Hz and
    // therefore also covers frequencies above half the rate.
    Tovik::Testing::CAllocationCounter counter;
    double sum = 0.0;
    for (int f = 0; f < 24000; f += 100) {
        sum += gain.Evaluate(f) + phase.Evaluate(f);
    }
    EXPECT_EQ(counter.GetCount(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(BiquadResponseTest, StoresItsFieldsUnderTheirNamesAndReadsThemBack) {
    const CBiquadPhaseShift source = Make<CBiquadPhaseShift>({0.5, 0.4, 0.3, 0.2, -0.1}, 1e-4);
    CMemDataObject stored;
    ASSERT_TRUE(source.Serialize(stored));
    double value = 0.0;
    const struct {
        const char* name;
        double value;
    } entries[] = {{"inputCoeff0", 0.5},  {"inputCoeff1", 0.4},   {"inputCoeff2", 0.3},
                   {"outputCoeff1", 0.2}, {"outputCoeff2", -0.1}, {"invSampleRate", 1e-4}};
    for (const auto& entry : entries) {
        // The variable is shared by the loop, so a failed read has to stop the test before a value
        // left from an earlier entry is compared.
        ASSERT_TRUE(stored.ReadDouble(entry.name, value)) << entry.name;
        EXPECT_EQ(value, entry.value) << entry.name;
    }

    // Created by GUID through the registry, then read.
    std::unique_ptr<IFunction> created(static_cast<IFunction*>(
        Tovik::Runtime::CreateObject(CBiquadPhaseShift::ClassGUID, IFunction::InterfaceGUID)));
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->DeSerialize(stored));
    EXPECT_STREQ(created->GetClassGUID(), CBiquadPhaseShift::ClassGUID);
    for (double f : {0.0, 100.0, 2000.0}) {
        EXPECT_EQ(created->Evaluate(f), source.Evaluate(f));
    }
    std::unique_ptr<IFunction> clone(source.Clone());
    EXPECT_STREQ(clone->GetClassGUID(), CBiquadPhaseShift::ClassGUID);
    EXPECT_EQ(clone->Evaluate(1234.0), source.Evaluate(1234.0));

    // Asking for an interface that the class does not offer must give null, even though the class
    // GUID is registered.
    EXPECT_EQ(Tovik::Runtime::CreateObject(CBiquadGain::ClassGUID,
                                           Tovik::Math::IBinaryFunction::InterfaceGUID),
              nullptr);
}

TEST(BiquadResponseTest, MissingEntriesResetOnACompleteStreamAndStayOnAnIncrementalOne) {
    const SSection s{0.5, 0.4, 0.3, 0.2, -0.1};
    CMemDataObject empty;

    CBiquadGain complete = Make<CBiquadGain>(s, 1e-4);
    // The read reports failure yet still changes the object: the coefficients fall back to the
    // unity section and the inverse rate to 0.
    EXPECT_FALSE(complete.DeSerialize(empty));
    EXPECT_EQ(complete.GetB0(), 1.0);
    EXPECT_EQ(complete.GetB1(), 0.0);
    EXPECT_EQ(complete.GetB2(), 0.0);
    EXPECT_EQ(complete.GetA1(), 0.0);
    EXPECT_EQ(complete.GetA2(), 0.0);
    EXPECT_EQ(complete.GetInverseSampleRate(), 0.0);

    CBiquadGain incremental = Make<CBiquadGain>(s, 1e-4);
    CMemDataObject changes;
    changes.WriteDouble("outputCoeff2", 0.25);
    // On an incremental stream a missing entry means no change, so an empty one succeeds. The next
    // read replaces only a2, which goes from -0.1 to 0.25.
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(empty)));
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(changes)));
    EXPECT_EQ(incremental.GetB0(), 0.5);
    EXPECT_EQ(incremental.GetA1(), 0.2);
    EXPECT_EQ(incremental.GetA2(), 0.25);
    EXPECT_EQ(incremental.GetInverseSampleRate(), 1e-4);

    // A complete stream with one entry missing takes the others and fails.
    CBiquadGain partial;
    CMemDataObject stored;
    Make<CBiquadGain>(s, 1e-4).Serialize(stored);
    stored.RemoveValue("inputCoeff2");
    // The entries that are present are taken even though the read fails, so a caller cannot assume
    // that a failed read left the object untouched.
    EXPECT_FALSE(partial.DeSerialize(stored));
    EXPECT_EQ(partial.GetB1(), 0.4);
    EXPECT_EQ(partial.GetB2(), 0.0);
}

} // namespace
