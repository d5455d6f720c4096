// One band of the editor's own model, set up the way the editor sets one up:
// its grid of plot columns, its coefficients, its magnitude and phase curves.
// For tests that compare the model with a reference, another build or
// eqcore.
#pragma once

#include <cstdint>

#include "eq_band.h"
#include "response.h"

namespace testing_support {

struct ModelBand {
    int32_t type;
    float frequency, bandwidth, gain;
    int32_t order = 1;
    double oversampling = 1.0;
    int32_t active = 1;
    int32_t routing = eq::BothChannels;
};

inline void prepareModelBand(eq::EqBand& band, const ModelBand& s, float sampleRate, int32_t width) {
    band.type = s.type;
    band.order = s.order;
    band.oversampling = s.oversampling;
    band.active = s.active;
    band.routing = s.routing;
    band.plotWidth = width;
    eq::buildFrequencyGrid(band, width);
    eq::computeCoefficients(band, sampleRate, s.frequency, s.bandwidth, s.gain);
    eq::computeMagnitudeCurve(band);
    eq::computePhaseCurve(band);
}

}  // namespace testing_support
