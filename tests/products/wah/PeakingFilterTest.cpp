/*
 * Checks the wah's fast maths against the standard library, its biquad design against the peaking
 * formula, and the filter that moves between a Lo and a Hi setting. PeakingMagnitude gives the
 * expected response straight from the formula, while BiquadMagnitude measures the coefficients the
 * design returned. The interpolation tests then use DesignPeakingBiquad itself as their reference,
 * so they mean little if the design tests fail.
 */
#include "products/wah/PeakingFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

using namespace Tovik::Audio::DSP::Filters;

namespace {

// The cookbook peaking filter's magnitude at angular frequency v, evaluated directly from its
// transfer function (the reference the design is checked against).
double PeakingMagnitude(double w0, double halfBandwidth, double peak, double v) {
    // At v = w0 the ratio reduces to (alpha * peak) / (alpha / peak), which is peak squared; that
    // is why callers pass 10^(dB / 40).
    const double alpha = std::sin(w0) * halfBandwidth;
    const std::complex<double> z1 = std::polar(1.0, -v);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num =
        (1.0 + alpha * peak) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * peak) * z2;
    const std::complex<double> den =
        (1.0 + alpha / peak) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / peak) * z2;
    return std::abs(num) / std::abs(den);
}

double BiquadMagnitude(const SBiquadCoefficients& c, double v) {
    const std::complex<double> z1 = std::polar(1.0, -v);
    const std::complex<double> z2 = z1 * z1;
    // The feedback coefficients are stored with their signs flipped, hence the minus signs. For a
    // complex pole pair, -a2 is therefore the squared pole radius.
    return std::abs(c.b0 + c.b1 * z1 + c.b2 * z2) / std::abs(1.0 - c.a1 * z1 - c.a2 * z2);
}

TEST(WahMathTest, ExpLogAndSinCosMatchTheLibrary) {
    for (double x = -40.0; x <= 40.0; x += 0.0137) {
        const double expected = std::exp(x);
        // The tolerance is relative, as the results run from about 4e-18 to 2e17.
        ASSERT_NEAR(WahMath::Exp(x), expected, expected * 1e-14) << x;
    }
    EXPECT_EQ(WahMath::Exp(0.0), 1.0);
    for (double x = 1e-6; x < 1e6; x *= 1.0173) {
        // Near x = 1 the logarithm approaches zero, so the bound stays absolute there and grows
        // with the result further out, to about 5.5e-15 at 1e6.
        ASSERT_NEAR(WahMath::Log(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x))))
            << x;
    }
    EXPECT_EQ(WahMath::Log(1.0), 0.0);
    for (double x = 0.0; x <= std::numbers::pi; x += 0.00071) {
        double s = 0.0;
        double c = 0.0;
        WahMath::SinCos(x, s, c);
        ASSERT_NEAR(s, std::sin(x), 2.5e-14) << x;
        ASSERT_NEAR(c, std::cos(x), 2.5e-14) << x;
    }
}

TEST(WahMathTest, VectorLanesGiveTheScalarBits) {
    for (double x = 0.001; x < 3.1; x += 0.0173) {
        // Four different values, so that swapped lanes would show. Each stays between 0 and 3.1,
        // inside the range the SinCos test above covers.
        const WahMath::Double4 v = {x, 3.1 - x, x * 0.5, 1.5};
        const WahMath::Double4 e = WahMath::Exp(v * 7.0 - 10.0);
        const WahMath::Double4 l = WahMath::Log(v * 3.0 + 1.0);
        WahMath::Double4 s;
        WahMath::Double4 c;
        WahMath::SinCos(v, s, c);
        for (int lane = 0; lane < 4; ++lane) {
            double ss = 0.0;
            double cs = 0.0;
            WahMath::SinCos(v[lane], ss, cs);
            // Exact equality: the vector and scalar versions must round alike at each step, so a
            // change to one has to be made in the other.
            ASSERT_EQ(e[lane], WahMath::Exp(v[lane] * 7.0 - 10.0));
            ASSERT_EQ(l[lane], WahMath::Log(v[lane] * 3.0 + 1.0));
            ASSERT_EQ(s[lane], ss);
            ASSERT_EQ(c[lane], cs);
        }
    }
}

