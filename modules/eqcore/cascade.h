// The steady run of the band chain: stages in cascade over the pair of
// channels, sample by sample, in place.
//
// Two kernels compute the same operations in the same order for
// every stage and sample (steadyStep), so their results are the same bits: the narrow one
// (SSE2, every build) runs the two channels of one stage side by side; the
// wide one (AVX, where the processor has it and the build offers it:
// cascade_wide*.cpp) runs two stages at once, the second one sample behind
// the first. Which one runs is chosen once (`chooseCascade`), when the chain
// is set up, not in every block.
#pragma once

#include <cstdint>

#include "stage.h"

namespace eqcore {

// Runs `used` stages in cascade over `count` samples of the pair.
using CascadeKernel = void (*)(Stage* stages, int32_t used, float* first, float* second, int32_t count);

void runNarrowCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count);

// The wide kernel and whether it can run here.
bool wideCascadeAvailable();
void runWideCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count);

// The wide kernel where it can run, else the narrow one.
inline CascadeKernel chooseCascade() { return wideCascadeAvailable() ? &runWideCascade : &runNarrowCascade; }

}  // namespace eqcore
