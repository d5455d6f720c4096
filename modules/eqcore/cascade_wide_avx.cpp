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
    Quad b0, b1, b2, a1, a2, w1, w2;
    Pair carry;  // the first stage's output, for the second on the next step
};

Quad joined(Pair low, Pair high) { return Quad{low[0], low[1], high[0], high[1]}; }
Pair lowOf(Quad q) { return Pair{q[0], q[1]}; }
Pair highOf(Quad q) { return Pair{q[2], q[3]}; }

Quad step(const StagePair& s, Quad& w1, Quad& w2, Quad in) { return steadyStep(s.b0, s.b1, s.b2, s.a1, s.a2, w1, w2, in); }

// The steps [from, to) where every lane holds a sample, for a fixed number of
// pairs: the states stay in registers.
template <int32_t Pairs>
void runMiddle(StagePair* p, float* first, float* second, int32_t from, int32_t to) {
    // last[j]: pair j's output of the step before; its low half is the carry.
    std::array<Quad, Pairs> w1, w2, last;
    for (int32_t j = 0; j < Pairs; ++j) w1[j] = p[j].w1, w2[j] = p[j].w2, last[j] = joined(p[j].carry, Pair{});
    for (int32_t t = from; t < to; ++t) {
        Quad y = joined(Pair{}, Pair{first[t], second[t]});
#pragma GCC unroll 16
        for (int32_t j = 0; j < Pairs; ++j) {
            // The high half of the pair before, the low half of this one's last output.
            const Quad in = __builtin_shufflevector(y, last[j], 2, 3, 4, 5);
            y = step(p[j], w1[j], w2[j], in);
            last[j] = y;
        }
        first[t - Pairs] = toSample(y[2]);
        second[t - Pairs] = toSample(y[3]);
    }
    for (int32_t j = 0; j < Pairs; ++j) p[j].w1 = w1[j], p[j].w2 = w2[j], p[j].carry = lowOf(last[j]);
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
    const Stage wire{};
    const int32_t pairs = (used + 1) / 2;
    if (used <= 0 || pairs > maxPairs || count <= 0) return;
    std::array<StagePair, maxPairs> p;
    for (int32_t j = 0; j < pairs; ++j) {
        const Stage& a = stages[2 * j];
        const Stage& b = 2 * j + 1 < used ? stages[2 * j + 1] : wire;
        p[std::size_t(j)] = {joined(a.b0, b.b0), joined(a.b1, b.b1), joined(a.b2, b.b2), joined(a.a1, b.a1),
                             joined(a.a2, b.a2), joined(a.w1, b.w1), joined(a.w2, b.w2), Pair{}};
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
            Quad w1 = s.w1, w2 = s.w2;
            const Quad y = step(s, w1, w2, joined(u, s.carry));
            s.w1 = joined(lowHolds ? lowOf(w1) : lowOf(s.w1), highHolds ? highOf(w1) : highOf(s.w1));
            s.w2 = joined(lowHolds ? lowOf(w2) : lowOf(s.w2), highHolds ? highOf(w2) : highOf(s.w2));
            if (lowHolds) s.carry = lowOf(y);
            u = highOf(y);
        }
        const int32_t out = t - pairs;
        if (out >= 0 && out < count) {
            first[out] = toSample(u[0]);
            second[out] = toSample(u[1]);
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
        stages[2 * j].w1 = lowOf(s.w1);
        stages[2 * j].w2 = lowOf(s.w2);
        if (2 * j + 1 < used) {
            stages[2 * j + 1].w1 = highOf(s.w1);
            stages[2 * j + 1].w2 = highOf(s.w2);
        }
    }
}

}  // namespace eqcore
