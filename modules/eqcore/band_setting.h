// One band's setting as eqcore runs it, and the rules that turn any value a
// host delivers into a sane one: a NaN takes the pin's default, anything
// else (infinities too) the nearest value of the editor's range.
#pragma once

#include <cstdint>

#include "formats/band_design.h"

namespace eqcore {

enum class StereoMode : int32_t { TrueStereo = 0, SplitStereo = 1, MidSide = 2 };
enum class Sampling : int32_t { Single = 0, Quadruple = 1 };  // pin value 1 = 4x

// Which channels of the pair a band filters (first = left or mid).
enum class Routing : int32_t { First = 1, Second = 2, Both = 3 };

// The pins' defaults, as the description file lists them.
inline constexpr float defaultFrequency = 1000.0f;  // Hz
inline constexpr float defaultBandwidth = 1.0f;     // octaves
inline constexpr float defaultGain = 0.0f;          // dB

struct BandSetting {
    float frequency = defaultFrequency;
    float bandwidth = defaultBandwidth;
    float gain = defaultGain;
    band_design::FilterType type = band_design::Peak;
    Routing routing = Routing::Both;
    int32_t order = 1;
    bool active = false;
};

// The raw pin values of a band, as delivered.
struct BandPins {
    float frequency = defaultFrequency, bandwidth = defaultBandwidth, gain = defaultGain;
    int32_t type = band_design::Peak, routing = int32_t(Routing::Both), order = 1, active = 0;
};

// The setting the pins mean at `designRate` (the rate the band runs at): the
// frequency below half that rate (at most 0.49 of it), the bandwidth within the type's
// limits; active only for 1, as the editor writes it.
BandSetting sanitised(const BandPins& pins, double designRate);

StereoMode sanitisedStereoMode(int32_t value);
Sampling sanitisedSampling(int32_t value);

}  // namespace eqcore
