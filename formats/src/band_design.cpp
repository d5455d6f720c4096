#include "formats/band_design.h"

#include <cmath>

#include "portmath/portmath.h"

namespace band_design {

Terms termsFor(int32_t type, double designRate, double frequency, double bandwidth, double gain) {
    Terms t;
    t.A = portmath::exp10(gain * (typeUsesGain(type) ? 0.025 : 0.05));
    t.w0 = 2.0 * pi * frequency / designRate;
    const double sinW0 = portmath::sin(t.w0);
    t.alpha = sinW0 * portmath::sinh(ln2 / 2.0 * bandwidth * t.w0 / sinW0);
    return t;
}

RawBiquad rawBiquad(FilterType type, const Terms& t) {
    const double A = t.A, alpha = t.alpha, cs = portmath::cos(t.w0);
    const double s = 2.0 * portmath::sqrt(A) * alpha;
    switch (type) {
    case LowPass: return {(1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
    case HighPass: return {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
    case BandPass: return {alpha, 0.0, -alpha, 1 + alpha, -2 * cs, 1 - alpha};
    case Notch: return {1.0, -2 * cs, 1.0, 1 + alpha, -2 * cs, 1 - alpha};
    case Peak: return {1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A};
    case LowShelf:
        return {A * ((A + 1) - (A - 1) * cs + s), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - s),
                (A + 1) + (A - 1) * cs + s,       -2 * ((A - 1) + (A + 1) * cs),    (A + 1) + (A - 1) * cs - s};
    case HighShelf: break;
    }
    return {A * ((A + 1) + (A - 1) * cs + s), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - s),
            (A + 1) - (A - 1) * cs + s,       2 * ((A - 1) - (A + 1) * cs),      (A + 1) - (A - 1) * cs - s};
}

Biquad normalised(const RawBiquad& raw) {
    return Biquad{raw.b0 / raw.a0, raw.b1 / raw.a0, raw.b2 / raw.a0, raw.a1 / raw.a0, raw.a2 / raw.a0};
}

bool isStable(const Biquad& f) {
    for (const double c : {f.b0, f.b1, f.b2, f.a1, f.a2})
        if (!std::isfinite(c)) return false;
    return std::abs(f.a2) < 1.0 && std::abs(f.a1) < 1.0 + f.a2;
}

double magnitudeSquared(const Biquad& f, double w) {
    const double c1 = portmath::cos(w), c2 = portmath::cos(2.0 * w);
    const double num =
        f.b0 * f.b0 + f.b1 * f.b1 + f.b2 * f.b2 + 2.0 * (f.b0 + f.b2) * f.b1 * c1 + 2.0 * f.b0 * f.b2 * c2;
    const double den = 1.0 + f.a1 * f.a1 + f.a2 * f.a2 + 2.0 * (f.a2 + 1.0) * f.a1 * c1 + 2.0 * f.a2 * c2;
    return num / den;
}

}  // namespace band_design
