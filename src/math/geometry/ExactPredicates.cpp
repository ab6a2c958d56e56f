#include "math/geometry/ExactPredicates.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

// The exact path works on expansions: a number held as the sum of a few doubles of increasing
// magnitude whose bits do not overlap, built with the error-free transformations of
// floating-point arithmetic (a rounded sum or product plus its exact rounding error). The sign of
// such a sum is the sign of its largest term. This relies on IEEE double arithmetic rounding to
// nearest, ties to even, and on the compiler not contracting a * b + c into a fused operation on
// its own (the default in standard C++ mode).

namespace Tovik::Math {

namespace {

// Half the machine epsilon: the largest relative rounding error of one operation.
constexpr double ROUNDOFF = std::numeric_limits<double>::epsilon() / 2;
// Bounds of the error of the floating-point determinants relative to the sums of the absolute
// values of their products: a computed value beyond the bound has the true value's sign.
constexpr double ORIENT_ERROR = (3.0 + 16.0 * ROUNDOFF) * ROUNDOFF;
constexpr double INCIRCLE_ERROR = (10.0 + 96.0 * ROUNDOFF) * ROUNDOFF;

// Coordinates that are 0 or lie between these magnitudes are multiples of 2^-252 and below
// 2^251 apart, so every product of up to four of their differences (and every term the exact path
// forms from them) is 0 or a normal double: nothing underflows or overflows, and the expansions
// stay exact. Coordinates outside go to rational arithmetic.
constexpr double SMALLEST = 0x1p-200;
constexpr double LARGEST = 0x1p+250;

inline bool IsInRange(double v) {
    const double a = std::fabs(v);
    return (a >= SMALLEST && a <= LARGEST) || a == 0.0;
}

inline bool IsInRange(SPlanePoint p) {
    return IsInRange(p.x) && IsInRange(p.y);
}

inline bool IsFinite(SPlanePoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The error bounds of the estimates assume that every rounding error is relative, which
// underflow breaks. When the differences of the coordinates are 0 or at least SMALLEST in
// magnitude, no product of up to four of them underflows; an overflow shows as an infinite or NaN
// estimate or bound, which no comparison accepts.
template <typename... T>
inline bool CannotUnderflow(T... differences) {
    // Every call comes here, so the common case goes first and cheap: no difference is small.
    if (std::min({std::fabs(differences)...}) >= SMALLEST) {
        return true;
    }
    return (((std::fabs(differences) >= SMALLEST) || (differences == 0.0)) && ...);
}

// x = the rounded a + b, y = the exact rest.
inline void TwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// x = the rounded a * b, y = the exact rest (exact unless the product underflows).
inline void TwoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    y = std::fma(a, b, -x);
}

// The largest term count of an expansion in one predicate: the in-circle determinant sums three
// products of two 16-term expansions.
constexpr std::size_t MAX_TERMS = 3 * 2 * 16 * 16;

template <std::size_t N>
struct TExpansion {
    static_assert(N <= MAX_TERMS);
    // Terms in increasing magnitude, none of them 0; no terms at all is the number 0.
    double terms[N];
    std::size_t count = 0;

