/*
 * Checks the FunctionsLibrary functions in two ways. Tables pair functions with a reference
 * lambda, and two sweep tests run both over sample values, including signed zeros, infinities and
 * NaN, and compare the results through SameDouble. The remaining tests pin literal results, so an
 * error made alike in a function and its reference still shows. BitValue and Normalize are covered
 * by literal tests alone. The tables are static and unchanged after they are built, so the tests
 * can run in any order.
 */
#include "math/functions/FunctionsLibrary.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Tovik::Math {

using Testing::kInf;
using Testing::kNaN;
using Testing::SameDouble;

namespace {

// One row of the unary table. Both members are plain function pointers, so a reference lambda must
// capture nothing to convert to one.
struct SUnaryCase {
    const char* name;
    double (*function)(double);
    // The value from the mathematics library, by the documented formula.
    double (*reference)(double);
};

// Every unary library function against the mathematics library.
const std::vector<SUnaryCase>& UnaryCases() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<SUnaryCase> cases = {
        {"Abs", FunctionsLibrary::Abs,
         [](double x) {
             return std::fabs(x);
         }},
        {"Ceil", FunctionsLibrary::Ceil,
         [](double x) {
             return std::ceil(x);
         }},
        {"Cos", FunctionsLibrary::Cos,
         [](double x) {
             return std::cos(x);
         }},
        {"Cosh", FunctionsLibrary::Cosh,
         [](double x) {
             return std::cosh(x);
         }},
        {"Exp", FunctionsLibrary::Exp,
         [](double x) {
             return std::exp(x);
         }},
        {"Floor", FunctionsLibrary::Floor,
         [](double x) {
             return std::floor(x);
         }},
        {"FromdB", FunctionsLibrary::FromdB,
         [](double x) {
             // The factor 0.05 is the inverse of the 20 in TodB: 20 gives 10 to the power 1, which
             // is 10.
             return std::pow(10.0, 0.05 * x);
         }},
        {"Identity", FunctionsLibrary::Identity,
         [](double x) {
             return x;
         }},
        {"Log", FunctionsLibrary::Log,
         [](double x) {
             return std::log(x);
         }},
        {"Negate", FunctionsLibrary::Negate,
         [](double x) {
             return -x;
         }},
        {"NormExp", FunctionsLibrary::NormExp,
         [](double x) {
             // Maps 0 to 0 and, up to rounding, 1 to 1; 0.5 gives about 0.414.
             return std::exp(x * 0.6931471805599453) - 1.0;
         }},
        {"NormExp1", FunctionsLibrary::NormExp1,
         [](double x) {
             // This is (11^x - 1) / 10, so 0 gives 0 and 1 gives (11 - 1) * 0.1, about 1. Dividing
             // by 10 instead of multiplying by 0.1 could change the last bit. The next two entries
             // follow the same pattern with 101 and 1001.
             return (std::exp(std::log(11.0) * x) - 1.0) * 0.1;
         }},
        {"NormExp2", FunctionsLibrary::NormExp2,
         [](double x) {
             return (std::exp(std::log(101.0) * x) - 1.0) * 0.01;
         }},
        {"NormExp3", FunctionsLibrary::NormExp3,
         [](double x) {
             return (std::exp(std::log(1001.0) * x) - 1.0) * 0.001;
         }},
        {"NormLog", FunctionsLibrary::NormLog,
         [](double x) {
             return std::log(x + 1.0) * 1.4426950408889634;
         }},
        {"NormLog1", FunctionsLibrary::NormLog1,
         [](double x) {
             // Inverse of the NormExp1 formula: 1 gives log(11) / log(11) = 1. The logarithm's
             // argument reaches 0 at x = -0.1, so samples such as -0.5 (argument -4) give NaN.
             return std::log(x * 10.0 + 1.0) / std::log(11.0);
         }},
        {"NormLog2", FunctionsLibrary::NormLog2,
         [](double x) {
             return std::log(x * 100.0 + 1.0) / std::log(101.0);
         }},
        {"NormLog3", FunctionsLibrary::NormLog3,
         [](double x) {
             return std::log(x * 1000.0 + 1.0) / std::log(1001.0);
         }},
        {"NormSymSquare", FunctionsLibrary::NormSymSquare,
         [](double x) {
             // Two half parabolas that meet at (0.5, 0.5). For 0.25, d is -0.25 and the result 0.5
             // - 2 * 0.0625 = 0.375. NaN fails the comparison, takes the second branch and stays
             // NaN.
             const double d = x - 0.5;
             return x >= 0.5 ? 2.0 * d * d + 0.5 : 0.5 - 2.0 * d * d;
         }},
        {"NormSymSquareRoot", FunctionsLibrary::NormSymSquareRoot,
         [](double x) {
             // Undoes NormSymSquare. The branch keeps the square root's argument from going
             // negative: 0.375 gives 0.5 - sqrt(0.125 * 0.5) = 0.25.
             return x >= 0.5 ? std::sqrt((x - 0.5) * 0.5) + 0.5 : 0.5 - std::sqrt((0.5 - x) * 0.5);
         }},
        {"Not", FunctionsLibrary::Not,
         [](double x) {
             // The conditional binds last, so the whole "or" is its condition. NaN needs its own
             // test because it compares unequal to 0.
             return x == 0.0 || std::isnan(x) ? 1.0 : 0.0;
         }},
        {"Round", FunctionsLibrary::Round,
         // Through an integer, so a zero result has no sign.
         [](double x) {
             // Adding 0.0 turns a negative zero into a positive one. For x = 0 the second branch
             // runs: trunc(-0.5) is -0.0, and -0.0 + 0.0 is 0.0.
             return (x > 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5)) + 0.0;
         }},
        {"SignedSquare", FunctionsLibrary::SignedSquare,
         [](double x) {
             return x < 0.0 ? -(x * x) : x * x;
         }},
        {"SignedSquareRoot", FunctionsLibrary::SignedSquareRoot,
         [](double x) {
             // Negative zero is not below 0, so it goes to std::sqrt, which returns it with its
             // sign.
             return x < 0.0 ? -std::sqrt(-x) : std::sqrt(x);
         }},
        {"Sin", FunctionsLibrary::Sin,
         [](double x) {
             return std::sin(x);
         }},
        {"Sinh", FunctionsLibrary::Sinh,
         [](double x) {
             return std::sinh(x);
         }},
        {"Square", FunctionsLibrary::Square,
         [](double x) {
             return x * x;
         }},
        {"SquareRoot", FunctionsLibrary::SquareRoot,
         [](double x) {
             // The test is "greater than 0", not "less than 0", so that NaN as well as negative
             // values ends in 0.
             return x > 0.0 ? std::sqrt(x) : 0.0;
         }},
        {"Tan", FunctionsLibrary::Tan,
         [](double x) {
             return std::tan(x);
         }},
        {"Tanh", FunctionsLibrary::Tanh,
         [](double x) {
             return std::tanh(x);
         }},
        {"TodB", FunctionsLibrary::TodB,
         [](double x) {
             return 20.0 * std::log10(x);
         }},
    };
    return cases;
}

