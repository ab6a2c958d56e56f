/*
 * Rounds doubles to significant digits, to a parameter type's values or to an int. Significant
 * digits are found by scaling with a power of ten taken from DecimalExponent; the other two share
 * one helper that rounds halves away from zero.
 */
#include "datamodel/info/ValueRounding.h"

#include <climits>
#include <cmath>

namespace Tovik::DataModel::Objects {

namespace {

double RoundHalfAwayFromZero(double x) {
    // The negative side is mirrored because floor alone would take -2.5 to -2; this gives -3.
    return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

} // namespace

int DecimalExponent(double x) {
    int exponent = static_cast<int>(std::floor(std::log10(x)));
    // log10 may land a hair off at exact powers of ten; the powers themselves decide.
    if (std::pow(10.0, exponent) > x)
        --exponent;
    else if (std::pow(10.0, exponent + 1) <= x)
        ++exponent;
    return exponent;
}

double RoundToSignificantDigits(double x, int n) {
    if (x == 0 || !std::isfinite(x))
        return x;
    if (x < 0)
        return -RoundToSignificantDigits(-x, n);
    if (n <= 0)
        return std::floor(x + 0.5);
    // Scale by an exact power of ten in the direction that keeps the power representable.
    const long long shift = static_cast<long long>(n) - (DecimalExponent(x) + 1);
    // With n = 2, 0.01234 has exponent -2 and shift 3, so 12.34 becomes 12 and then 0.012; 1234
    // has shift -2 and gives 1200.
    if (shift >= 0) {
        const double scale = std::pow(10.0, static_cast<double>(shift));
        const double scaled = x * scale;
        if (!std::isfinite(scaled))
            return x;
        return std::floor(scaled + 0.5) / scale;
    }
    const double scale = std::pow(10.0, static_cast<double>(-shift));
    return std::floor(x / scale + 0.5) * scale;
}

double QuantizeParamValue(double value, double min, double max, int type) {
    switch (type) {
    case 0:
    case 3:
        // A value exactly at the middle gives the minimum: 0.5 in the range 0 to 1 gives 0.
        return value - min > (max - min) / 2 ? max : min;
    case 1:
        return RoundHalfAwayFromZero(value);
    default:
        return value;
    }
}

int RoundToClampedInt(double value) {
    // NaN compares false with both limits below and would otherwise reach the cast.
    if (std::isnan(value))
        return 0;
    const double rounded = RoundHalfAwayFromZero(value);
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

} // namespace Tovik::DataModel::Objects
