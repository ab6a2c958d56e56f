#pragma once

// The function library: free functions on doubles, for code that needs one without an object
// (decibel conversions, colour scales, the folds of function operations), and the functions
// that the function-object templates TFunction and TBinaryFunction turn into objects.
//
// None of them checks its arguments or clamps its result (SquareRoot excepted): NaN and
// infinities pass through, domain errors give the mathematics library's NaN or infinity, and
// nothing is reported. All are pure and safe on any thread, the audio thread included.

namespace Tovik::Math::FunctionsLibrary {

// Unary functions.
double Abs(double x);  // |x|, by clearing the sign bit
double Ceil(double x); // smallest integer not below x
double Cos(double x);  // radians
double Cosh(double x);
double Exp(double x);
double Floor(double x);    // largest integer not above x
double FromdB(double x);   // 10^(0.05 x)
double Identity(double x); // x
double Log(double x);      // natural logarithm
double Negate(double x);   // -x, by flipping the sign bit
// The Norm functions shape a normalised position: each maps 0 to 0 and 1 to 1 and increases in
// between; NormLog* inverts NormExp*, NormSymSquareRoot inverts NormSymSquare. Outside [0, 1]
// the same formulas apply, unclamped.
double NormExp(double x);           // 2^x - 1
double NormExp1(double x);          // (11^x - 1) / 10
double NormExp2(double x);          // (101^x - 1) / 100
double NormExp3(double x);          // (1001^x - 1) / 1000
double NormLog(double x);           // log2(x + 1)
double NormLog1(double x);          // log(10 x + 1) / log(11)
double NormLog2(double x);          // log(100 x + 1) / log(101)
double NormLog3(double x);          // log(1000 x + 1) / log(1001)
double NormSymSquare(double x);     // S-curve through (0.5, 0.5), flat in the middle
double NormSymSquareRoot(double x); // its inverse
double Not(double x);               // 1 when x is 0 (either sign) or NaN, else 0
// Half away from zero, through a 32-bit integer: Round(2.5) is 3, Round(-2.5) is -3. Values whose
// rounding does not fit that integer are rounded in double precision instead, and NaN passes
// through.
double Round(double x);
double SignedSquare(double x);     // x |x|
double SignedSquareRoot(double x); // sign(x) sqrt(|x|)
double Sin(double x);
double Sinh(double x);
double Square(double x);
double SquareRoot(double x); // sqrt(x) for x > 0; 0 for x <= 0 and for NaN
double Tan(double x);
double Tanh(double x);
double TodB(double x); // 20 log10(x)

// Binary functions. Comparisons and logic give exactly 0 or 1. The ones that are one operator
// are defined here, so that code evaluating many of them (the flattened formula programs) does
// the same operation inline.
inline double Sum(double x, double y) {
    return x + y;
}
inline double Difference(double x, double y) {
    return x - y;
}
inline double Product(double x, double y) {
    return x * y;
}
inline double Division(double x, double y) {
    return x / y;
}
double Power(double x, double y);    // the mathematics library's pow
double Modulo(double x, double y);   // fmod: remainder with the sign of x
double Module(double x, double y);   // sqrt(x x + y y), computed directly
double Distance(double x, double y); // |x - y|
// x when the comparison holds, otherwise y (also for equal arguments and for any NaN).
inline double Min(double x, double y) {
    return x < y ? x : y;
}
inline double Max(double x, double y) {
    return x > y ? x : y;
}
double Average(double x, double y);
// A NaN argument counts as zero, that is as false.
double And(double x, double y);
double Or(double x, double y);
// Tests the mask 2 n (n = y truncated to 32 bits, doubled in 32-bit arithmetic) against x
// truncated to 64 bits: BitValue(6, 1) tests the value 2. NaN counts as 0 and values beyond
// either integer range are saturated.
double BitValue(double x, double y);
// Exact comparisons. When either argument is NaN, Equality gives 1, NotEqual 0 and the four
// ordering comparisons 0.
double Equality(double x, double y);
double NotEqual(double x, double y);
inline double GreaterThan(double x, double y) {
    return x > y ? 1.0 : 0.0;
}
inline double GreaterThanEqual(double x, double y) {
    return x >= y ? 1.0 : 0.0;
}
inline double LowerThan(double x, double y) {
    return x < y ? 1.0 : 0.0;
}
inline double LowerThanEqual(double x, double y) {
    return x <= y ? 1.0 : 0.0;
}
double X(double x, double y);
double Y(double x, double y);

// (x - min) / (max - min) when max and min compare unequal; x - min otherwise (a NaN bound counts
// as equal).
double Normalize(double x, double min, double max);

} // namespace Tovik::Math::FunctionsLibrary