const std::vector<double>& UnarySamples() {
    // The values sit where the formulas change: both zeros, 0.5 for the symmetric curves, halves
    // for Round, and magnitudes whose squares overflow to infinity (1e300) or underflow to 0
    // (1e-300).
    static const std::vector<double> samples = {-1e300, -3.5, -2.5,  -1.0,  -0.5, -0.0,  0.0,
                                                1e-300, 0.25, 0.375, 0.5,   0.75, 1.0,   2.5,
                                                3.0,    10.0, 20.0,  1e300, kInf, -kInf, kNaN};
    return samples;
}

// The two-argument counterpart of SUnaryCase, with the same limit on captures.
struct SBinaryCase {
    const char* name;
    double (*function)(double, double);
    double (*reference)(double, double);
};

// Equality and NotEqual need this because the built-in == is false as soon as one side is NaN,
// while the library counts such a pair as equal.
bool EitherNaN(double x, double y) {
    return std::isnan(x) || std::isnan(y);
}

const std::vector<SBinaryCase>& BinaryCases() {
    // BitValue has no row here; its integer conversions are checked case by case in the last test.
    static const std::vector<SBinaryCase> cases = {
        {"Sum", FunctionsLibrary::Sum,
         [](double x, double y) {
             return x + y;
         }},
        {"Difference", FunctionsLibrary::Difference,
         [](double x, double y) {
             return x - y;
         }},
        {"Product", FunctionsLibrary::Product,
         [](double x, double y) {
             return x * y;
         }},
        {"Division", FunctionsLibrary::Division,
         [](double x, double y) {
             return x / y;
         }},
        {"Power", FunctionsLibrary::Power,
         [](double x, double y) {
             return std::pow(x, y);
         }},
        {"Modulo", FunctionsLibrary::Modulo,
         [](double x, double y) {
             return std::fmod(x, y);
         }},
        {"Module", FunctionsLibrary::Module,
         [](double x, double y) {
             // std::hypot would not do as the reference: for infinity and NaN it returns infinity,
             // while this sum of squares gives NaN.
             return std::sqrt(x * x + y * y);
         }},
        {"Distance", FunctionsLibrary::Distance,
         [](double x, double y) {
             return std::fabs(x - y);
         }},
        {"Min", FunctionsLibrary::Min,
         [](double x, double y) {
             // The order of the arguments matters. A comparison with NaN is false, so y is
             // returned: a NaN in x is dropped and a NaN in y comes through. std::fmin would drop
             // both.
             return x < y ? x : y;
         }},
        {"Max", FunctionsLibrary::Max,
         [](double x, double y) {
             return x > y ? x : y;
         }},
        {"Average", FunctionsLibrary::Average,
         [](double x, double y) {
             return (x + y) / 2.0;
         }},
        {"And", FunctionsLibrary::And,
         [](double x, double y) {
             // NaN counts as false here, although a plain "x != 0.0" would be true for it.
             return !std::isnan(x) && !std::isnan(y) && x != 0.0 && y != 0.0 ? 1.0 : 0.0;
         }},
        {"Or", FunctionsLibrary::Or,
         [](double x, double y) {
             return (!std::isnan(x) && x != 0.0) || (!std::isnan(y) && y != 0.0) ? 1.0 : 0.0;
         }},
        {"Equality", FunctionsLibrary::Equality,
         [](double x, double y) {
             return EitherNaN(x, y) || x == y ? 1.0 : 0.0;
         }},
        {"NotEqual", FunctionsLibrary::NotEqual,
         [](double x, double y) {
             // The exact complement of Equality: for a given pair one of them is 1 and the other
             // 0, with NaN too.
             return !EitherNaN(x, y) && x != y ? 1.0 : 0.0;
         }},
        {"GreaterThan", FunctionsLibrary::GreaterThan,
         [](double x, double y) {
             return x > y ? 1.0 : 0.0;
         }},
        {"GreaterThanEqual", FunctionsLibrary::GreaterThanEqual,
         [](double x, double y) {
             // Not the same as "GreaterThan or Equality": with a NaN argument this gives 0 while
             // Equality gives 1.
             return x >= y ? 1.0 : 0.0;
         }},
        {"LowerThan", FunctionsLibrary::LowerThan,
         [](double x, double y) {
             return x < y ? 1.0 : 0.0;
         }},
        {"LowerThanEqual", FunctionsLibrary::LowerThanEqual,
         [](double x, double y) {
             return x <= y ? 1.0 : 0.0;
         }},
        {"X", FunctionsLibrary::X,
         [](double x, double) {
             return x;
         }},
        {"Y", FunctionsLibrary::Y,
         [](double, double y) {
             return y;
         }},
    };
    return cases;
}

} // namespace

