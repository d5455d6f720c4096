// Both channels of the pair side by side: two doubles in one SSE2 register.
#pragma once

namespace eqcore {

using Pair = double __attribute__((vector_size(16)));

}  // namespace eqcore
