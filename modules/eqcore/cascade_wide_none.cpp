// Builds without the wide kernel (Windows: the compilers there cannot keep
// 32-byte values aligned on the stack).
#include "cascade.h"

namespace eqcore {

bool wideCascadeAvailable() { return false; }
void runWideCascade(Stage*, int32_t, float*, float*, int32_t) {}

}  // namespace eqcore
