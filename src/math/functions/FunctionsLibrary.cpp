#include "math/functions/FunctionsLibrary.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Tovik::Math::FunctionsLibrary {

namespace {

// "Non-zero" in the sense of the logic functions: NaN counts as zero.
bool IsTrue(double x) {
    return x < 0.0 || x > 0.0;
}

// Truncation toward zero into an integer type, defined for every double: NaN gives 0 and values
// beyond the type's range give its nearest bound (a plain conversion would be undefined there).
template <class Integer>
Integer TruncateSaturated(double x) {
    constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::min());
    // The upper bound is a power of two, exactly representable, and one past the largest value.
    constexpr double beyond = -lowest;
    if (std::isnan(x))
        return 0;
    if (x <= lowest)
        return std::numeric_limits<Integer>::min();
    if (x >= beyond)
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(x);
}

} // namespace

double Abs(double x) {
    return std::fabs(x);
}

double Ceil(double x) {
    return std::ceil(x);
}

double Cos(double x) {
    return std::cos(x);
}

double Cosh(double x) {
    return std::cosh(x);
}

double Exp(double x) {
    return std::exp(x);
}

double Floor(double x) {
    return std::floor(x);
}

double FromdB(double x) {
    const double product = 0.05 * x;
    return std::pow(10.0, product);
}

double Identity(double x) {
    return x;
}

double Log(double x) {
    return std::log(x);
}

double Negate(double x) {
    return -x;
}

// The products are formed as written (not through pow), which fixes the last bit of the results.
double NormExp(double x) {
    return std::exp(x * 0.6931471805599453) - 1.0;
}

double NormExp1(double x) {
    return (std::exp(std::log(11.0) * x) - 1.0) * 0.1;
}

double NormExp2(double x) {
    return (std::exp(std::log(101.0) * x) - 1.0) * 0.01;
}

double NormExp3(double x) {
    return (std::exp(std::log(1001.0) * x) - 1.0) * 0.001;
}

double NormLog(double x) {
    return std::log(x + 1.0) * 1.4426950408889634;
}

double NormLog1(double x) {
    return std::log(x * 10.0 + 1.0) / std::log(11.0);
}

double NormLog2(double x) {
    return std::log(x * 100.0 + 1.0) / std::log(101.0);
}

double NormLog3(double x) {
    return std::log(x * 1000.0 + 1.0) / std::log(1001.0);
}

double NormSymSquare(double x) {
    const double d = x - 0.5;
    const double s = d >= 0.0 ? 1.0 : -1.0;
    return d * d * s * 2.0 + 0.5;
}

double NormSymSquareRoot(double x) {
    const double d = (x - 0.5) * 0.5;
    const double s = d >= 0.0 ? 1.0 : -1.0;
    return std::sqrt(s * d) * s + 0.5;
}

double Not(double x) {
    return IsTrue(x) ? 0.0 : 1.0;
}

double Round(double x) {
    const double shifted = x > 0.0 ? x + 0.5 : x - 0.5;
    // Within the range of a 32-bit integer the truncation goes through one, as the stored
    // results of this function always did; beyond it (and for NaN and infinities) the same
    // truncation is taken in double precision.
    if (shifted > -2147483649.0 && shifted < 2147483648.0)
        return static_cast<double>(static_cast<std::int32_t>(shifted));
    return std::trunc(shifted);
}

double SignedSquare(double x) {
    const double s = x >= 0.0 ? 1.0 : -1.0;
    return x * x * s;
}

double SignedSquareRoot(double x) {
    const double s = x >= 0.0 ? 1.0 : -1.0;
    return std::sqrt(s * x) * s;
}

double Sin(double x) {
    return std::sin(x);
}

double Sinh(double x) {
    return std::sinh(x);
}

double Square(double x) {
    return x * x;
}

double SquareRoot(double x) {
    return x > 0.0 ? std::sqrt(x) : 0.0;
}

double Tan(double x) {
    return std::tan(x);
}

double Tanh(double x) {
    return std::tanh(x);
}

double TodB(double x) {
    return std::log10(x) * 20.0;
}

double Power(double x, double y) {
    return std::pow(x, y);
}

double Modulo(double x, double y) {
    return std::fmod(x, y);
}

double Module(double x, double y) {
    return std::sqrt(x * x + y * y);
}

double Distance(double x, double y) {
    return std::fabs(x - y);
}

double Average(double x, double y) {
    return (x + y) * 0.5;
}

double And(double x, double y) {
    return IsTrue(x) && IsTrue(y) ? 1.0 : 0.0;
}

double Or(double x, double y) {
    return IsTrue(x) || IsTrue(y) ? 1.0 : 0.0;
}

double BitValue(double x, double y) {
    const std::int64_t value = TruncateSaturated<std::int64_t>(x);
    const std::int32_t n = TruncateSaturated<std::int32_t>(y);
    // Doubled in 32-bit arithmetic: the product wraps like the stored masks always did.
    const auto mask = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) * 2u);
    return (value & static_cast<std::int64_t>(mask)) != 0 ? 1.0 : 0.0;
}

// NaN makes every ordering test false, so "equal" is "neither lower nor greater".
double Equality(double x, double y) {
    return x < y || x > y ? 0.0 : 1.0;
}

double NotEqual(double x, double y) {
    return x < y || x > y ? 1.0 : 0.0;
}

double X(double x, double) {
    return x;
}

double Y(double, double y) {
    return y;
}

double Normalize(double x, double min, double max) {
    if (max < min || max > min)
        return (x - min) / (max - min);
    return x - min;
}

} // namespace Tovik::Math::FunctionsLibrary
