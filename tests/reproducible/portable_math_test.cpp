// The portable elementary functions give the same bits on every build: each
// over a dense table of arguments (ordinary, subnormal, huge, near multiples
// of pi/2, special), digested.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "exact_results.h"
#include "portmath/portmath.h"

namespace {

// Arguments made from bit patterns and small exact sums only (so that the
// table itself is the same on every build): every third exponent with a few
// mantissas and both signs, subnormals included, and a dense run around 0.
std::vector<double> arguments() {
    std::vector<double> all = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 0x1.6ac5b262ca1ffp+849,
                               0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1};
    for (uint64_t field = 0; field <= 2046; field += 3)
        for (const uint64_t mantissa : {0x0ull, 0x5000000000000ull, 0xb504f333f9de6ull, 0xffdf3b645a1cbull})
            for (const uint64_t sign : {0x0ull, 0x8000000000000000ull})
                all.push_back(std::bit_cast<double>(sign | field << 52 | mantissa));
    for (int i = -20000; i <= 20000; ++i) all.push_back(double(i) * 0.0078125 + 0x1p-20 * double(i % 7));
    return all;
}

TEST(SameResults, PortableFunctionsGiveTheSameBits) {
    reproducible::Digest digest;
    const std::vector<double> xs = arguments();
    for (const double x : xs) {
        for (const double r : {portmath::sqrt(x), portmath::exp2(x), portmath::exp10(x), portmath::log(x),
                               portmath::log2(x), portmath::log10(x), portmath::sin(x), portmath::cos(x),
                               portmath::sinh(x), portmath::atan2(x, 0.75), portmath::atan2(-0.375, x)})
            digest.addValue(r);
    }
    EXPECT_EQ(digest.value, 0x55aef0596ef754e1u) << "digest 0x" << std::hex << digest.value;
}

}  // namespace