// SameDouble stands in for EXPECT_EQ, which fails on two NaN results, such as those of Log at -1.
// The trace puts the function's name into a failure message.
TEST(FunctionsLibrary, EveryUnaryFunctionGivesTheMathematicsLibraryResult) {
    for (const auto& c : UnaryCases()) {
        SCOPED_TRACE(c.name);
        for (const double x : UnarySamples())
            EXPECT_TRUE(SameDouble(c.function(x), c.reference(x)))
                << "x = " << x << ": " << c.function(x) << " instead of " << c.reference(x);
    }
}

TEST(FunctionsLibrary, EveryBinaryFunctionGivesTheMathematicsLibraryResult) {
    // Each value is paired with each, itself included, in both orders: 12 * 12 = 144 pairs. Both
    // orders are needed for functions such as Min and Modulo.
    const double samples[] = {-7.0, -2.5, -0.0, 0.0, 0.001, 0.5, 2.0, 3.0, 7.0, kInf, -kInf, kNaN};
    for (const auto& c : BinaryCases()) {
        SCOPED_TRACE(c.name);
        for (const double x : samples)
            for (const double y : samples)
                EXPECT_TRUE(SameDouble(c.function(x, y), c.reference(x, y)))
                    << "(" << x << ", " << y << "): " << c.function(x, y) << " instead of "
                    << c.reference(x, y);
    }
}

