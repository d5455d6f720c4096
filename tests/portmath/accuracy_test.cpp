// Every result within 1 ulp of the true value: each function over dense
// tables of ordinary arguments and over the edges (subnormals, huge values,
// arguments near multiples of pi/2, results near overflow and underflow),
// measured against the long double functions of this machine's C library
// (64-bit significands: their own error is about 1/2000 of a double's ulp).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "portmath/portmath.h"

namespace {

// |got - truth| in units of the last place of truth as a double
// (subnormals: the smallest subnormal).
long double ulpError(double got, long double truth) {
    if (std::isnan(truth)) return std::isnan(got) ? 0.0L : 1e9L;
    if (std::isinf(truth) || std::fabs(truth) > std::numeric_limits<double>::max()) {
        // Beyond the largest double: infinity, or the largest double when the
        // truth rounds down to it.
        const long double rounded = (long double)(double)truth;
        return got == (double)rounded ? 0.0L : 1e9L;
    }
    int exponent = 0;
    std::frexp(truth, &exponent);
    const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
    return std::fabs((long double)got - truth) / ulp;
}

// Dense arguments: n points spread geometrically over [from, to] (both
// positive), each also negated, and odd bit patterns in between.
std::vector<double> spread(double from, double to, int n) {
    std::vector<double> values;
    const double step = std::pow(to / from, 1.0 / n);
    double v = from;
    for (int i = 0; i <= n; ++i, v *= step) {
        values.push_back(v);
        values.push_back(-v);
        values.push_back(std::nextafter(v, 0.0));
    }
    return values;
}

struct Unary {
    std::string name;
    std::function<double(double)> ours;
    std::function<long double(long double)> truth;
    std::vector<double> arguments;
};

std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
    std::vector<double> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Doubles nearest to multiples of pi/2 (their reduced arguments are tiny),
// and the double known to lie closest of all to one (6381956970095103 * 2^797).
std::vector<double> nearHalfPiMultiples() {
    std::vector<double> values = {0x1.6ac5b262ca1ffp+849, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1,
                                  0x1.921fb54442d18p+2, 0x1.2d97c7f3321d2p+1};
    for (int n = 1; n < 4000; n += 7) {
        const double near = double((long double)n * 1.57079632679489661923132169163975144L);
        values.push_back(near);
        values.push_back(std::nextafter(near, 0.0));
        values.push_back(std::nextafter(near, 1e300));
    }
    return values;
}

std::vector<Unary> unaryFunctions() {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<double> subnormals = {tiny, 3 * tiny, 0x1p-1030, 0x1.fffffffffffffp-1023, 0x1p-1022};
    return {
        {"exp2", portmath::exp2, [](long double x) { return exp2l(x); },
         joined({spread(1e-20, 1023.9, 20000), {-1074.0, -1074.5, -1075.0, -1022.5, -1060.3, 1023.999, 0.5, -0.5}})},
        {"exp10", portmath::exp10, [](long double x) { return exp10l(x); },
         joined({spread(1e-20, 308.2, 20000), {-307.5, -310.0, -323.3, 308.25, 22.0, -5.0}})},
        {"log", portmath::log, [](long double x) { return logl(x); },
         joined({spread(1e-300, 1e300, 20000), spread(0.7, 1.42, 20000), subnormals,
                 {1.0, 2.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), std::numeric_limits<double>::max()}})},
        {"log2", portmath::log2, [](long double x) { return log2l(x); },
         joined({spread(1e-300, 1e300, 20000), spread(0.7, 1.42, 20000), subnormals,
                 {std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), std::numeric_limits<double>::max()}})},
        {"log10", portmath::log10, [](long double x) { return log10l(x); },
         joined({spread(1e-300, 1e300, 20000), spread(0.7, 1.42, 20000), subnormals,
                 {std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), std::numeric_limits<double>::max()}})},
        {"sin", portmath::sin, [](long double x) { return sinl(x); },
         joined({spread(1e-12, 100.0, 20000), spread(100.0, 1e300, 5000), subnormals, nearHalfPiMultiples()})},
        {"cos", portmath::cos, [](long double x) { return cosl(x); },
         joined({spread(1e-12, 100.0, 20000), spread(100.0, 1e300, 5000), subnormals, nearHalfPiMultiples()})},
        {"sinh", portmath::sinh, [](long double x) { return sinhl(x); },
         joined({spread(1e-12, 710.4, 20000), subnormals, {0.5, std::nextafter(0.5, 0.0), 40.0, 710.47, 710.48}})},
    };
}

TEST(PortableMathAccuracy, UnaryFunctionsLieWithinOneUlp) {
    for (const Unary& f : unaryFunctions()) {
        long double worst = 0;
        double worstAt = 0;
        for (const double x : f.arguments) {
            const long double error = ulpError(f.ours(x), f.truth((long double)x));
            if (error > worst) worst = error, worstAt = x;
        }
        EXPECT_LE(worst, 1.0L) << f.name << " at " << std::hexfloat << worstAt;
        std::printf("%-6s worst %.3Lf ulp at %a (%zu arguments)\n", f.name.c_str(), worst, worstAt,
                    f.arguments.size());
    }
}

TEST(PortableMathAccuracy, Atan2LiesWithinOneUlpInEveryQuadrant) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<double> magnitudes = spread(1e-8, 1e8, 300);
    for (const double v : {tiny, 5 * tiny, 0x1p-1022, 1e-300, 1e300, std::numeric_limits<double>::max(), 0.4375,
                           0.6875, 1.1875, 2.4375, 1.0, 0.5, 1.5})
        magnitudes.push_back(v);
    long double worst = 0;
    double worstY = 0, worstX = 0;
    for (const double y : magnitudes)
        for (const double x : magnitudes) {
            const long double error = ulpError(portmath::atan2(y, x), atan2l((long double)y, (long double)x));
            if (error > worst) worst = error, worstY = y, worstX = x;
        }
    EXPECT_LE(worst, 1.0L) << std::hexfloat << "atan2(" << worstY << ", " << worstX << ")";
    std::printf("atan2  worst %.3Lf ulp at (%a, %a)\n", worst, worstY, worstX);
}

}  // namespace
