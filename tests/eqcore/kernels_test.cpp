// The two cascade kernels give the same bits: the narrow one and the wide
// one (where this processor has AVX) over the same stages and samples, for
// stage counts around the wide kernel's pairing and block lengths around
// its edge steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cascade.h"
#include "test_signals.h"

namespace {

using namespace eqcore;

// `count` stages of differing bells and passes over the pair, with settled
// states from a run before.
std::vector<Stage> someStages(int32_t count) {
    std::vector<Stage> stages(static_cast<size_t>(count));
    for (int32_t s = 0; s < count; ++s) {
        const auto type = band_design::FilterType(s % band_design::filterTypeCount);
        const double hertz = 30.0 * std::pow(1.27, double(s));
        const auto terms = band_design::termsFor(type, 48000.0, hertz, 0.3 + 0.1 * s, 12.0 - double(s));
        const band_design::Biquad f = band_design::normalised(band_design::rawBiquad(type, terms));
        const bool wire = s % 3 == 0;  // some second lanes a wire
        Stage& st = stages[size_t(s)];
        st.b0 = Pair{f.b0, wire ? 1.0 : f.b0};
        st.b1 = Pair{f.b1, wire ? 0.0 : f.b1};
        st.b2 = Pair{f.b2, wire ? 0.0 : f.b2};
        st.a1 = Pair{f.a1, wire ? 0.0 : f.a1};
        st.a2 = Pair{f.a2, wire ? 0.0 : f.a2};
    }
    std::vector<float> first = testing_support::noise(300, 1), second = testing_support::noise(300, 2);
    runNarrowCascade(stages.data(), count, first.data(), second.data(), 300);
    return stages;
}

TEST(EqcoreKernels, NarrowAndWideGiveTheSameBits) {
    if (!wideCascadeAvailable()) GTEST_SKIP() << "no AVX here";
    for (const int32_t count : {1, 2, 3, 29, 30}) {
        const int32_t pairs = (count + 1) / 2;
        for (const int32_t length : {0, 1, 2, pairs - 1, pairs, 257}) {
            SCOPED_TRACE(std::to_string(count) + " stages, " + std::to_string(length) + " samples");
            std::vector<Stage> narrow = someStages(count), wide = narrow;
            std::vector<float> nFirst = testing_support::noise(size_t(length) + 1, 3);
            std::vector<float> nSecond = testing_support::noise(size_t(length) + 1, 4);
            std::vector<float> wFirst = nFirst, wSecond = nSecond;
            // Two runs, so that states handed on between runs count too.
            for (int run = 0; run < 2; ++run) {
                runNarrowCascade(narrow.data(), count, nFirst.data(), nSecond.data(), length);
                runWideCascade(wide.data(), count, wFirst.data(), wSecond.data(), length);
            }
            EXPECT_EQ(0, std::memcmp(nFirst.data(), wFirst.data(), nFirst.size() * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(nSecond.data(), wSecond.data(), nSecond.size() * sizeof(float)));
            for (int32_t s = 0; s < count; ++s) {
                EXPECT_EQ(0, std::memcmp(&narrow[size_t(s)].w1, &wide[size_t(s)].w1, sizeof(Pair))) << s;
                EXPECT_EQ(0, std::memcmp(&narrow[size_t(s)].w2, &wide[size_t(s)].w2, sizeof(Pair))) << s;
            }
        }
    }
}

}  // namespace
