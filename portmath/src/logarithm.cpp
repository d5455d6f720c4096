// Natural and decimal logarithms. x = 2^k (1 + f) with sqrt(2)/2 < 1 + f <
// sqrt(2); log(1 + f) = 2 atanh(s) with s = f / (2 + f), whose odd series
// beyond its first term is a short polynomial R in s^2. The parts of
// k ln2 and of the result that carry most of the value are kept exact or in
// two pieces so that the last addition decides the rounding.
#include "double_double.h"
#include "portmath/portmath.h"

namespace portmath {
namespace {

// ln2 in two parts, the first with 42 bits so that k * ln2Hi is exact.
constexpr double ln2Hi = 0x1.62e42fefa3800p-1;
constexpr double ln2Lo = 0x1.ef35793c76730p-45;
// 1 / ln2, 1 / ln10 and log10(2) split the same way (the first parts of
// the inverses with 32 bits, for exact products with 21-bit values).
constexpr double invLn2Hi = 0x1.7154765200000p+0;
constexpr double invLn2Lo = 0x1.705fc2eefa200p-33;
constexpr double invLn10Hi = 0x1.bcb7b15200000p-2;
constexpr double invLn10Lo = 0x1.b9438ca9aadd5p-36;
constexpr double log10Of2Hi = 0x1.34413509f7800p-2;
constexpr double log10Of2Lo = 0x1.fef311f12b358p-46;

// The minimax coefficients of R(z) = z (L1 + z (L2 + ... + z L7)), z = s^2,
// for log(1 + f) - 2s on |s| <= 0.1716.
constexpr double L1 = 6.666666666666735130e-01;
constexpr double L2 = 3.999999999940941908e-01;
constexpr double L3 = 2.857142874366239149e-01;
constexpr double L4 = 2.222219843214978396e-01;
constexpr double L5 = 1.818357216161805012e-01;
constexpr double L6 = 1.531383769920937332e-01;
constexpr double L7 = 1.479819860511658591e-01;

// x = 2^k (1 + f), for finite x > 0.
struct Split {
    int32_t k;
    double f;
};

Split split(double x) {
    int32_t k = 0;
    if (detail::exponentField(x) == 0) {  // subnormal: scale into the normal range
        x *= 0x1p54;
        k = -54;
    }
    const uint64_t bits = detail::bitsOf(x);
    k += int32_t(bits >> 52) - 1023;
    uint64_t mantissa = bits & 0x000fffffffffffffull;
    // Mantissas from sqrt(2) up take the next power of two: 1 + f in
    // [sqrt(2)/2, sqrt(2)).
    const bool upper = mantissa >= 0x6a09e667f3bcdull;
    k += upper ? 1 : 0;
    const double m = detail::fromBits(mantissa | (upper ? 0x3fe0000000000000ull : 0x3ff0000000000000ull));
    return {k, m - 1.0};
}

// log(1 + f) - (f - f^2 / 2): the part of the logarithm beyond its first two
// terms, small beside them.
double logTail(double f, double halfSquare) {
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double odd = w * (L2 + w * (L4 + w * L6));
    const double even = z * (L1 + w * (L3 + w * (L5 + w * L7)));
    return s * (halfSquare + even + odd);
}

// The special cases shared by both logarithms, or false.
bool special(double x, double& result) {
    if (x > 0.0 && x < detail::infinity) return false;
    if (x == 0.0) result = -detail::infinity;
    else if (x > 0.0 || x != x) result = x + x;  // +inf stays, NaN stays NaN
    else result = (x - x) / 0.0;                 // negative: NaN
    return true;
}

// k c + log(1 + f) / b for x = 2^k (1 + f), with c (= log 2 / log b) and
// 1 / ln b in two parts each: the products of the leading parts are exact and
// the small terms are summed before the single rounding at the end.
double scaledLog(Split s, detail::DoubleDouble perPowerOfTwo, detail::DoubleDouble inverseLn) {
    const double k = double(s.k);
    const double hfsq = 0.5 * s.f * s.f;
    const double tail = logTail(s.f, hfsq);
    // log(1 + f) = hi + lo, hi with its low 32 bits cleared so that its
    // products with the 32-bit first parts of the inverses are exact.
    const double hi = detail::fromBits(detail::bitsOf(s.f - hfsq) & 0xffffffff00000000ull);
    const double lo = (s.f - hi) - hfsq + tail;
    const double kPart = k * perPowerOfTwo.hi;
    const double hiPart = hi * inverseLn.hi;
    double low = k * perPowerOfTwo.lo + (lo + hi) * inverseLn.lo + lo * inverseLn.hi;
    const double sum = kPart + hiPart;
    low += (kPart - sum) + hiPart;
    return low + sum;
}

}  // namespace

double log(double x) {
    double result;
    if (special(x, result)) return result;
    const Split s = split(x);
    const double k = double(s.k);
    const double hfsq = 0.5 * s.f * s.f;
    const double tail = logTail(s.f, hfsq);
    // k ln2Hi + f is the bulk; the rest, small, is summed first.
    return k * ln2Hi - ((hfsq - (tail + k * ln2Lo)) - s.f);
}

double log2(double x) {
    double result;
    if (special(x, result)) return result;
    return scaledLog(split(x), {1.0, 0.0}, {invLn2Hi, invLn2Lo});
}

double log10(double x) {
    double result;
    if (special(x, result)) return result;
    return scaledLog(split(x), {log10Of2Hi, log10Of2Lo}, {invLn10Hi, invLn10Lo});
}

}  // namespace portmath
