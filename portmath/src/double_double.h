// Helpers shared by the function files: the bits of a double, rounding to an
// integer, scaling by a power of two, and double-double arithmetic (a value as
// an unevaluated sum hi + lo of two doubles, carrying about 106 bits).
//
// All of it is exact IEEE arithmetic; it needs the file compiled without
// floating-point contraction (a fused multiply-add would change the error
// terms below).
#pragma once

#include <bit>
#include <cstdint>

namespace portmath::detail {

inline uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }
inline double fromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

// The biased exponent field (0 for zeros and subnormals, 2047 for infinities
// and NaN).
inline int32_t exponentField(double x) { return int32_t((bitsOf(x) >> 52) & 0x7ff); }

inline double absolute(double x) { return fromBits(bitsOf(x) & ~(uint64_t(1) << 63)); }
inline double withSignOf(double magnitude, double sign) {
    return fromBits((bitsOf(magnitude) & ~(uint64_t(1) << 63)) | (bitsOf(sign) & (uint64_t(1) << 63)));
}

inline constexpr double infinity = __builtin_inf();

// The nearest integer to x (ties to even), for |x| < 2^51.
inline double nearestInteger(double x) {
    constexpr double shifter = 0x1.8p52;
    return (x + shifter) - shifter;
}

// 2^k for -1022 <= k <= 1023.
inline double powerOfTwo(int32_t k) { return fromBits(uint64_t(k + 1023) << 52); }

// x * 2^k for x near 1, with a single rounding (only where the result is
// subnormal): the first product is exact, the last rounds.
inline double scaleByPowerOfTwo(double x, int32_t k) {
    if (k > 1023) return x * powerOfTwo(k - 1023 > 1023 ? 1023 : k - 1023) * powerOfTwo(1023);
    if (k < -1022) return k + 1022 < -1022 ? x * 0.0 : x * powerOfTwo(k + 1022) * powerOfTwo(-1022);
    return x * powerOfTwo(k);
}

struct DoubleDouble {
    double hi;
    double lo;
};

// a + b exactly, for any a and b.
inline DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, for |a| >= |b| (or a zero).
inline DoubleDouble fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly (Dekker's product), for |a|, |b| < 2^995 and a product that
// neither overflows nor underflows.
inline DoubleDouble twoProduct(double a, double b) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double ca = splitter * a, cb = splitter * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DoubleDouble add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = twoSum(a.hi, b.hi);
    return fastTwoSum(s.hi, s.lo + a.lo + b.lo);
}

inline DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble multiply(DoubleDouble a, double b) {
    const DoubleDouble p = twoProduct(a.hi, b);
    return fastTwoSum(p.hi, p.lo + a.lo * b);
}

}  // namespace portmath::detail
