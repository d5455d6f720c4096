#include "stage.h"

#include <cmath>

namespace eqcore {

// The trapezoidal state-variable filter's transfer function is
//   (m0 D(z) + m1 g (1 - z^-2) + m2 g^2 (1 + z^-1)^2) / D(z),
//   D(z) = (1 + g k + g^2) + 2 (g^2 - 1) z^-1 + (1 - g k + g^2) z^-2,
// so with P = 1 - a1 + a2 and Z = 1 + a1 + a2 (both positive for a stable
// biquad): g^2 = Z / P, g k = 2 (1 - a2) / P; m0 is the gain at half the
// rate, m0 + m2 the gain at DC, and m1 follows from b0 - b2.
StageDesign stageDesign(const band_design::Biquad& f) {
    const double P = 1.0 - f.a1 + f.a2, Z = 1.0 + f.a1 + f.a2;
    StageDesign d;
    d.g = std::sqrt(Z / P);
    d.k = 2.0 * (1.0 - f.a2) / (P * d.g);
    d.m0 = (f.b0 - f.b1 + f.b2) / P;
    d.m2 = (f.b0 + f.b1 + f.b2) / Z - d.m0;
    d.m1 = 2.0 * ((f.b0 - f.b2) - d.m0 * (1.0 - f.a2)) / (P * d.g);
    return d;
}

}  // namespace eqcore
