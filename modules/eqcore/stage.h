// One biquad stage as eqcore runs it, in two forms over the pair of channels.
//
// Steady: direct form II. Its states are the input filtered by the poles
// alone (w = v / A(z)), whatever the numerator: the cheapest form (five
// multiplications, four additions) whose state a glide can take over.
//
//   w = v - (a1 w1 + a2 w2),  y = b0 w + (b1 w1 + b2 w2),  w2 = w1, w1 = w
//
// Gliding: the trapezoidal state-variable filter (two trapezoidal
// integrators in a loop). Its states are the integrators' outputs (the
// band-pass and low-pass signals of the poles), whose meaning does not
// depend on the coefficients, so the coefficients may move while it runs
// without the clicks and bursts a direct form makes:
//
//   v1 = a1 ic1 + a2 (v0 - ic2)     a1 = 1 / (1 + g (g + k)), a2 = g a1
//   v2 = ic2 + g v1
//   y  = m0 v0 + m1 v1 + m2 v2
//   ic1 = 2 v1 - ic1, ic2 = 2 v2 - ic2
//
// g = tan(w/2) of the poles' frequency, k their damping (1/Q). Any stable
// biquad, the editor's bilinear designs included, is one of these with the
// same transfer function (`stageDesign`), and both forms' states are the
// same signal seen two ways (`toGliding`, `toSteady`), so a band moves
// between them without a seam.
#pragma once

#include <cstdint>

#include "formats/band_design.h"
#include "pair.h"

namespace eqcore {

// One lane's state-variable design.
struct StageDesign {
    double g = 1.0, k = 2.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;  // a plain wire
};

// The state-variable design with the transfer function of a stable biquad.
StageDesign stageDesign(const band_design::Biquad& filter);

// A steady stage over the pair (a lane the stage leaves alone has the
// coefficients of a plain wire) and its states.
struct Stage {
    Pair b0{1.0, 1.0}, b1{}, b2{}, a1{}, a2{};
    Pair w1{}, w2{};
};

// A gliding stage: its coefficients and states.
struct GlidingStage {
    Pair g{1.0, 1.0}, a1{0.25, 0.25}, a2{0.25, 0.25};
    Pair m0{1.0, 1.0}, m1{}, m2{};
    Pair ic1{}, ic2{};
};

// One sample through a steady stage, for any width of lanes (V: Pair, or the
// wide kernel's four lanes): the one step every kernel uses, so that they
// give the same bits.
template <class V>
inline V steadyStep(const V& b0, const V& b1, const V& b2, const V& a1, const V& a2, V& w1, V& w2, V v) {
    const V w = v - (a1 * w1 + a2 * w2);
    const V y = b0 * w + (b1 * w1 + b2 * w2);
    w2 = w1;
    w1 = w;
    return y;
}

inline Pair steadyStep(Stage& s, Pair v) { return steadyStep(s.b0, s.b1, s.b2, s.a1, s.a2, s.w1, s.w2, v); }

inline Pair glidingStep(GlidingStage& s, Pair v0) {
    const Pair v1 = s.a1 * s.ic1 + s.a2 * (v0 - s.ic2);
    const Pair v2 = s.ic2 + s.g * v1;
    s.ic1 = (v1 + v1) - s.ic1;
    s.ic2 = (v2 + v2) - s.ic2;
    return s.m0 * v0 + s.m1 * v1 + s.m2 * v2;
}

// a1 and a2 of a gliding stage for the pair's g and k.
inline void setPoles(GlidingStage& s, Pair g, Pair k) {
    s.g = g;
    s.a1 = 1.0 / (1.0 + g * (g + k));
    s.a2 = g * s.a1;
}

// The states of one form as the other's, for poles g, k: the integrators
// hold ic1 = 2g/d0 (w1 - w2), ic2 = 2g^2/d0 (w1 + w2), d0 = 1 + g k + g^2.
inline void toGliding(const Stage& from, GlidingStage& to, Pair g, Pair k) {
    const Pair d0 = 1.0 + g * k + g * g;
    to.ic1 = 2.0 * g / d0 * (from.w1 - from.w2);
    to.ic2 = 2.0 * g * g / d0 * (from.w1 + from.w2);
}
inline void toSteady(const GlidingStage& from, Stage& to, Pair g, Pair k) {
    const Pair d0 = 1.0 + g * k + g * g;
    const Pair difference = from.ic1 * d0 / (2.0 * g), sum = from.ic2 * d0 / (2.0 * g * g);
    to.w1 = 0.5 * (sum + difference);
    to.w2 = 0.5 * (sum - difference);
}

// What a stage hands on as a sample: single precision, and never infinite:
// a value beyond +-sampleLimit (about +186 dB full scale, reached only by
// bands boosting far beyond any use) is held at the limit. NaN stays NaN.
inline constexpr double sampleLimit = 2.0e9;
inline float toSample(double v) {
    return float(v > sampleLimit ? sampleLimit : v < -sampleLimit ? -sampleLimit : v);
}

}  // namespace eqcore