TEST(FunctionsLibrary, UnaryValuesAtTheirNotablePoints) {
    using namespace FunctionsLibrary;
    EXPECT_EQ(Log(0.0), -kInf);
    EXPECT_TRUE(std::isnan(Log(-1.0)));
    EXPECT_EQ(TodB(0.0), -kInf);
    EXPECT_EQ(TodB(10.0), 20.0);
    EXPECT_EQ(FromdB(20.0), 10.0);
    EXPECT_EQ(FromdB(0.0), 1.0);
    EXPECT_EQ(SquareRoot(-4.0), 0.0);
    EXPECT_EQ(SquareRoot(kNaN), 0.0);
    EXPECT_EQ(SquareRoot(9.0), 3.0);
    // The sign bit is read directly because -0.0 == 0.0 holds, so EXPECT_EQ could not tell the two
    // zeros apart.
    EXPECT_FALSE(std::signbit(Abs(-0.0)));
    EXPECT_TRUE(std::signbit(Negate(0.0)));
    EXPECT_EQ(SignedSquare(-3.0), -9.0);
    EXPECT_EQ(SignedSquareRoot(-9.0), -3.0);
    // The products are formed as written, which fixes the last bit.
    EXPECT_EQ(NormExp(0.5), 0.4142135623730949);
    EXPECT_EQ(NormLog(0.5), 0.5849625007211562);
    // The neighbour of 1 just above it, and for NormExp3 the one just below. EXPECT_EQ allows no
    // tolerance, so rearranging the formula can fail here though it is mathematically the same.
    EXPECT_EQ(NormExp1(1.0), 1.0000000000000002);
    EXPECT_EQ(NormExp3(1.0), 0.9999999999999999);
    EXPECT_EQ(NormSymSquare(0.0), 0.0);
    EXPECT_EQ(NormSymSquare(0.25), 0.375);
    EXPECT_EQ(NormSymSquare(0.5), 0.5);
    EXPECT_EQ(NormSymSquare(1.0), 1.0);
    // Nothing is clamped outside 0 to 1: d = -1.5 gives 0.5 - 2 * 2.25 = -4.
    EXPECT_EQ(NormSymSquare(-1.0), -4.0);
    EXPECT_EQ(NormSymSquareRoot(0.375), 0.25);
}

TEST(FunctionsLibrary, NotIsTrueOnlyForZeroAndNaN) {
    using FunctionsLibrary::Not;
    EXPECT_EQ(Not(0.0), 1.0);
    EXPECT_EQ(Not(-0.0), 1.0);
    EXPECT_EQ(Not(kNaN), 1.0);
    EXPECT_EQ(Not(1e-300), 0.0);
    EXPECT_EQ(Not(-2.0), 0.0);
}

TEST(FunctionsLibrary, RoundGoesHalfAwayFromZeroAndStaysDefinedBeyondIntegers) {
    // The large entries lie at and beyond the limits of a 32-bit integer and must come back
    // without wrapping. -3e9 - 0.5 is a half, so it moves away from zero to -3000000001.
    const struct {
        double x;
        double rounded;
    } cases[] = {{2.5, 3.0},
                 {-2.5, -3.0},
                 {0.5, 1.0},
                 {-0.5, -1.0},
                 {0.0, 0.0},
                 {2.4, 2.0},
                 {-2.4, -2.0},
                 {2147483647.0, 2147483647.0},
                 {-2147483648.0, -2147483648.0},
                 {3e9, 3e9},
                 {-3e9 - 0.5, -3e9 - 1.0},
                 {1e300, 1e300},
                 {kInf, kInf},
                 {-kInf, -kInf}};
    for (const auto& c : cases)
        EXPECT_EQ(FunctionsLibrary::Round(c.x), c.rounded) << c.x;
    // Kept out of the table because EXPECT_EQ fails for NaN even against NaN.
    EXPECT_TRUE(std::isnan(FunctionsLibrary::Round(kNaN)));
}

