// Both channels of the pair side by side: two doubles in one SSE2 register.
//
// Aligned to 8 bytes, not the 16 a vector of that size would ask for: the
// plug-in's objects are made by a plain `new`, which the 32-bit Windows C
// library aligns to 8 only while the compiler assumes 16. Pairs in memory are
// then read and written with unaligned moves, which cost the same as aligned
// ones on the processors that run this.
#pragma once

namespace eqcore {

using Pair = double __attribute__((vector_size(16), aligned(8)));

}  // namespace eqcore
