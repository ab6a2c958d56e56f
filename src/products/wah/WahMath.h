#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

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

using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Double8 = double __attribute__((vector_size(64)));
// Twice a register's width: two independent halves, whose long dependency chains (polynomials,
// divisions) the processor overlaps.
using Double16 = double __attribute__((vector_size(128)));

namespace Detail {

// The integer vector of a double vector's comparisons (its bits, lane by lane).
template <typename V>
using TMask = decltype(V{} < V{});

[[gnu::always_inline]] inline double Select(bool condition, double a, double b) {
    return condition ? a : b;
}
template <typename V>
[[gnu::always_inline]] inline V Select(TMask<V> condition, V a, V b) {
    return condition ? a : b;
}

[[gnu::always_inline]] inline std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}
[[gnu::always_inline]] inline double FromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}
// Unsigned, so that shifts are logical (arithmetic 64-bit shifts have no SSE2 or AVX2 form).
template <int Bytes>
struct TUnsigned;
template <>
struct TUnsigned<16> {
    using Type = std::uint64_t __attribute__((vector_size(16)));
};
template <>
struct TUnsigned<32> {
    using Type = std::uint64_t __attribute__((vector_size(32)));
};
template <>
struct TUnsigned<64> {
    using Type = std::uint64_t __attribute__((vector_size(64)));
};
template <>
struct TUnsigned<128> {
    using Type = std::uint64_t __attribute__((vector_size(128)));
};
template <typename V>
using TBits = typename TUnsigned<sizeof(V)>::Type;
template <typename V>
[[gnu::always_inline]] inline TBits<V> Bits(V v) {
    return reinterpret_cast<TBits<V>>(v);
}
// Rounds to the nearest integer (ties to even) by the 1.5 * 2^52 trick; |x| < 2^51.
template <typename T>
[[gnu::always_inline]] inline T RoundToInteger(T x) {
    constexpr double magic = 6755399441055744.0;
    return (x + magic) - magic;
}

// 2^n for an integral n in [-1022, 1023], built from its bits.
template <typename T>
[[gnu::always_inline]] inline T PowerOfTwo(T n) {
    const T biased = n + (6755399441055744.0 + 1023.0);
    if constexpr (std::is_same_v<T, double>) {
        return FromBits(Bits(biased) << 52);
    } else {
        return reinterpret_cast<T>(Bits(biased) << 52);
    }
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

// ln x for finite, normal x > 0.
template <typename T>
[[gnu::always_inline]] inline T Log(T x) {
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double twoTo52 = 4503599627370496.0;
    const auto bits = Detail::Bits(x);
    // x = 2^e m with m in [1, 2), then m in [sqrt(1/2), sqrt(2)).
    const auto exponentBits = (bits >> 52) | Detail::Bits(twoTo52);
    T e;
    T m;
    if constexpr (std::is_same_v<T, double>) {
        e = Detail::FromBits(exponentBits) - (twoTo52 + 1023.0);
        m = Detail::FromBits((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    } else {
        e = reinterpret_cast<T>(exponentBits) - (twoTo52 + 1023.0);
        m = reinterpret_cast<T>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    }
    const auto high = m > 1.4142135623730951;
    m = Detail::Select(high, m * 0.5, m);
    e = Detail::Select(high, e + 1.0, e);
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716: the series to s^19 (next term below
    // 3e-18).
    const T s = (m - 1.0) / (m + 1.0);
    const T s2 = s * s;
    T p = s2 * (1.0 / 19.0) + (1.0 / 17.0);
    p = p * s2 + (1.0 / 15.0);
    p = p * s2 + (1.0 / 13.0);
    p = p * s2 + (1.0 / 11.0);
    p = p * s2 + (1.0 / 9.0);
    p = p * s2 + (1.0 / 7.0);
    p = p * s2 + (1.0 / 5.0);
    p = p * s2 + (1.0 / 3.0);
    const T logM = 2.0 * s + 2.0 * s * s2 * p;
    return e * ln2High + (logM + e * ln2Low);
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
