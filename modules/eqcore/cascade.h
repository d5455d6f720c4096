// The steady run of the band chain: biquad stages in cascade over the pair of
// channels, sample by sample, in place.
//
// Two kernels compute the same operations in the same order for every stage
// and sample, so their results are the same bits: the narrow one (SSE2, every
// build) runs the two channels of one stage side by side; the wide one (AVX,
// where the processor has it and the build offers it: cascade_wide*.cpp)
// runs two stages at once, the second one sample behind the first.
#pragma once

#include <cstdint>

#include "pair.h"

namespace eqcore {

// One biquad stage over the pair (transposed direct form II). A channel the
// stage leaves alone has the coefficients of a plain wire in its lane.
struct Stage {
    Pair b0, b1, b2, a1, a2;
    Pair s0, s1;
};

// Runs `used` stages in cascade over `count` samples of the pair.
void runCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count);

// The wide kernel and whether it can run here.
bool wideCascadeAvailable();
void runWideCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count);

}  // namespace eqcore
