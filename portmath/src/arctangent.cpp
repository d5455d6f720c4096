// The arctangent of y / x. The quotient is formed in two parts (the rounded
// quotient and what its rounding lost), the arctangent of the first reduced
// to |t| < 7/16 around one of the breakpoints 1/2, 1, 3/2 and infinity, and
// the second added as a first-order correction, so that the division does not
// add its own rounding error to the result.
#include "double_double.h"
#include "portmath/portmath.h"

namespace portmath {
namespace {

// atan of the breakpoints 1/2, 1, 3/2 and infinity in two parts.
constexpr double atanHi[4] = {0x1.dac670561bb4fp-2, 0x1.921fb54442d18p-1, 0x1.f730bd281f69bp-1, 0x1.921fb54442d18p+0};
constexpr double atanLo[4] = {0x1.a2b7f222f65e2p-56, 0x1.1a62633145c07p-55, 0x1.007887af0cbbdp-56,
                              0x1.1a62633145c07p-54};
constexpr double piHi = 0x1.921fb54442d18p+1;
constexpr double piLo = 0x1.1a62633145c07p-53;
constexpr double halfPi = 0x1.921fb54442d18p+0;
constexpr double quarterPi = 0x1.921fb54442d18p-1;

// atan t = t - t^3 (T0 + t^2 (T1 + ... + t^2 T10)) on |t| <= 7/16.
constexpr double T[11] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                          -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                          6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                          -3.65315727442169155270e-02, 1.62858201153657823623e-02};

// atan(q + c) for q >= 0 and a correction c far below q's ulp, as a
// breakpoint's angle (or the reduced argument) and the rest.
detail::DoubleDouble arctangent(double q, double c) {
    int breakpoint = -1;
    double t = q;
    double dt = c;  // the correction carried into the reduced argument
    if (q >= 0x1p66) return {atanHi[3], atanLo[3]};
    if (q >= 0.4375) {
        if (q < 0.6875) {
            breakpoint = 0;
            t = (2.0 * q - 1.0) / (2.0 + q);
            dt = c * 5.0 / ((2.0 + q) * (2.0 + q));
        } else if (q < 1.1875) {
            breakpoint = 1;
            t = (q - 1.0) / (q + 1.0);
            dt = c * 2.0 / ((q + 1.0) * (q + 1.0));
        } else if (q < 2.4375) {
            breakpoint = 2;
            t = (q - 1.5) / (1.0 + 1.5 * q);
            dt = c * 3.25 / ((1.0 + 1.5 * q) * (1.0 + 1.5 * q));
        } else {
            breakpoint = 3;
            t = -1.0 / q;
            dt = c / (q * q);
        }
    } else if (q < 0x1p-27) {
        return {q, c};
    }
    const double z = t * t;
    const double w = z * z;
    const double odd = z * (T[0] + w * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * T[10])))));
    const double even = w * (T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * T[9]))));
    // d/dt atan t = 1 / (1 + t^2)
    const double correction = dt / (1.0 + z);
    if (breakpoint < 0) return {t, correction - t * (odd + even)};
    return {atanHi[breakpoint], t - ((t * (odd + even) - atanLo[breakpoint]) - correction)};
}

// |y| / |x| as the rounded quotient q and the correction c = (|y| - q |x|) / |x|,
// for finite, nonzero x and y no more than 2^60 apart.
void quotient(double y, double x, double& q, double& c) {
    // Both scaled by one power of two so that the larger is near 1: the
    // quotient stays the same and the exact products below cannot overflow.
    const double larger = detail::absolute(x) > detail::absolute(y) ? detail::absolute(x) : detail::absolute(y);
    int32_t field = detail::exponentField(larger);
    double scale = 1.0;
    if (field == 0) {
        scale = 0x1p600;
        field = detail::exponentField(larger * scale);
    }
    scale *= detail::scaleByPowerOfTwo(1.0, 1023 - field);
    const double ys = detail::absolute(y) * scale, xs = detail::absolute(x) * scale;
    q = ys / xs;
    const detail::DoubleDouble p = detail::twoProduct(q, xs);
    c = ((ys - p.hi) - p.lo) / xs;
}

}  // namespace

double atan2(double y, double x) {
    if (x != x || y != y) return x + y;
    const bool yNegative = detail::bitsOf(y) >> 63 != 0;
    const bool xNegative = detail::bitsOf(x) >> 63 != 0;
    const auto withYSign = [yNegative](double angle) { return yNegative ? -angle : angle; };
    if (y == 0.0) return xNegative ? withYSign(piHi) : y;  // atan2(+-0, -x) = +-pi, (+-0, +x) = +-0
    if (x == 0.0) return withYSign(halfPi);
    const bool xInfinite = detail::absolute(x) == detail::infinity;
    const bool yInfinite = detail::absolute(y) == detail::infinity;
    if (xInfinite && yInfinite) return withYSign(xNegative ? 3.0 * quarterPi : quarterPi);
    if (xInfinite) return withYSign(xNegative ? piHi : 0.0);
    if (yInfinite) return withYSign(halfPi);

    const int32_t apart = detail::exponentField(y) - detail::exponentField(x);
    if (apart > 60) return withYSign(halfPi);  // |y / x| beyond 2^60: pi/2 to within its last bit
    if (apart < -60) return withYSign(xNegative ? piHi : detail::absolute(y / x));  // atan t = t to t^3 / 3
    double q, c;
    quotient(y, x, q, c);
    const detail::DoubleDouble z = arctangent(q, c);
    if (!xNegative) return withYSign(z.hi + z.lo);
    // pi - z, its leading parts subtracted exactly.
    const detail::DoubleDouble head = detail::twoSum(piHi, -z.hi);
    return withYSign(head.hi + ((head.lo + piLo) - z.lo));
}

}  // namespace portmath
