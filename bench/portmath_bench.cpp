// The portable elementary functions beside the system library's, each over
// 1024 arguments from the range the EQ editor's curves use (angles up to pi,
// magnitude ratios from -120 to +60 dB, bandwidth terms, gains), and over
// huge angles (the slow reduction path). Reported per call; compare each
// portmath_* with its std_* neighbour.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "portmath/portmath.h"

namespace {

std::vector<double> spread(double from, double to) {
    std::vector<double> values(1024);
    for (size_t i = 0; i < values.size(); ++i) values[i] = from + (to - from) * double(i) / double(values.size());
    return values;
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);

void unary(benchmark::State& state, Unary f, double from, double to) {
    const std::vector<double> xs = spread(from, to);
    for (auto _ : state)
        for (const double x : xs) benchmark::DoNotOptimize(f(x));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xs.size()));
}

void binary(benchmark::State& state, Binary f) {
    const std::vector<double> ys = spread(-3.0, 2.0), xs = spread(-1.5, 4.0);
    for (auto _ : state)
        for (size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(f(ys[i], xs[xs.size() - 1 - i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xs.size()));
}

double stdSqrt(double x) { return std::sqrt(x); }
double stdExp2(double x) { return std::pow(2.0, x); }
double stdExp10(double x) { return std::pow(10.0, x); }
double stdLog(double x) { return std::log(x); }
double stdLog2(double x) { return std::log2(x); }
double stdLog10(double x) { return std::log10(x); }
double stdSin(double x) { return std::sin(x); }
double stdCos(double x) { return std::cos(x); }
double stdSinh(double x) { return std::sinh(x); }
double stdAtan2(double y, double x) { return std::atan2(y, x); }

struct Comparison {
    const char* name;
    Unary ours, theirs;
    double from, to;
};

constexpr Comparison comparisons[] = {
    {"sqrt", portmath::sqrt, stdSqrt, 1e-6, 1e3},      {"exp2", portmath::exp2, stdExp2, -9.0, 1.0},
    {"exp10", portmath::exp10, stdExp10, -0.75, 0.75}, {"log", portmath::log, stdLog, 0.002, 2.0},
    {"log2", portmath::log2, stdLog2, 0.002, 2.0},     {"log10", portmath::log10, stdLog10, 1e-6, 1e3},
    {"sin", portmath::sin, stdSin, 0.0, 3.2},          {"cos", portmath::cos, stdCos, 0.0, 6.3},
    {"cos_huge", portmath::cos, stdCos, 1e6, 1e300},   {"sinh", portmath::sinh, stdSinh, 0.01, 8.0},
};

}  // namespace

int main(int argc, char** argv) {
    for (const Comparison& c : comparisons) {
        benchmark::RegisterBenchmark((std::string("portmath_") + c.name).c_str(), unary, c.ours, c.from, c.to);
        benchmark::RegisterBenchmark((std::string("std_") + c.name).c_str(), unary, c.theirs, c.from, c.to);
    }
    benchmark::RegisterBenchmark("portmath_atan2", binary, portmath::atan2);
    benchmark::RegisterBenchmark("std_atan2", binary, stdAtan2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
