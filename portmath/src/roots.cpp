// The square root: correctly rounded by the hardware on every build. It has a
// file of its own so that it is compiled with this library's options (no
// errno, so no call into the system library for negative arguments).
#include "portmath/portmath.h"

namespace portmath {

double sqrt(double x) { return __builtin_sqrt(x); }

}  // namespace portmath
