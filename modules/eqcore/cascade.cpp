#include "cascade.h"

namespace eqcore {

// All stages in cascade, sample by sample, so that the stages' chains of
// dependent operations overlap.
void runNarrowCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count) {
    if (used <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        Pair v{first[i], second[i]};
        for (int32_t k = 0; k < used; ++k) v = steadyStep(stages[k], v);
        first[i] = toSample(v[0]);
        second[i] = toSample(v[1]);
    }
}

}  // namespace eqcore
