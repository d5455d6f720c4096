/*
 * Turns raw pin values into a BandSetting inside the design's ranges. The type is clamped first
 * because its entry in typeLimits sets the bandwidth range. A NaN frequency, bandwidth or gain
 * falls back to `defaults`, and the bandwidth default is clamped to the type's limits as well.
 */
#include "band_setting.h"

#include <algorithm>
#include <cmath>

namespace eqcore {
namespace {

// A NaN returns `fallback` unclamped; infinities clamp to `low` or `high`.
float clampOr(float value, double low, double high, float fallback) {
    if (std::isnan(value)) return fallback;
    return float(std::clamp(double(value), low, high));
}

}  // namespace

BandSetting sanitised(const BandPins& pins, const BandPins& defaults) {
    BandSetting s;
    s.type = band_design::FilterType(std::clamp(pins.type, 0, band_design::filterTypeCount - 1));
    const auto& limits = band_design::typeLimits[size_t(s.type)];
    s.frequency = clampOr(pins.frequency, band_design::frequencyMin, band_design::frequencyMax, defaults.frequency);
    s.bandwidth = clampOr(pins.bandwidth, limits.bandwidthMin, limits.bandwidthMax,
                          float(std::clamp(double(defaults.bandwidth), limits.bandwidthMin, limits.bandwidthMax)));
    s.gain = clampOr(pins.gain, band_design::gainMin, band_design::gainMax, defaults.gain);
    s.routing = Routing(std::clamp(pins.routing, int32_t(Routing::First), int32_t(Routing::Both)));
    s.order = std::clamp(pins.order, band_design::orderMin, band_design::orderMax);
    // Any value but exactly 1, such as 2 or -1, leaves the band off.
    s.active = pins.active == 1;
    return s;
}

StereoMode sanitisedStereoMode(int32_t value) {
    // Out-of-range values clamp to the nearest mode: -5 gives TrueStereo, 7 gives MidSide.
    return StereoMode(std::clamp(value, int32_t(StereoMode::TrueStereo), int32_t(StereoMode::MidSide)));
}

// Only 1 selects 4x; 0, 2 or any other value runs at the single rate.
Sampling sanitisedSampling(int32_t value) { return value == 1 ? Sampling::Quadruple : Sampling::Single; }

}  // namespace eqcore
