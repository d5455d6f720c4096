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

// The output gain's range and default, dB.
inline constexpr double outputGainMin = -24.0, outputGainMax = 24.0, defaultOutputGain = 0.0;

// What a band's pins hold before a host delivers any value.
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

// The pins' defaults band by band, as the description file lists them: the
// EQ editor's default layout (band 1 a 40 Hz high pass of order 2, bands 2
// to 9 flat peaks, band 10 a flat high shelf at 12 kHz, all switched on), so
// that a host showing eqcore alone and the editor start from the same bands.
inline constexpr BandPins defaultBands[10] = {
    {40.0f, 2.0f, 0.0f, band_design::HighPass, 3, 2, 1},   {63.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},
    {125.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},      {250.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},
    {500.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},      {1000.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},
    {2000.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},     {4000.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},
    {8000.0f, 1.0f, 0.0f, band_design::Peak, 3, 1, 1},     {12000.0f, 1.5f, 0.0f, band_design::HighShelf, 3, 1, 1},
};

// The setting the pins mean: a NaN frequency, bandwidth or gain takes the
// band's default (`defaults`), anything else the nearest value of the
// editor's ranges (the bandwidth within the type's limits); active only for
// 1, as the editor writes it. A frequency at or above 0.49 of the rate the
// band runs at is kept: the shared design makes such a band the analogue
// band's lower part (band_design.h).
BandSetting sanitised(const BandPins& pins, const BandPins& defaults = BandPins{});

StereoMode sanitisedStereoMode(int32_t value);
Sampling sanitisedSampling(int32_t value);

}  // namespace eqcore
