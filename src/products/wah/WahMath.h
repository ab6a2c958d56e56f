#pragma once

#include <bit>
#include <cstdint>

namespace Tovik::Audio::DSP::Filters::WahMath {

// The transcendentals of the wah's per-frame filter design, written with the four basic
// operations only, so that a lane of a vector computes exactly what the scalar form computes.
// The design loop therefore runs over several frames at once (GCC vector extensions, lowered to
// whatever the target offers) and still gives the same bits as frame-by-frame processing, which
// keeps the output independent of how the audio is split into blocks.
//
// Accuracy: about 1e-14 relative for exp over the ranges the wah uses (|x| < 700), about 2e-14
// absolute for sin and cos over [0, pi]: far below anything audible in a filter design. Pure
// functions; safe anywhere.

// The vector types only travel between always-inlined functions, so no call ever passes one and
// the warning about their calling convention (reported at the end of each including file, where
// the pragma must still hold) does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

using Double4 = double __attribute__((vector_size(32)));
using Int4 = std::int64_t __attribute__((vector_size(32)));
using Double2 = double __attribute__((vector_size(16)));
using Int2 = std::int64_t __attribute__((vector_size(16)));

namespace Detail {

[[gnu::always_inline]] inline double Select(bool condition, double a, double b) {
    return condition ? a : b;
}
[[gnu::always_inline]] inline Double2 Select(Int2 condition, Double2 a, Double2 b) {
    return condition ? a : b;
}
[[gnu::always_inline]] inline Double4 Select(Int4 condition, Double4 a, Double4 b) {
    return condition ? a : b;
}

// Rounds to the nearest integer (ties to even) by the 1.5 * 2^52 trick; |x| < 2^51.
template <typename T>
[[gnu::always_inline]] inline T RoundToInteger(T x) {
    constexpr double magic = 6755399441055744.0;
    return (x + magic) - magic;
}

// 2^n for an integral n in [-1022, 1023], built from its bits.
[[gnu::always_inline]] inline double PowerOfTwo(double n) {
    const double biased = n + (6755399441055744.0 + 1023.0);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(biased) << 52);
}
[[gnu::always_inline]] inline Double4 PowerOfTwo(Double4 n) {
    const Double4 biased = n + (6755399441055744.0 + 1023.0);
    return reinterpret_cast<Double4>(reinterpret_cast<Int4>(biased) << 52);
}

} // namespace Detail

// +0.0 for zero, denormals and the smallest normals (biased exponent below 2); anything else,
// NaN included, passes.
template <typename T>
[[gnu::always_inline]] inline T FlushDenormal(T v) {
    constexpr double smallest = 4.450147717014403e-308; // 2^-1021
    return Detail::Select(v < smallest && v > -smallest, T{}, v);
}

// e^x for |x| < 700.
template <typename T>
[[gnu::always_inline]] inline T Exp(T x) {
    constexpr double log2e = 1.4426950408889634;
    // ln 2 in two parts: the first has its low bits zero, so n * ln2High is exact.
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    const T n = Detail::RoundToInteger<T>(x * log2e);
    const T r = (x - n * ln2High) - n * ln2Low; // |r| <= ln2 / 2
    // Taylor series to r^11: the next term is below 7e-15 relative on that range.
    T p = r * (1.0 / 39916800.0) + (1.0 / 3628800.0);
    p = p * r + (1.0 / 362880.0);
    p = p * r + (1.0 / 40320.0);
    p = p * r + (1.0 / 5040.0);
    p = p * r + (1.0 / 720.0);
    p = p * r + (1.0 / 120.0);
    p = p * r + (1.0 / 24.0);
    p = p * r + (1.0 / 6.0);
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    return p * Detail::PowerOfTwo(n);
}

// sin x and cos x for x in [0, pi] (the angular frequencies of a filter below Nyquist).
template <typename T>
[[gnu::always_inline]] inline void SinCos(T x, T& sine, T& cosine) {
    constexpr double twoOverPi = 0.63661977236758134;
    // pi / 2 in two parts, the first exact when multiplied by a small integer.
    constexpr double halfPiHigh = 1.57079632673412561417e+00;
    constexpr double halfPiLow = 6.07710050650619224932e-11;
    const T q = Detail::RoundToInteger<T>(x * twoOverPi); // 0, 1 or 2
    const T r = (x - q * halfPiHigh) - q * halfPiLow;     // |r| <= pi / 4
    const T r2 = r * r;
    // Taylor series: sin to r^13 and cos to r^14; the next terms are below 2e-14 and 1e-15.
    T s = r2 * (1.0 / 6227020800.0) + (-1.0 / 39916800.0);
    s = s * r2 + (1.0 / 362880.0);
    s = s * r2 + (-1.0 / 5040.0);
    s = s * r2 + (1.0 / 120.0);
    s = s * r2 + (-1.0 / 6.0);
    s = s * r2 * r + r;
    T c = r2 * (-1.0 / 87178291200.0) + (1.0 / 479001600.0);
    c = c * r2 + (-1.0 / 3628800.0);
    c = c * r2 + (1.0 / 40320.0);
    c = c * r2 + (-1.0 / 720.0);
    c = c * r2 + (1.0 / 24.0);
    c = c * r2 + (-0.5);
    c = c * r2 + 1.0;
    // Quadrant 1: sin x = cos r, cos x = -sin r. Quadrant 2: sin x = -sin r, cos x = -cos r.
    const auto first = q == 1.0;
    const auto second = q == 2.0;
    sine = Detail::Select(first, c, Detail::Select(second, -s, s));
    cosine = Detail::Select(first, -s, Detail::Select(second, -c, c));
}

} // namespace Tovik::Audio::DSP::Filters::WahMath
