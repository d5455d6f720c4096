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
    t.bandwidth = bandwidth;
    return t;
}

double analogueMagnitudeSquared(FilterType type, double A, double bandwidth, double W) {
    const double q = 1.0 / (2.0 * portmath::sinh(ln2 / 2.0 * bandwidth));
    const double W2 = W * W, d = 1.0 - W2;
    // |a + j b|^2 of each polynomial in s = j W.
    const auto sq = [](double re, double im) { return re * re + im * im; };
    switch (type) {
    case LowPass: return 1.0 / sq(d, W / q);
    case HighPass: return W2 * W2 / sq(d, W / q);
    case BandPass: return sq(0.0, W / q) / sq(d, W / q);
    case Notch: return d * d / sq(d, W / q);
    case Peak: return sq(d, W * A / q) / sq(d, W / (A * q));
    case LowShelf: {
        // A (s^2 + sqrt(A)/Q s + A) / (A s^2 + sqrt(A)/Q s + 1)
        const double r = portmath::sqrt(A);
        return A * A * sq(A - W2, r * W / q) / sq(1.0 - A * W2, r * W / q);
    }
    case HighShelf: break;
    }
    // A (A s^2 + sqrt(A)/Q s + 1) / (s^2 + sqrt(A)/Q s + A)
    const double r = portmath::sqrt(A);
    return A * A * sq(1.0 - A * W2, r * W / q) / sq(A - W2, r * W / q);
}

// With phi = sin^2(w/2), a first-order section's |H|^2 is
// (B0 + B1 phi) / (1 + q phi): the values at phi = 0, 1/2 (a quarter of the
// rate) and 1 fix B0, B1 and q. It exists with a stable pole when the middle
// value lies strictly between the outer two; otherwise (no change to speak
// of across the band) q = 0: the numerator alone.
RawBiquad nearNyquistBiquad(FilterType type, const Terms& t) {
    const auto level = [&](double w) { return analogueMagnitudeSquared(type, t.A, t.bandwidth, w / t.w0); };
    const double T0 = level(0.0), Tm = level(pi / 2.0), T1 = level(pi);
    const double phi = 0.5;
    double q = 0.0;
    const bool between = (Tm - T0) * (T1 - Tm) > 0.0 && std::abs(T1 - T0) > 1e-9 * (T0 + T1);
    if (between) q = (T0 * (1.0 - phi) + phi * T1 - Tm) / (phi * (Tm - T1));
    if (!(q > -1.0) || !std::isfinite(q)) q = 0.0;
    // Denominator (1 + a1 z^-1) / (1 + a1): |.|^2 = (1 - phi) + ((1 - a1) / (1 + a1))^2 phi.
    const double s = portmath::sqrt(1.0 + q);
    const double a1 = (1.0 - s) / (1.0 + s);
    // Numerator b0 + b1 z^-1 with (b0 + b1)^2 = B0 (1 + a1)^2, (b0 - b1)^2 = (B0 + B1) (1 + a1)^2.
    const double B0 = T0, B0B1 = T1 * (1.0 + q);
    const double u = portmath::sqrt(std::max(B0, 0.0)) * (1.0 + a1), v = portmath::sqrt(std::max(B0B1, 0.0)) * (1.0 + a1);
    return {(u + v) / 2.0, (u - v) / 2.0, 0.0, 1.0, a1, 0.0};
}

RawBiquad rawBiquad(FilterType type, const Terms& t) {
    if (t.w0 >= 2.0 * pi * nearNyquistFraction) return nearNyquistBiquad(type, t);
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