TEST(PeakingFilterTest, DesignMatchesThePeakingFormula) {
    const struct {
        double w0;
        double halfBandwidth;
        double peakDb;
    } cases[] = {
        {0.05, 0.5, 12.0}, {0.3, 0.05, 40.0},  {1.2, 2.5, -40.0},
        {2.9, 0.005, 6.0}, {0.002, 1.0, -3.0},
    };
    for (const auto& c : cases) {
        const double peak = std::pow(10.0, c.peakDb / 40.0);
        const SBiquadCoefficients design = DesignPeakingBiquad(c.w0, c.halfBandwidth, peak);
        for (double v = 0.001; v < std::numbers::pi; v *= 1.3) {
            const double expected = PeakingMagnitude(c.w0, c.halfBandwidth, peak, v);
            ASSERT_NEAR(BiquadMagnitude(design, v), expected, expected * 1e-9) << c.w0 << " " << v;
        }
        // At the centre the gain is A^2, the peak in dB.
        EXPECT_NEAR(20.0 * std::log10(BiquadMagnitude(design, c.w0)), c.peakDb, 1e-8);
    }
}

TEST(PeakingFilterTest, CentreFrequencyAboveTheLimitIsDesignedBelowNyquist) {
    // 22 kHz at 8 kHz: the design is the one at 0.49 of the sample rate and stays stable.
    const double w = 22000.0 * 2.0 * std::numbers::pi / 8000.0;
    // The requested 17.28 radians per sample lies far above the limit of about 3.08. With this
    // narrow band and a 40 dB peak the squared pole radius is about 0.99994, so there is little
    // room before instability.
    const SBiquadCoefficients c = DesignPeakingBiquad(w, 0.005, std::pow(10.0, 1.0));
    const SBiquadCoefficients limit =
        DesignPeakingBiquad(kMaxPeakingAngularFrequency, 0.005, std::pow(10.0, 1.0));
    EXPECT_EQ(c.b1, limit.b1);
    EXPECT_EQ(c.a2, limit.a2);
    EXPECT_LT(-c.a2, 1.0); // pole radius squared
    EXPECT_TRUE(std::isfinite(c.b0));
}

TEST(PeakingFilterTest, PositionMovesEverySettingGeometrically) {
    CInterpolatedPeakingFilter filter;
    const double lo = 400.0 * 2.0 * std::numbers::pi / 48000.0;
    const double hi = 2200.0 * 2.0 * std::numbers::pi / 48000.0;
    // Each pair is {Lo, Hi}, in the order gain, angular frequency, half bandwidth, peak.
    filter.SetBands({0.5, 2.0}, {lo, hi}, {0.25, 1.0}, {1.0, 4.0});
    const struct {
        double p;
        double gain;
        double w;
        double bandwidth;
        // Halfway gives the geometric mean of each pair: sqrt(0.5 * 2) = 1 for the gain, sqrt(400
        // * 2200) = 938.08 Hz, sqrt(0.25 * 1) = 0.5 and sqrt(1 * 4) = 2.
        double peak;
    } cases[] = {
        {0.0, 0.5, lo, 0.25, 1.0},
        {1.0, 2.0, hi, 1.0, 4.0},
        {0.5, 1.0, 938.083151964686 * 2.0 * std::numbers::pi / 48000.0, 0.5, 2.0},
    };
    for (const auto& c : cases) {
        const CInterpolatedPeakingFilter::SDesign d = filter.Design(c.p);
        const SBiquadCoefficients expected = DesignPeakingBiquad(c.w, c.bandwidth, c.peak);
        EXPECT_NEAR(d.gain, c.gain, 1e-14) << c.p;
        EXPECT_NEAR(d.biquad.b0, expected.b0, 1e-13) << c.p;
        EXPECT_NEAR(d.biquad.b1, expected.b1, 1e-13) << c.p;
        EXPECT_NEAR(d.biquad.a2, expected.a2, 1e-13) << c.p;
    }
    EXPECT_EQ(filter.Design(0.0).gain, 0.5); // exactly the Lo setting
}

TEST(PeakingFilterTest, InvalidBandsAreRefusedAndChannelsKeepTheirMemories) {
    CInterpolatedPeakingFilter filter;
    filter.SetBands({1.0, 1.0}, {0.1, 0.2}, {0.5, 0.5}, {1.0, 1.0});
    // Holds a zero frequency and a NaN bandwidth. The call is refused, so the Lo frequency is
    // still the 0.1 set before.
    filter.SetBands({1.0, 1.0}, {0.0, 0.2}, {0.5, std::nan("")}, {1.0, 1.0});
    EXPECT_EQ(filter.GetAngularFrequency().lo, 0.1);
    filter.SetChannelCount(1);
    filter.SetPosition(0.0);
    double frame[2] = {1.0, 0.0};
    filter.Filter(frame);
    // Adding a channel must not reset the running one: channel 0 still remembers its input of 1.0,
    // and channel 1 starts from zero.
    filter.SetChannelCount(2);
    EXPECT_EQ(filter.GetMemory(0).x1, 1.0);
    EXPECT_EQ(filter.GetMemory(1).x1, 0.0);
}

} // namespace
