// 2^x, 10^x and sinh x through one exponential kernel carried in
// double-double precision, so that the single rounding at the end decides the
// result: these run once per coefficient or grid point, where accuracy
// matters more than speed.
#include <array>
#include <cstddef>

#include "double_double.h"
#include "portmath/portmath.h"

namespace portmath {
namespace {

using detail::DoubleDouble;

constexpr DoubleDouble ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr DoubleDouble ln10 = {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};
constexpr double invLn2 = 0x1.71547652b82fep+0;

// 1 / n! for n = 0 .. 19 (n! is exact up to 18!, 19! rounds once).
constexpr std::array<double, 20> inverseFactorial = [] {
    std::array<double, 20> table{};
    double f = 1.0;
    for (size_t n = 0; n < table.size(); ++n) {
        if (n > 1) f *= double(n);
        table[n] = 1.0 / f;
    }
    return table;
}();

// e^x as m * 2^k with m = hi + lo in [0.70, 1.42], for |x.hi| < 800.
struct Scaled {
    DoubleDouble m;
    int32_t k;
};

Scaled expKernel(DoubleDouble x) {
    // x = k ln2 + r, |r| <= ln2 / 2 (a little more), r in double-double.
    const double k = detail::nearestInteger(x.hi * invLn2);
    const DoubleDouble kLn2 = detail::multiply(ln2, k);
    const DoubleDouble r = detail::add(x, {-kLn2.hi, -kLn2.lo});

    // e^r = 1 + r + r^2/2 + r^3 t(r): the tail t (below 0.18) in double,
    // the leading terms in double-double.
    double t = inverseFactorial[16];
    for (size_t n = 15; n >= 3; --n) t = t * r.hi + inverseFactorial[n];
    const DoubleDouble r2 = detail::multiply(r, r);
    const double tail = r2.hi * r.hi * t;
    DoubleDouble sum = detail::add(r, {0.5 * r2.hi, 0.5 * r2.lo});
    sum = detail::add(sum, {tail, 0.0});
    return {detail::add({1.0, 0.0}, sum), int32_t(k)};
}

double roundScaled(Scaled e) { return detail::scaleByPowerOfTwo(e.m.hi + e.m.lo, e.k); }

}  // namespace

double exp2(double x) {
    if (!(x < 1024.0)) return x + detail::infinity;  // NaN stays NaN, +inf and overflow give +inf
    if (!(x > -1080.0)) return 0.0;                  // below half the smallest subnormal (-inf too)
    // x = n + f exactly, |f| <= 1/2, and 2^f = e^(f ln2).
    const double n = detail::nearestInteger(x);
    const double f = x - n;
    Scaled e = expKernel(detail::multiply(ln2, f));
    e.k += int32_t(n);
    return roundScaled(e);
}

double exp10(double x) {
    if (!(x < 309.0)) return x + detail::infinity;
    if (!(x > -326.0)) return 0.0;
    return roundScaled(expKernel(detail::multiply(ln10, x)));
}

double sinh(double x) {
    const double a = detail::absolute(x);
    if (a != a) return x + x;
    if (a >= 711.0) return detail::withSignOf(detail::infinity, x);  // sinh 711 is beyond the largest double
    if (a < 0x1p-28) return x;       // x^3 / 6 is below half an ulp of x
    if (a < 0.5) {
        // x + x^3 (1/3! + x^2/5! + ... + x^16/19!): the tail is at most 4 %
        // of x, so its rounding errors stay small beside the final one.
        const double z = x * x;
        double p = inverseFactorial[19];
        for (size_t n = 17; n >= 3; n -= 2) p = p * z + inverseFactorial[n];
        return x + x * (z * p);
    }
    const Scaled e = expKernel({a, 0.0});
    double result;
    if (a > 40.0) {
        // e^-a is below 2^-115 of e^a.
        result = detail::scaleByPowerOfTwo(e.m.hi + e.m.lo, e.k - 1);
    } else {
        // (E - 1/E) / 2 with E = e^a (at most 2^58, exact scaling), 1/E to
        // double-double by one correction step.
        const double scale = detail::powerOfTwo(e.k);
        const DoubleDouble big = {e.m.hi * scale, e.m.lo * scale};
        const double q = 1.0 / big.hi;
        const DoubleDouble qBig = detail::twoProduct(q, big.hi);
        const double qLo = (((1.0 - qBig.hi) - qBig.lo) - q * big.lo) / big.hi;
        const DoubleDouble difference = detail::add(big, {-q, -qLo});
        result = 0.5 * (difference.hi + difference.lo);
    }
    return detail::withSignOf(result, x);
}

}  // namespace portmath
