// Exact results the portable functions must give on every build: special
// values as the C library gives them, exact powers, and the signs of zeros.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "portmath/portmath.h"

namespace {

// inf and nan serve as inputs and expected values. pi is the double nearest π. tiny is the
// smallest subnormal.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 0x1.921fb54442d18p+1;
constexpr double tiny = std::numeric_limits<double>::denorm_min();

// One check: a label for failure messages, the result, and the value it must equal bit for bit.
struct Case {
    const char* what;
    double got;
    double expected;
};

// Equal bit for bit, except that any NaN matches any NaN.
void expectIdentical(const Case& c) {
    // NaNs have many bit patterns, so the only demand for them is that the result is a NaN.
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(c.got)) << c.what << " gave " << c.got;
        return;
    }
    // Comparing bit patterns tells -0.0 from 0.0, which a floating-point == treats as equal. The
    // signed-zero cases depend on this.
    EXPECT_EQ(std::bit_cast<uint64_t>(c.got), std::bit_cast<uint64_t>(c.expected))
        << c.what << " gave " << std::hexfloat << c.got << ", not " << c.expected;
}

TEST(PortableMath, SpecialValuesAsTheCLibraryGivesThem) {
    // Dividing pi by 2 or 4 changes only its exponent, so pi / 2 and pi / 4 are exact doubles. In
    // atan2(1e300, -1e-300) the ratio is so large that the angle rounds to pi / 2. In
    // atan2(1e-300, -1e300) it rounds to pi.
    const Case cases[] = {
        {"sqrt(-1)", portmath::sqrt(-1.0), nan},      {"sqrt(-0)", portmath::sqrt(-0.0), -0.0},
        {"sqrt(inf)", portmath::sqrt(inf), inf},      {"exp2(nan)", portmath::exp2(nan), nan},
        {"exp2(inf)", portmath::exp2(inf), inf},                {"exp2(-inf)", portmath::exp2(-inf), 0.0},
        {"exp2(1024)", portmath::exp2(1024.0), inf},            {"exp2(-1075)", portmath::exp2(-1075.0), 0.0},
        {"exp2(-1074)", portmath::exp2(-1074.0), tiny},         {"exp10(-inf)", portmath::exp10(-inf), 0.0},
        {"exp10(400)", portmath::exp10(400.0), inf},            {"exp10(-400)", portmath::exp10(-400.0), 0.0},
        {"exp10(1e300)", portmath::exp10(1e300), inf},          {"log(0)", portmath::log(0.0), -inf},
        {"log(-0)", portmath::log(-0.0), -inf},       {"log(-1)", portmath::log(-1.0), nan},
        {"log(inf)", portmath::log(inf), inf},        {"log(-inf)", portmath::log(-inf), nan},
        {"log(nan)", portmath::log(nan), nan},        {"log(1)", portmath::log(1.0), 0.0},
        {"log2(-0)", portmath::log2(-0.0), -inf},     {"log2(-3)", portmath::log2(-3.0), nan},
        {"log10(0)", portmath::log10(0.0), -inf},               {"log10(-2)", portmath::log10(-2.0), nan},
        {"log10(1)", portmath::log10(1.0), 0.0},                {"log10(inf)", portmath::log10(inf), inf},
        {"sin(-0)", portmath::sin(-0.0), -0.0},       {"sin(inf)", portmath::sin(inf), nan},
        {"sin(nan)", portmath::sin(nan), nan},        {"sin(tiny)", portmath::sin(tiny), tiny},
        {"cos(0)", portmath::cos(0.0), 1.0},          {"cos(-inf)", portmath::cos(-inf), nan},
        {"sinh(-0)", portmath::sinh(-0.0), -0.0},     {"sinh(-inf)", portmath::sinh(-inf), -inf},
        {"sinh(800)", portmath::sinh(800.0), inf},    {"sinh(-800)", portmath::sinh(-800.0), -inf},
        {"sinh(nan)", portmath::sinh(nan), nan},      {"sinh(tiny)", portmath::sinh(tiny), tiny},
        {"atan2(0, -1)", portmath::atan2(0.0, -1.0), pi},       {"atan2(-0, -1)", portmath::atan2(-0.0, -1.0), -pi},
        {"atan2(-0, 1)", portmath::atan2(-0.0, 1.0), -0.0},     {"atan2(1, 0)", portmath::atan2(1.0, 0.0), pi / 2},
        {"atan2(-1, -0)", portmath::atan2(-1.0, -0.0), -pi / 2}, {"atan2(inf, -inf)", portmath::atan2(inf, -inf), 0x1.2d97c7f3321d2p+1},
        {"atan2(-inf, inf)", portmath::atan2(-inf, inf), -pi / 4}, {"atan2(1, -inf)", portmath::atan2(1.0, -inf), pi},
        {"atan2(-1, inf)", portmath::atan2(-1.0, inf), -0.0},   {"atan2(-inf, 5)", portmath::atan2(-inf, 5.0), -pi / 2},
        {"atan2(nan, 1)", portmath::atan2(nan, 1.0), nan},      {"atan2(1, nan)", portmath::atan2(1.0, nan), nan},
        {"atan2(1, 1)", portmath::atan2(1.0, 1.0), pi / 4},     {"atan2(1e300, -1e-300)", portmath::atan2(1e300, -1e-300), pi / 2},
        {"atan2(1e-300, -1e300)", portmath::atan2(1e-300, -1e300), pi},
    };
    // Every case is checked even after one fails, so a single run reports all mismatches.
    for (const Case& c : cases) expectIdentical(c);
}

TEST(PortableMath, ExactPowersComeOutExact) {
    // The range covers every power of two a double holds, from the smallest subnormal 2^-1074 to
    // 2^1023. ldexp builds each one exactly. ASSERT stops at the first failure instead of
    // reporting thousands, and SCOPED_TRACE names n.
    for (int n = -1074; n <= 1023; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(portmath::exp2(double(n)), std::ldexp(1.0, n));
        ASSERT_EQ(portmath::log2(std::ldexp(1.0, n)), double(n));
    }
    double power = 1.0;
    // 10^22 = 2^22 * 5^22 and 5^22 is below 2^53, so every product in this loop is exact. Beyond
    // 10^22 that no longer holds.
    for (int n = 0; n <= 22; ++n, power *= 10.0) {  // 10^n exact in a double up to 10^22
        SCOPED_TRACE(n);
        EXPECT_EQ(portmath::exp10(double(n)), power);
        EXPECT_EQ(portmath::log10(power), double(n));
    }
}

}  // namespace
