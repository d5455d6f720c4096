// Reduction of a sine or cosine argument by pi/2. Arguments below 2^19 take
// pi/2 in three pieces (n times each of the first two is exact); the rare
// ones that land within 2^-30 of a multiple of pi/2, and all larger ones, are
// multiplied by the bits of 2/pi in integer arithmetic, which keeps the
// fraction exact to well beyond double precision for every finite double.
#include <array>
#include <cstddef>

#include "reduction.h"

namespace portmath::detail {
namespace {

constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr DoubleDouble halfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// pi/2 = piece1 + piece2 + piece3 + (less than 2^-122): 33, 33 and 53 bits.
constexpr double piece1 = 0x1.921fb544p+0;
constexpr double piece2 = 0x1.0b4611a6p-34;
constexpr double piece3 = 0x1.3198a2e037073p-69;

// The binary fraction of 2/pi, 32 bits a word, most significant first:
// 2/pi = sum over i of twoOverPiWords[i] * 2^(-32 (i + 1)).
constexpr std::array<uint32_t, 48> twoOverPiWords = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d,
    0xa9e39161, 0x5ee61b08, 0x6599855f, 0x14a06840, 0x8dffd880, 0x4d732731, 0x06061556, 0xca73a8c9};

constexpr int windowWords = 8;                  // 256 bits of 2/pi per argument
constexpr int productWords = windowWords + 2;  // times a 53-bit integer

// 64 bits of a little-endian multiword integer from bit position low up
// (bits outside the integer read as 0).
uint64_t bitsAt(const std::array<uint32_t, productWords>& words, int low) {
    const int word = low >= 0 ? low / 32 : -((31 - low) / 32);  // rounded down
    const int shift = low - 32 * word;
    const auto at = [&](int i) -> uint64_t { return i >= 0 && i < productWords ? words[std::size_t(i)] : 0u; };
    const uint64_t lower = at(word) | at(word + 1) << 32;
    return shift == 0 ? lower : lower >> shift | at(word + 2) << (64 - shift);
}

// 64-bit integer to double without a 64-bit conversion (which the 32-bit
// build would do on the x87 unit): two exact halves, one rounding.
double toDouble(uint64_t v) { return double(uint32_t(v >> 32)) * 0x1p32 + double(uint32_t(v)); }

int32_t reduceLarge(double x, DoubleDouble& r) {
    const bool negative = x < 0.0;
    const uint64_t bits = bitsOf(x);
    const int32_t field = exponentField(x);
    // |x| = m 2^e with m an integer below 2^53.
    uint64_t m = bits & 0x000fffffffffffffull;
    int32_t e;
    if (field == 0) {
        e = -1074;
    } else {
        m |= uint64_t(1) << 52;
        e = field - 1075;
    }
    // Words of 2/pi whose products with m are multiples of 4 are left out.
    const int32_t first = e >= 34 ? (e - 34) / 32 + 1 : 0;

    // product = m * (words first .. first + windowWords - 1), little-endian.
    std::array<uint32_t, productWords> product{};
    const uint32_t mLow = uint32_t(m), mHigh = uint32_t(m >> 32);
    for (int i = 0; i < windowWords; ++i) {
        const uint64_t w = twoOverPiWords[std::size_t(first + windowWords - 1 - i)];
        uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            const uint64_t t = w * (j == 0 ? mLow : mHigh) + product[std::size_t(i + j)] + carry;
            product[std::size_t(i + j)] = uint32_t(t);
            carry = t >> 32;
        }
        for (int j = i + 2; carry != 0 && j < productWords; ++j) {
            const uint64_t t = uint64_t(product[std::size_t(j)]) + carry;
            product[std::size_t(j)] = uint32_t(t);
            carry = t >> 32;
        }
    }
    // |x| 2/pi = product * 2^-point: bits point and point + 1 are the
    // quadrant, the bits below the fraction.
    const int point = 32 * (first + windowWords) - e;
    int32_t quadrant = int32_t(bitsAt(product, point) & 3u);
    uint64_t high = bitsAt(product, point - 64);
    uint64_t low = bitsAt(product, point - 128);
    double sign = 1.0;
    if (high >> 63) {  // fraction >= 1/2: take the next quadrant, 1 - fraction
        quadrant = (quadrant + 1) & 3;
        sign = -1.0;
        low = ~low + 1;
        high = ~high + (low == 0 ? 1 : 0);
    }
    // The fraction (high, low) * 2^-128 as a double-double, normalised first
    // so that its leading bits all land in the sum.
    int shift = 0;
    while (shift < 64 && (high >> 63) == 0) {
        high = (high << 1) | (low >> 63);
        low <<= 1;
        ++shift;
    }
    const DoubleDouble top = twoSum(toDouble(high & 0xffffffff00000000ull) * 0x1p-64,
                                    toDouble(high & 0xffffffffull) * 0x1p-64);
    const DoubleDouble fraction =
        fastTwoSum(top.hi, top.lo + toDouble(low >> 32) * 0x1p-96);
    const double scale = scaleByPowerOfTwo(1.0, -shift);
    r = multiply(DoubleDouble{fraction.hi * scale, fraction.lo * scale}, halfPi);
    r.hi *= sign;
    r.lo *= sign;
    if (negative) {
        r.hi = -r.hi;
        r.lo = -r.lo;
        quadrant = (4 - quadrant) & 3;
    }
    return quadrant;
}

}  // namespace

int32_t reduceByHalfPi(double x, DoubleDouble& r) {
    if (absolute(x) <= 0x1.921fb54442d18p-1) {  // within pi/4
        r = {x, 0.0};
        return 0;
    }
    if (absolute(x) < 0x1p19) {
        const double n = nearestInteger(x * twoOverPi);
        // x - n piece1 and n piece2 are exact; their difference is kept in
        // two parts, then n piece3 (rounded) is taken off.
        const DoubleDouble rest = twoSum(x - n * piece1, -(n * piece2));
        const DoubleDouble reduced = fastTwoSum(rest.hi, rest.lo - n * piece3);
        if (absolute(reduced.hi) > 0x1p-30) {
            r = reduced;
            return int32_t(int64_t(n) & 3);
        }
    }
    return reduceLarge(x, r);
}

}  // namespace portmath::detail
