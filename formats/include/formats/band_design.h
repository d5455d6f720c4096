// The design of one equaliser band: the filter types and their limits, and
// the biquad a type, frequency, bandwidth and gain make (the audio-EQ
// cookbook with the bandwidth in octaves, in double precision). The editor
// draws this filter and eqcore runs it, so both take it from here.
//
// Plain functions of their arguments, with no state; callable from any
// thread (eqcore calls them on the audio thread: they allocate nothing).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace band_design {

enum FilterType : int32_t {
    LowPass = 0,
    HighPass = 1,
    BandPass = 2,
    Notch = 3,
    Peak = 4,
    LowShelf = 5,
    HighShelf = 6,
};
inline constexpr int32_t filterTypeCount = 7;

// The angles are formed with pi and ln 2 rounded to single precision, as the
// editor has always drawn them.
inline constexpr double pi = 3.1415927410125732;
inline constexpr double ln2 = 0.6931471824645996;

// Per type: whether the gain enters the response, and the bandwidth range in
// octaves (the shelves have one fixed bandwidth).
struct TypeLimits {
    bool usesGain;
    double bandwidthMin;
    double bandwidthMax;
};
inline constexpr std::array<TypeLimits, filterTypeCount> typeLimits{{
    {false, 0.1, 3.0},  // LowPass
    {false, 0.1, 3.0},  // HighPass
    {false, 0.1, 3.0},  // BandPass
    {false, 0.1, 5.0},  // Notch
    {true, 0.1, 3.0},   // Peak
    {true, 1.5, 1.5},   // LowShelf
    {true, 1.5, 1.5},   // HighShelf
}};

// The pins' ranges.
inline constexpr double frequencyMin = 20.0, frequencyMax = 20000.0;  // Hz
inline constexpr double gainMin = -30.0, gainMax = 30.0;              // dB
inline constexpr int32_t orderMin = 1, orderMax = 3;                  // stages in cascade

constexpr bool isFilterType(int32_t type) { return type >= LowPass && type <= HighShelf; }
constexpr bool typeUsesGain(int32_t type) { return isFilterType(type) && typeLimits[std::size_t(type)].usesGain; }
constexpr bool isShelf(int32_t type) { return type == LowShelf || type == HighShelf; }

// The intermediate terms of a design.
struct Terms {
    double A = 0.0;      // amplitude factor: 10^(gain/40) for gain types, 10^(gain/20) else
    double w0 = 0.0;     // angular frequency, radians per sample at the design rate
    double alpha = 0.0;  // bandwidth term
    double bandwidth = 0.0;  // octaves, as given
};

// A band at or above this fraction of the design rate has no bilinear
// design that resembles it (the bandwidth term grows without bound as w0
// nears pi, and the cookbook bell becomes a broadband gain): there the band is
// the analogue band's response below half the rate (`nearNyquistBiquad`).
inline constexpr double nearNyquistFraction = 0.49;

// Coefficients as designed, before normalisation.
struct RawBiquad {
    double b0, b1, b2, a0, a1, a2;
};

// Coefficients normalised so that a0 = 1 (the pass-through by default).
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The terms for a type code (any value: a code outside the types takes the
// non-gain amplitude) at `designRate` Hz.
Terms termsFor(int32_t type, double designRate, double frequency, double bandwidth, double gain);

// The raw coefficients of a type (one of the seven) from its terms: the
// cookbook's below nearNyquistFraction of the rate (w0 < 2 pi 0.49), the
// near-Nyquist design at and above it.
RawBiquad rawBiquad(FilterType type, const Terms& terms);

// |H(j W)|^2 of the analogue band (the prototype the cookbook's designs
// come from) at W = the analogue frequency over the band's, with Q from the
// bandwidth in octaves: 1/Q = 2 sinh(ln2 / 2 bandwidth).
double analogueMagnitudeSquared(FilterType type, double A, double bandwidth, double W);

// A band at or above nearNyquistFraction: a first-order section (b2 = a2 =
// 0) whose magnitude equals the analogue band's at DC, at a quarter of the
// rate and at half the rate, between them a smooth monotonic curve, as the
// analogue band's lower part is: a bell leaves its lower skirt, a low pass
// with a corner above half the rate is nearly a wire. a0 = 1.
RawBiquad nearNyquistBiquad(FilterType type, const Terms& terms);

// Divides by a0.
Biquad normalised(const RawBiquad& raw);

// Every coefficient finite and the poles inside the unit circle.
bool isStable(const Biquad& filter);

// |H(e^jw)|^2 of one stage at w radians per sample.
double magnitudeSquared(const Biquad& filter, double w);

}  // namespace band_design
