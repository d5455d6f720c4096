// The ten bands in cascade over a pair of channels, at the rate they run at
// (the host's, or four times it): each band a stage of the shared band
// design (stage.h) applied `order` times, on the channels its routing and
// the stereo mode give it.
//
// Edits (the choice, and why):
// - A change of a band's bandwidth or gain glides, and so does a change of
//   its frequency by at most `glideOctaves` while the band's poles decay
//   within `glideTimeConstant` (before and after): the band's stages take
//   their state-variable form (stage.h), their states carried over, and
//   their coefficients move to the new design's over `glideSeconds`, g and
//   k geometrically, the mix linearly, sample by sample; then they are
//   steady again, in direct form II, with the editor's biquad. Nothing
//   restarts from silence and nothing waits: a change that comes during a
//   glide glides on from where the last one has got to. For the bells
//   (PEAK, NOTCH, BAND PASS) the states are also rescaled with the damping,
//   by k_before / k_after in each step: the stored resonance of a tone at
//   the band's centre is proportional to 1 / k, so a gain or bandwidth
//   change of a narrow low bell is heard at its new level at once instead
//   of after the hundreds of milliseconds the resonance needs to fill or
//   drain.
// - Any other change (type, order or routing, the band switched on or off,
//   a frequency jump of more than `glideOctaves`, or any frequency change of
//   a band that rings longer: a narrow low band, whose stored resonance
//   would ring on at the old frequency against the new one and beat, a dip
//   of several dB) cross-fades: the new filter starts from silence beside
//   the running one and warms up until the ringing of its start has decayed
//   by 90 dB (10.4 time constants of its slowest pole, 3 more for each
//   further stage; at least `warmMinSeconds`, at most `warmMaxSeconds`);
//   then the output moves to it along a raised cosine over `fadeSeconds`. A
//   change that comes during such a fade waits for it to end.
// Filters that are steady are exactly the editor's, whatever path led to
// them.
// A setting given before any audio has run takes effect at once.
//
// The steady stages are packed into one array when a band changes (not in
// every block), and run by the kernel chosen once in `reset` (cascade.h).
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
inline constexpr double glideSeconds = 0.005;
inline constexpr double glideOctaves = 1.0;
inline constexpr double glideTimeConstant = 0.020;  // seconds
inline constexpr double fadeSeconds = 0.010;
inline constexpr double warmMinSeconds = 0.005;
inline constexpr double warmMaxSeconds = 1.0;

class BandChain {
public:
    // Every band off and settled, running at `runRate` Hz.
    void reset(double runRate, StereoMode mode);
    // A new sane setting for band k. `settleAtOnce`: no glide or fade
    // (nothing has been heard yet).
    void setBand(int32_t k, const BandSetting& setting, bool settleAtOnce);

    // No band runs, glides or fades: the output would be the input.
    bool idle() const;
    // A glide or fade is under way or waiting to start.
    bool moving() const;

    // Runs `count` samples of the pair in place.
    void run(float* first, float* second, int32_t count);

private:
    // One band's running filter as numbers, lane by lane: the editor's
    // biquad, and the same as a state-variable design.
    struct Design {
        Pair b0{1.0, 1.0}, b1{}, b2{}, a1{}, a2{};
        Pair g{1.0, 1.0}, k{2.0, 2.0}, m0{1.0, 1.0}, m1{}, m2{};
        int32_t order = 0;  // 0: a wire
    };
    struct Glide {
        int32_t left = 0;                  // samples to go
        Pair gRatio{}, kRatio{};           // per sample
        Pair m0Step{}, m1Step{}, m2Step{};  // per sample
        bool rescale = false;              // states follow k
        Design to;                         // landed on exactly at the end
    };
    struct Fade {
        bool on = false;
        std::array<Stage, maxOrder> stages{};
        Design to;
        int32_t at = 0, warm = 0;  // samples since the start, of warm-up
    };
    struct Band {
        BandSetting heard;       // the setting the band runs or glides to
        BandSetting target;      // the latest setting
        bool pending = false;    // the target waits for a fade to end
        Design now;              // the running stages' design
        int32_t first = 0;       // its steady stages in stages_
        Glide glide;
        std::array<GlidingStage, maxOrder> gliding{};  // its stages while it glides
        Fade fade;
    };

    Design designFor(const BandSetting& setting) const;
    bool glides(const BandSetting& from, const BandSetting& to) const;
    void startGlide(Band& band, const Design& to, bool rescale);
    void startFade(Band& band);
    void pack(Band* replaced, const Stage* replacement);
    static void setSteady(Stage& stage, const Design& design);
    Pair stepBand(Band& band, Pair v);
    void runBandGliding(Band& band, float* first, float* second, int32_t count);
    void runBandFading(Band& band, float* first, float* second, int32_t count);
    double timeConstant(const Design& design) const;  // samples
    int32_t warmLength(const Design& design) const;
    void flushStates();

    std::array<Band, bandCount> bands_{};
    std::array<Stage, size_t(bandCount * maxOrder)> stages_{};
    int32_t used_ = 0;
    CascadeKernel kernel_ = &runNarrowCascade;
    StereoMode mode_ = StereoMode::TrueStereo;
    double runRate_ = 48000.0;
    int32_t fadeLength_ = 480, glideLength_ = 240, warmMin_ = 240, warmMax_ = 48000;  // samples
};

}  // namespace eqcore
