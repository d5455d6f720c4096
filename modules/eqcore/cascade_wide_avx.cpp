// The wide kernel, compiled for AVX (this file only) and chosen at run time
// where the processor has it.
//
// Stages are taken in pairs (an odd last one paired with a wire), each pair
// in one 4-lane register: its first stage in the low half on sample t, its
// second in the high half on the first stage's output for sample t - 1, so
// pair j works on sample t - j. The first and last steps of a run hold
// lanes with no sample yet (or none left): their state is kept as it was.
#include <array>
#include <cstddef>
#include <utility>

#include "cascade.h"

namespace eqcore {
namespace {

using Quad = double __attribute__((vector_size(32)));

constexpr int32_t maxPairs = 16;

struct StagePair {
    Quad b0, b1, b2, a1, a2, s0, s1;
    Pair carry;  // the first stage's output, for the second on the next step
};

Quad joined(Pair low, Pair high) { return Quad{low[0], low[1], high[0], high[1]}; }
Pair lowOf(Quad q) { return Pair{q[0], q[1]}; }
Pair highOf(Quad q) { return Pair{q[2], q[3]}; }

// The steps [from, to) where every lane holds a sample, for a fixed number of
// pairs: the state stays in registers.
template <int32_t Pairs>
void runMiddle(StagePair* p, float* first, float* second, int32_t from, int32_t to) {
    // last[j]: pair j's output of the step before; its low half is the carry.
    std::array<Quad, Pairs> s0, s1, last;
    for (int32_t j = 0; j < Pairs; ++j) s0[j] = p[j].s0, s1[j] = p[j].s1, last[j] = joined(p[j].carry, Pair{});
    for (int32_t t = from; t < to; ++t) {
        Quad y = joined(Pair{}, Pair{first[t], second[t]});
#pragma GCC unroll 16
        for (int32_t j = 0; j < Pairs; ++j) {
            const StagePair& s = p[j];
            // The high half of the pair before, the low half of this one's last output.
            const Quad in = __builtin_shufflevector(y, last[j], 2, 3, 4, 5);
            y = s.b0 * in + s0[j];
            s0[j] = s.b1 * in - s.a1 * y + s1[j];
            s1[j] = s.b2 * in - s.a2 * y;
            last[j] = y;
        }
        first[t - Pairs] = float(y[2]);
        second[t - Pairs] = float(y[3]);
    }
    for (int32_t j = 0; j < Pairs; ++j) p[j].s0 = s0[j], p[j].s1 = s1[j], p[j].carry = lowOf(last[j]);
}

using Middle = void (*)(StagePair*, float*, float*, int32_t, int32_t);
template <int32_t... P>
constexpr std::array<Middle, sizeof...(P) + 1> middleTable(std::integer_sequence<int32_t, P...>) {
    return {nullptr, &runMiddle<P + 1>...};
}
constexpr auto middleSteps = middleTable(std::make_integer_sequence<int32_t, maxPairs>{});

}  // namespace

bool wideCascadeAvailable() {
    __builtin_cpu_init();  // also when called before the library's constructors ran
    return __builtin_cpu_supports("avx");
}

void runWideCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count) {
    const Stage wire{Pair{1.0, 1.0}, Pair{}, Pair{}, Pair{}, Pair{}, Pair{}, Pair{}};
    const int32_t pairs = (used + 1) / 2;
    if (pairs > maxPairs || count <= 0) return;
    std::array<StagePair, maxPairs> p;
    for (int32_t j = 0; j < pairs; ++j) {
        const Stage& a = stages[2 * j];
        const Stage& b = 2 * j + 1 < used ? stages[2 * j + 1] : wire;
        p[std::size_t(j)] = {joined(a.b0, b.b0), joined(a.b1, b.b1), joined(a.b2, b.b2), joined(a.a1, b.a1),
                        joined(a.a2, b.a2), joined(a.s0, b.s0), joined(a.s1, b.s1), Pair{}};
    }
    // A step with lanes outside the run: pair j's first stage holds sample
    // t - j, its second t - j - 1.
    const auto edgeStep = [&](int32_t t) {
        Pair u = t < count ? Pair{first[t], second[t]} : Pair{};
        for (int32_t j = 0; j < pairs; ++j) {
            const bool lowHolds = t - j >= 0 && t - j < count;
            const bool highHolds = t - j - 1 >= 0 && t - j - 1 < count;
            if (!lowHolds && !highHolds) continue;  // nothing of it feeds a sample of the run
            StagePair& s = p[std::size_t(j)];
            const Quad in = joined(u, s.carry);
            const Quad y = s.b0 * in + s.s0;
            const Quad s0 = s.b1 * in - s.a1 * y + s.s1;
            const Quad s1 = s.b2 * in - s.a2 * y;
            s.s0 = joined(lowHolds ? lowOf(s0) : lowOf(s.s0), highHolds ? highOf(s0) : highOf(s.s0));
            s.s1 = joined(lowHolds ? lowOf(s1) : lowOf(s.s1), highHolds ? highOf(s1) : highOf(s.s1));
            if (lowHolds) s.carry = lowOf(y);
            u = highOf(y);
        }
        const int32_t out = t - pairs;
        if (out >= 0 && out < count) {
            first[out] = float(u[0]);
            second[out] = float(u[1]);
        }
    };
    int32_t t = 0;
    for (; t < pairs && t < count + pairs; ++t) edgeStep(t);
    if (t < count) {
        middleSteps[std::size_t(pairs)](p.data(), first, second, t, count);
        t = count;
    }
    for (; t < count + pairs; ++t) edgeStep(t);
    for (int32_t j = 0; j < pairs; ++j) {
        const StagePair& s = p[std::size_t(j)];
        stages[2 * j].s0 = lowOf(s.s0);
        stages[2 * j].s1 = lowOf(s.s1);
        if (2 * j + 1 < used) {
            stages[2 * j + 1].s0 = highOf(s.s0);
            stages[2 * j + 1].s1 = highOf(s.s1);
        }
    }
}

}  // namespace eqcore