TEST(FunctionsLibrary, NormalizeDividesOnlyByAnUnequalRange) {
    EXPECT_EQ(FunctionsLibrary::Normalize(5.0, 0.0, 10.0), 0.5);
    // Equal bounds leave the difference 5 - 2 = 3 undivided. A NaN as the last argument has the
    // same effect, but a NaN as the second spoils the difference itself.
    EXPECT_EQ(FunctionsLibrary::Normalize(5.0, 2.0, 2.0), 3.0);
    EXPECT_EQ(FunctionsLibrary::Normalize(5.0, 2.0, kNaN), 3.0);
    EXPECT_TRUE(std::isnan(FunctionsLibrary::Normalize(5.0, kNaN, 2.0)));
}

TEST(FunctionsLibrary, BinaryValuesAtTheirNotablePoints) {
    using namespace FunctionsLibrary;
    EXPECT_EQ(Division(1.0, 0.0), kInf);
    EXPECT_EQ(Division(-1.0, 0.0), -kInf);
    EXPECT_TRUE(std::isnan(Division(0.0, 0.0)));
    EXPECT_EQ(Modulo(7.0, 3.0), 1.0);
    // The sign of the result follows the first argument, not the divisor.
    EXPECT_EQ(Modulo(-7.0, 3.0), -1.0);
    EXPECT_EQ(Modulo(7.0, -3.0), 1.0);
    EXPECT_EQ(Modulo(5.5, 2.0), 1.5);
    EXPECT_TRUE(std::isnan(Modulo(1.0, 0.0)));
    EXPECT_EQ(Module(3.0, 4.0), 5.0);
    EXPECT_EQ(Distance(3.0, -4.0), 7.0);
    EXPECT_EQ(Average(1.0, 2.0), 1.5);
    EXPECT_EQ(Power(2.0, 10.0), 1024.0);
    EXPECT_TRUE(std::isnan(Power(-8.0, 1.0 / 3.0)));
    // 0.1 + 0.2 is slightly more than 0.3 in binary, so this shows that Equality applies no
    // tolerance.
    EXPECT_EQ(Equality(0.1 + 0.2, 0.3), 0.0);
    EXPECT_EQ(Equality(kNaN, 5.0), 1.0);
    EXPECT_EQ(NotEqual(kNaN, 5.0), 0.0);
    EXPECT_EQ(GreaterThanEqual(2.0, 2.0), 1.0);
    EXPECT_EQ(GreaterThan(2.0, 2.0), 0.0);
    EXPECT_EQ(Min(kNaN, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(Min(1.0, kNaN)));
    EXPECT_EQ(Max(kNaN, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(Max(1.0, kNaN)));
    EXPECT_EQ(And(2.0, -3.0), 1.0);
    EXPECT_EQ(And(kNaN, 1.0), 0.0);
    EXPECT_EQ(Or(0.0, 0.001), 1.0);
    EXPECT_EQ(Or(kNaN, 0.0), 0.0);
}

TEST(FunctionsLibrary, BitValueTestsTwiceTheTruncatedIndexAsAMask) {
    // The mask is 2 * y, not 1 shifted by y. For y = 3 it is 6 (binary 110): 8 (1000) shares no
    // bit with it and gives 0, while 6 gives 1. Index 0 makes an empty mask. Fractions are cut
    // first, so 5.9 and 1.9 become 5 (101) and mask 2 (010), which gives 0.
    const struct {
        double x, y, bit;
    } cases[] = {
        {6.0, 1.0, 1.0},
        {6.0, 2.0, 1.0},
        {8.0, 3.0, 0.0},
        {6.0, 3.0, 1.0},
        {1.0, 0.0, 0.0},
        {-1.0, 1.0, 1.0},
        {5.9, 1.9, 0.0},
        // 2^30 doubled wraps to the sign bit, widened to every bit above it.
        {-4294967296.0, 1073741824.0, 1.0},
        // Arguments that no integer holds are defined too: NaN counts as 0, huge values are
        // saturated.
        {kNaN, 1.0, 0.0},
        {6.0, kNaN, 0.0},
        {1e300, 1.0, 1.0},
        {-1e300, 1.0, 0.0},
        {2.0, 1e300, 1.0},
        {kInf, 4.0, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FunctionsLibrary::BitValue(c.x, c.y), c.bit) << c.x << ", " << c.y;
}

} // namespace Tovik::Math
