/*
 * Checks the arithmetic beneath formatting and mapping: the decimal exponent, rounding to
 * significant digits, quantising by parameter type and conversion to int. Halves round away from
 * zero throughout, except at the middle of a switch, which stays at the lower bound.
 */
#include "datamodel/info/ValueRounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace Tovik::DataModel::Objects;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Truncating the logarithm would give 0 for 0.5; the floor gives -1, and 0.0999 falls to -2.
TEST(ValueRoundingTest, DecimalExponentIsFloorBased) {
    const struct {
        double x;
        int exponent;
    } cases[] = {{1, 0},      {9.99, 0},    {10, 1},        {1234, 3},
                 {0.5, -1},   {0.1, -1},    {0.0999, -2},   {0.0123, -2},
                 {0.001, -3}, {0.0005, -4}, {1e-300, -300}, {1e300, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(DecimalExponent(c.x), c.exponent) << c.x;
}

// Zero or negative digits mean rounding to a whole number, so 2.5 becomes 3. 1.5e-320 is a
// subnormal number, whose scale would overflow, and comes back unchanged.
TEST(ValueRoundingTest, RoundsToSignificantDigitsAtEveryMagnitude) {
    const struct {
        double x;
        int digits;
        double expected;
    } cases[] = {
        {1234, 2, 1200},  {0.0123, 2, 0.012}, {0.00125, 2, 0.0013}, {-0.0123, 2, -0.012},
        {999.6, 3, 1000}, {938.08, 3, 938},   {2.5, 0, 3},          {-2.5, 0, -3},
        {2.4, -1, 2},     {0.0, 3, 0.0},      {123456789, 1, 1e8},  {1.5e-320, 3, 1.5e-320},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToSignificantDigits(c.x, c.digits), c.expected)
            << c.x << " at " << c.digits;
    // NaN compares unequal to itself, so it needs isnan.
    EXPECT_TRUE(std::isnan(RoundToSignificantDigits(kNaN, 2)));
    EXPECT_EQ(RoundToSignificantDigits(kInf, 2), kInf);
    EXPECT_EQ(RoundToSignificantDigits(1e300, INT_MAX), 1e300); // scale overflows: unchanged
}

// The bounds stay at 0 and 1. Types 0 and 3 pick one of them, type 1 rounds without clamping, so
// 2.5 gives 3 above the maximum, and the other types tried return the value as it is.
TEST(ValueRoundingTest, QuantizesByParameterType) {
    const struct {
        double value;
        int type;
        double expected;
    } cases[] = {
        {0.5, 0, 0},   {0.51, 0, 1}, {0.7, 3, 1},   {-5, 0, 0},    {2.5, 1, 3},
        {-2.5, 1, -3}, {0.4, 1, 0},  {2.5, 2, 2.5}, {2.5, 7, 2.5}, {2.5, -1, 2.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuantizeParamValue(c.value, 0, 1, c.type), c.expected)
            << c.value << " type " << c.type;
}

// Converting a double outside the int range is undefined in C++, so the limits have to be applied
// before the cast. NaN would pass through comparisons with the limits and gets its own result, 0.
TEST(ValueRoundingTest, ClampsBeforeConvertingToInt) {
    EXPECT_EQ(RoundToClampedInt(2.5), 3);
    EXPECT_EQ(RoundToClampedInt(-2.5), -3);
    EXPECT_EQ(RoundToClampedInt(1e300), INT_MAX);
    EXPECT_EQ(RoundToClampedInt(-kInf), INT_MIN);
    EXPECT_EQ(RoundToClampedInt(kNaN), 0);
}

} // namespace
