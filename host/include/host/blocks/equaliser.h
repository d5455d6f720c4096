// The ten-band stereo equaliser the EQ editor edits: the host's own block,
// whose band pins carry the names of the editor's (`band1Frequency` ..
// `band10Active`, `stereoMode`), so that the editor's pins connect to it one
// for one.
//
// Each band is a biquad of the editor's filter type (the audio-EQ cookbook
// with the bandwidth in octaves, in double precision from the pins'
// single-precision values) applied `order` times in cascade, so its response
// is the curve the editor draws. The stereo mode decides which channels a
// band filters: TRUE STEREO both; SPLIT STEREO left (routing 1), right (2) or
// both (3); MID-SIDE mid (1), side (2) or both (3) of M = (L + R) / 2,
// S = (L - R) / 2, turned back into L = M + S, R = M - S. A band that is not
// active (1) passes its audio untouched.
//
// A band's coefficients are recomputed only when its frequency, bandwidth,
// gain or type changes. A type outside the seven keeps the last coefficients,
// and so does a setting whose filter would not be finite or stable (a NaN, a
// frequency of 0 as every pin starts with); a band that never had a usable
// setting passes its audio. Orders above 3 run 3 stages; 0 and below none.
// Every stage of every band runs in one pass per sample, the two channels of
// the pair side by side; nothing allocates after activate().
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/blocks/builtin_block.h"

namespace host {

// One biquad: coefficients normalised so that a0 = 1.
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The editor's filter types, in its order of codes.
enum class EqFilter : int32_t { LowPass, HighPass, BandPass, Notch, Peak, LowShelf, HighShelf };

// The band's biquad for a filter type code 0..6 at `sampleRate`; nothing for
// another code.
std::optional<Biquad> eqBiquad(int32_t type, float sampleRate, float frequency, float bandwidth, float gain);

class Equaliser final : public BuiltinBlock {
public:
    static constexpr int32_t bands = 10;
    static constexpr int32_t maxOrder = 3;
    // Pins: 0 "Left In", 1 "Right In", 2 "Left Out", 3 "Right Out",
    // 4 "stereoMode", then per band k (1..10) from 5 + 7 (k - 1):
    // bandkFrequency, bandkBandwidth, bandkGain, bandkType, bandkRouting,
    // bandkOrder, bandkActive.
    static constexpr int32_t leftIn = 0, rightIn = 1, leftOut = 2, rightOut = 3, stereoModePin = 4, firstBandPin = 5;
    static constexpr int32_t pinsPerBand = 7;
    enum BandPin : int32_t { Frequency, Bandwidth, Gain, Type, Routing, Order, Active };

    Equaliser(float sampleRate, int32_t maxBlockSize);

private:
    struct Band {
        float frequency = 0.0f, bandwidth = 0.0f, gain = 0.0f;
        int32_t type = 0, routing = 0, order = 0, active = 0;
        Biquad filter;
        // Per stage and channel of the pair: the two state words.
        std::array<std::array<std::array<double, 2>, 2>, maxOrder> state{};
    };

    void onValue(int32_t pinIndex, std::span<const uint8_t> bytes) override;
    void process(int32_t offset, int32_t count) override;
    void recompute(Band& band);
    // Which channels of the pair the band filters: bit 0 the first, bit 1 the second.
    int32_t channelsOf(const Band& band) const;

    std::array<Band, bands> bands_{};
    int32_t stereoMode_ = 0;
};

}  // namespace host
