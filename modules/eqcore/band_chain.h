// The ten bands in cascade over a pair of channels, at the rate they run at
// (the host's, or four times it): each band a biquad of the shared band
// design applied `order` times, on the channels its routing and the stereo
// mode give it.
//
// Edits are cross-faded (the choice, and why): any change of a band (its
// frequency, bandwidth, gain, type, order or routing, or the band switched on
// or off) starts a second filter with the new design beside the running one,
// from silent state; after `warmSeconds`, when the ringing of its start has
// died away, the output moves from the old filter's to the new one's along a
// raised cosine over `fadeSeconds`; then the new one runs alone. A band that
// is off is a plain wire in this. Every filter heard is one the editor draws,
// each running as a fixed filter: a biquad whose coefficients move while it
// runs makes its own clicks and zipper noise (measured: interpolating the
// parameters over 10 ms left artefacts 56 dB below a sine, this more than
// 120 dB). A change that arrives during a fade waits for the fade to end and
// then fades in the latest setting, so a dragged node follows 15 to 30 ms
// behind.
// A setting given before any audio has run takes effect at once.
//
// Nothing allocates; everything runs on the audio thread.
#pragma once

#include <array>
#include <cstdint>

#include "band_setting.h"
#include "cascade.h"
#include "formats/band_design.h"

namespace eqcore {

inline constexpr int32_t bandCount = 10;
inline constexpr int32_t maxOrder = band_design::orderMax;
inline constexpr double warmSeconds = 0.005;
inline constexpr double fadeSeconds = 0.010;

class BandChain {
public:
    // Every band off and settled, running at `runRate` Hz.
    void reset(double runRate, StereoMode mode);
    // A new sane setting for band k. `settleAtOnce`: no fade (nothing has
    // been heard yet, or the chain starts from silence anyway).
    void setBand(int32_t k, const BandSetting& setting, bool settleAtOnce);

    // No band runs or fades: the output would be the input.
    bool idle() const;
    // A fade is under way or waiting to start.
    bool moving() const;

    // Runs `count` samples of the pair in place.
    void run(float* first, float* second, int32_t count);

private:
    // One design running over the pair: `order` identical stages in cascade
    // (0: a wire). A channel the band leaves alone has the coefficients of a
    // plain wire in its lane.
    struct Filter {
        Pair b0{1.0, 1.0}, b1{}, b2{}, a1{}, a2{};
        int32_t order = 0;
        std::array<Pair, maxOrder> s0{}, s1{};  // transposed direct form II state per stage

        Pair run(Pair v) {
            for (int32_t s = 0; s < order; ++s) {
                const Pair y = b0 * v + s0[size_t(s)];
                s0[size_t(s)] = b1 * v - a1 * y + s1[size_t(s)];
                s1[size_t(s)] = b2 * v - a2 * y;
                v = y;
            }
            return v;
        }
    };
    struct Band {
        BandSetting target;       // the latest setting
        bool pending = false;     // the target waits for a fade
        Filter running, next;     // `next` only while fading
        bool fading = false;
        int32_t faded = 0;        // samples since `next` started
    };

    Filter filterFor(const BandSetting& setting) const;
    void runSteady(float* first, float* second, int32_t count);
    void runFading(float* first, float* second, int32_t count);
    void flushStates();

    std::array<Band, bandCount> bands_{};
    StereoMode mode_ = StereoMode::TrueStereo;
    double runRate_ = 48000.0;
    int32_t fadeLength_ = 480, warmLength_ = 240;  // samples
};

}  // namespace eqcore
