// eqscape's total magnitude curve for a few band settings, from the editor's
// own model, for comparing eqcore with what the editor draws.
#pragma once

#include <memory>
#include <vector>

#include "eq_model_band.h"
#include "equaliser_bands.h"
#include "totals.h"

namespace testing_support {

struct EditorCurve {
    std::vector<double> hertz, decibels;  // per plot column
};

// The total (curve A) over a plot `width` columns wide, with the bands
// designed at `oversampling` times the rate (SAMPLING 4x: 4).
inline EditorCurve editorTotal(const std::vector<BandSetting>& settings, float sampleRate, int32_t stereoMode,
                               int32_t width, double oversampling = 1.0) {
    auto bands = std::make_unique<eq::Bands>();
    for (size_t b = 0; b < settings.size(); ++b) {
        const BandSetting& s = settings[b];
        prepareModelBand((*bands)[b],
                         {.type = s.type, .frequency = s.frequency, .bandwidth = s.bandwidth, .gain = s.gain,
                          .order = s.order, .oversampling = oversampling, .active = s.active, .routing = s.routing},
                         sampleRate, width);
    }
    auto totals = std::make_unique<eq::TotalCurves>();
    eq::recomputeTotals(*bands, stereoMode, 0, float(width), *totals);
    EditorCurve curve;
    for (int32_t j = 0; j < totals->magnitudeCountA / 2; ++j) {
        curve.hertz.push_back((*bands)[0].gridFrequency[size_t(j)] / oversampling);  // the grid runs at the design rate
        curve.decibels.push_back(-totals->magnitudeA[size_t(j)].y);
    }
    return curve;
}

}  // namespace testing_support
