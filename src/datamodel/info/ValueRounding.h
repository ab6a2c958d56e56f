#pragma once

// Rounding shared by the value-to-text converters (significant digits, SI magnitudes) and the
// position mappers (quantisation by parameter type). Pure functions: reentrant, no allocation,
// safe on the audio thread.

namespace Tovik::DataModel::Objects {

// The decimal exponent e of a positive finite x: 10^e <= x < 10^(e + 1). Floor-based, so that
// values below 1 get negative exponents (0.0123 gives -2).
int DecimalExponent(double x);

// x rounded to n significant digits, halves away from zero; with n <= 0 rounded to an integer.
// 0, NaN and infinities are returned as they are, as is x when the scale would overflow.
double RoundToSignificantDigits(double x, int n);

// A value snapped to what the parameter type can hold: types 0 and 3 (two-state) give the
// maximum when value - min exceeds half the range, else the minimum; type 1 rounds to the
// nearest integer, halves away from zero; every other type leaves the value unchanged.
double QuantizeParamValue(double value, double min, double max, int type);

// The value rounded half away from zero and clamped to the int range; NaN gives 0. For the
// conversions of doubles to indices and counts, which are undefined outside that range.
int RoundToClampedInt(double value);

} // namespace Tovik::DataModel::Objects
