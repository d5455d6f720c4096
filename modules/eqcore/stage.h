// One biquad stage as eqcore runs it: the trapezoidal state-variable filter
// (two trapezoidal integrators in a loop), over the pair of channels.
//
// Why this form: its two states are the integrators' outputs (the band-pass
// and low-pass signals of the stage's poles), whose meaning does not depend
// on the coefficients, so the coefficients may move while it runs (a glide)
// without the clicks and bursts a direct form makes; and any stable biquad,
// the editor's bilinear designs included, is one of these with the same
// transfer function (`stageDesign`), so a steady band is exactly the filter
// the editor draws, to the rounding of double precision.
//
//   v1 = a1 ic1 + a2 (v0 - ic2)     the band-pass output, a1 = 1 / (1 + g (g + k)), a2 = g a1
//   v2 = ic2 + g v1                 the low-pass output
//   y  = m0 v0 + m1 v1 + m2 v2      the stage's mix
//   ic1 = 2 v1 - ic1, ic2 = 2 v2 - ic2
//
// g = tan(w/2) of the poles' frequency, k their damping (1/Q).
#pragma once

#include <cstdint>

#include "formats/band_design.h"
#include "pair.h"

namespace eqcore {

// One lane's stage, as numbers.
struct StageDesign {
    double g = 1.0, k = 2.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;  // a plain wire
};

// The stage with the transfer function of a stable biquad.
StageDesign stageDesign(const band_design::Biquad& filter);

// The coefficients of one stage over the pair (a lane the stage leaves
// alone mixes its input only: m0 1, m1 m2 0) and its states.
struct Stage {
    Pair g{1.0, 1.0}, a1{1.0 / 4.0, 1.0 / 4.0}, a2{1.0 / 4.0, 1.0 / 4.0};
    Pair m0{1.0, 1.0}, m1{}, m2{};
    Pair ic1{}, ic2{};
};

// a1 and a2 for the pair's g and k.
inline void setPoles(Stage& stage, Pair g, Pair k) {
    stage.g = g;
    stage.a1 = 1.0 / (1.0 + g * (g + k));
    stage.a2 = g * stage.a1;
}

// One sample through one stage, for any width of lanes (V: Pair, or the
// wide kernel's four lanes): the one step every kernel and every glide uses,
// so that they give the same bits.
template <class V>
inline V stageStep(const V& g, const V& a1, const V& a2, const V& m0, const V& m1, const V& m2, V& ic1, V& ic2,
                   V v0) {
    const V v1 = a1 * ic1 + a2 * (v0 - ic2);
    const V v2 = ic2 + g * v1;
    ic1 = (v1 + v1) - ic1;
    ic2 = (v2 + v2) - ic2;
    return m0 * v0 + m1 * v1 + m2 * v2;
}

inline Pair stageStep(Stage& s, Pair v) { return stageStep(s.g, s.a1, s.a2, s.m0, s.m1, s.m2, s.ic1, s.ic2, v); }

// What a stage hands on as a sample: single precision, and never infinite:
// a value beyond +-sampleLimit (about +186 dB full scale, reached only by
// bands boosting far beyond any use) is held at the limit. NaN stays NaN.
inline constexpr double sampleLimit = 2.0e9;
inline float toSample(double v) {
    return float(v > sampleLimit ? sampleLimit : v < -sampleLimit ? -sampleLimit : v);
}

}  // namespace eqcore
