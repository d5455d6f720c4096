#include "cascade.h"

namespace eqcore {
namespace {

// All stages in cascade, sample by sample, so that the stages' chains of
// dependent operations overlap.
void runNarrowCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        Pair v{first[i], second[i]};
        for (int32_t k = 0; k < used; ++k) {
            Stage& st = stages[k];
            const Pair y = st.b0 * v + st.s0;
            st.s0 = st.b1 * v - st.a1 * y + st.s1;
            st.s1 = st.b2 * v - st.a2 * y;
            v = y;
        }
        first[i] = float(v[0]);
        second[i] = float(v[1]);
    }
}

}  // namespace

void runCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count) {
    if (used <= 0) return;
    if (wideCascadeAvailable())
        runWideCascade(stages, used, first, second, count);
    else
        runNarrowCascade(stages, used, first, second, count);
}

}  // namespace eqcore
