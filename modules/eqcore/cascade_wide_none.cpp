// Builds without the wide kernel (Windows: the compilers there cannot keep
// 32-byte values aligned on the stack).
#include "cascade.h"

namespace eqcore {

bool wideCascadeAvailable() { return false; }
void runWideCascade(Stage* stages, int32_t used, float* first, float* second, int32_t count) {
    runNarrowCascade(stages, used, first, second, count);
}

}  // namespace eqcore
