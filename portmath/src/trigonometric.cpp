// Sine and cosine: the argument reduced by pi/2 to r = hi + lo within pi/4,
// then minimax polynomials in r^2 chosen for that interval, with the small
// correction lo folded in where it matters.
#include "double_double.h"
#include "reduction.h"
#include "portmath/portmath.h"

namespace portmath {
namespace {

// sin r = r + r^3 (S1 + r^2 (S2 + ... + r^2 S6)) on |r| <= pi/4.
constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;
// cos r = 1 - r^2/2 + r^4 (C1 + r^2 (C2 + ... + r^2 C6)) on |r| <= pi/4.
constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;

double sineKernel(detail::DoubleDouble r) {
    const double x = r.hi, y = r.lo;
    if (detail::absolute(x) < 0x1p-27) return x;  // r^3 / 6 is below half an ulp
    const double z = x * x;
    const double v = z * x;
    const double p = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    // sin(x + y) ~ sin x + y cos x, with cos x ~ 1 - z/2 for the small y.
    return x - ((z * (0.5 * y - v * p) - y) - v * S1);
}

double cosineKernel(detail::DoubleDouble r) {
    const double x = r.hi, y = r.lo;
    const double z = x * x;
    const double w = z * z;
    const double p = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    // 1 - hz rounded, plus what that rounding lost, plus the small terms
    // (cos(x + y) ~ cos x - y sin x).
    const double head = 1.0 - hz;
    return head + (((1.0 - head) - hz) + (z * p - x * y));
}

}  // namespace

double sin(double x) {
    if (detail::exponentField(x) == 2047) return x - x;  // NaN, and NaN for infinities
    detail::DoubleDouble r;
    switch (detail::reduceByHalfPi(x, r)) {
    case 0: return sineKernel(r);
    case 1: return cosineKernel(r);
    case 2: return -sineKernel(r);
    default: return -cosineKernel(r);
    }
}

double cos(double x) {
    if (detail::exponentField(x) == 2047) return x - x;
    detail::DoubleDouble r;
    switch (detail::reduceByHalfPi(x, r)) {
    case 0: return cosineKernel(r);
    case 1: return -sineKernel(r);
    case 2: return -cosineKernel(r);
    default: return sineKernel(r);
    }
}

}  // namespace portmath