    int Sign() const { return count == 0 ? 0 : (terms[count - 1] > 0.0 ? 1 : -1); }
};

TExpansion<2> Difference(double a, double b) {
    TExpansion<2> d;
    const double x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    const double y = (a - av) + (bv - b);
    if (y != 0.0) {
        d.terms[d.count++] = y;
    }
    if (x != 0.0) {
        d.terms[d.count++] = x;
    }
    return d;
}

// h = e + f: merges the terms by magnitude and carries the running sum through TwoSum, keeping
// each rounding error that is not 0 as a term. h must not be e or f.
std::size_t AddTerms(const double* e, std::size_t ne, const double* f, std::size_t nf, double* h) {
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t nh = 0;
    double q = 0.0;
    while (i < ne || j < nf) {
        const bool takeE = j == nf || (i < ne && std::fabs(e[i]) <= std::fabs(f[j]));
        const double g = takeE ? e[i++] : f[j++];
        double sum;
        double rest;
        TwoSum(q, g, sum, rest);
        if (rest != 0.0) {
            h[nh++] = rest;
        }
        q = sum;
    }
    if (q != 0.0) {
        h[nh++] = q;
    }
    return nh;
}

// h = e * b. h must not be e.
std::size_t ScaleTerms(const double* e, std::size_t ne, double b, double* h) {
    if (ne == 0) {
        return 0;
    }
    std::size_t nh = 0;
    double q;
    double rest;
    TwoProduct(e[0], b, q, rest);
    if (rest != 0.0) {
        h[nh++] = rest;
    }
    for (std::size_t i = 1; i < ne; ++i) {
        double high;
        double low;
        TwoProduct(e[i], b, high, low);
        double sum;
        TwoSum(q, low, sum, rest);
        if (rest != 0.0) {
            h[nh++] = rest;
        }
        TwoSum(high, sum, q, rest);
        if (rest != 0.0) {
            h[nh++] = rest;
        }
    }
    if (q != 0.0) {
        h[nh++] = q;
    }
    return nh;
}

template <std::size_t A, std::size_t B>
void Add(const TExpansion<A>& e, const TExpansion<B>& f, TExpansion<A + B>& h) {
    h.count = AddTerms(e.terms, e.count, f.terms, f.count, h.terms);
}

template <std::size_t A>
void Negate(TExpansion<A>& e) {
    for (std::size_t i = 0; i < e.count; ++i) {
        e.terms[i] = -e.terms[i];
    }
}

// h = e * f: e scaled by each term of f, summed.
template <std::size_t A, std::size_t B>
void Multiply(const TExpansion<A>& e, const TExpansion<B>& f, TExpansion<2 * A * B>& h) {
    double scaled[2 * A] = {};
    double partial[2 * A * B];
    h.count = 0;
    for (std::size_t j = 0; j < f.count; ++j) {
        const std::size_t ns = ScaleTerms(e.terms, e.count, f.terms[j], scaled);
        std::copy_n(h.terms, h.count, partial);
        h.count = AddTerms(partial, h.count, scaled, ns, h.terms);
    }
}

// Rational arithmetic covers the magnitudes that the expansions cannot take; it allocates.
using Rational = boost::multiprecision::cpp_rational;

int RationalOrientSign(SPlanePoint p, SPlanePoint q, SPlanePoint r) {
    const Rational det = (Rational(r.y) - Rational(p.y)) * (Rational(q.x) - Rational(p.x)) -
                         (Rational(r.x) - Rational(p.x)) * (Rational(q.y) - Rational(p.y));
    return det.sign();
}

int RationalInCircleSign(SPlanePoint a, SPlanePoint b, SPlanePoint c, SPlanePoint p) {
    const Rational dx = Rational(a.x) - Rational(p.x);
    const Rational dy = Rational(a.y) - Rational(p.y);
    const Rational ex = Rational(b.x) - Rational(p.x);
    const Rational ey = Rational(b.y) - Rational(p.y);
    const Rational fx = Rational(c.x) - Rational(p.x);
    const Rational fy = Rational(c.y) - Rational(p.y);
    const Rational det = (dx * dx + dy * dy) * (ex * fy - fx * ey) +
                         (ex * ex + ey * ey) * (fx * dy - dx * fy) +
                         (fx * fx + fy * fy) * (dx * ey - ex * dy);
    return det.sign();
}

// u * x - v * y.
TExpansion<16> CrossExpansion(const TExpansion<2>& u, const TExpansion<2>& x,
                              const TExpansion<2>& v, const TExpansion<2>& y) {
    TExpansion<8> ux;
    TExpansion<8> vy;
    Multiply(u, x, ux);
    Multiply(v, y, vy);
    Negate(vy);
    TExpansion<16> result;
    Add(ux, vy, result);
    return result;
}

// x * x + y * y.
TExpansion<16> SquaredLength(const TExpansion<2>& x, const TExpansion<2>& y) {
    TExpansion<8> xx;
    TExpansion<8> yy;
    Multiply(x, x, xx);
    Multiply(y, y, yy);
    TExpansion<16> result;
    Add(xx, yy, result);
    return result;
}

int ExactOrientSign(SPlanePoint p, SPlanePoint q, SPlanePoint r) {
    if (!(IsInRange(p) && IsInRange(q) && IsInRange(r))) {
        return IsFinite(p) && IsFinite(q) && IsFinite(r) ? RationalOrientSign(p, q, r) : 0;
    }
    return CrossExpansion(Difference(r.y, p.y), Difference(q.x, p.x), Difference(r.x, p.x),
                          Difference(q.y, p.y))
        .Sign();
}

int ExactInCircleSign(SPlanePoint a, SPlanePoint b, SPlanePoint c, SPlanePoint p) {
    if (!(IsInRange(a) && IsInRange(b) && IsInRange(c) && IsInRange(p))) {
        return IsFinite(a) && IsFinite(b) && IsFinite(c) && IsFinite(p)
                   ? RationalInCircleSign(a, b, c, p)
                   : 0;
    }
    const TExpansion<2> dx = Difference(a.x, p.x);
    const TExpansion<2> dy = Difference(a.y, p.y);
    const TExpansion<2> ex = Difference(b.x, p.x);
    const TExpansion<2> ey = Difference(b.y, p.y);
    const TExpansion<2> fx = Difference(c.x, p.x);
    const TExpansion<2> fy = Difference(c.y, p.y);
    const TExpansion<16> ap = SquaredLength(dx, dy);
    const TExpansion<16> bp = SquaredLength(ex, ey);
    const TExpansion<16> cp = SquaredLength(fx, fy);

    TExpansion<512> first;
    TExpansion<512> second;
    Multiply(ap, CrossExpansion(ex, fy, fx, ey), first);
    Multiply(bp, CrossExpansion(fx, dy, dx, fy), second);
    TExpansion<1024> partial;
    Add(first, second, partial);
    Multiply(cp, CrossExpansion(dx, ey, ex, dy), first);
    TExpansion<1536> det;
    Add(partial, first, det);
    return det.Sign();
}

} // namespace

int OrientSign(SPlanePoint p, SPlanePoint q, SPlanePoint r) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double ex = r.x - p.x;
    const double ey = r.y - p.y;
    const double left = ey * dx;
    const double right = ex * dy;
    const double det = left - right;
    const double bound = ORIENT_ERROR * (std::fabs(left) + std::fabs(right));
    if (std::fabs(det) > bound && CannotUnderflow(dx, dy, ex, ey)) {
        return det > 0.0 ? 1 : -1;
    }
    return ExactOrientSign(p, q, r);
}

int InCircleSign(SPlanePoint a, SPlanePoint b, SPlanePoint c, SPlanePoint p) {
    const double dx = a.x - p.x;
    const double dy = a.y - p.y;
    const double ex = b.x - p.x;
    const double ey = b.y - p.y;
    const double fx = c.x - p.x;
    const double fy = c.y - p.y;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    const double efxy = ex * fy;
    const double fexy = fx * ey;
    const double fdxy = fx * dy;
    const double dfxy = dx * fy;
    const double dexy = dx * ey;
    const double edxy = ex * dy;
    const double det = ap * (efxy - fexy) + bp * (fdxy - dfxy) + cp * (dexy - edxy);
    const double bound = INCIRCLE_ERROR * ((std::fabs(efxy) + std::fabs(fexy)) * ap +
                                           (std::fabs(fdxy) + std::fabs(dfxy)) * bp +
                                           (std::fabs(dexy) + std::fabs(edxy)) * cp);
    if (std::fabs(det) > bound && CannotUnderflow(dx, dy, ex, ey, fx, fy)) {
        return det > 0.0 ? 1 : -1;
    }
    return ExactInCircleSign(a, b, c, p);
}

} // namespace Tovik::Math
