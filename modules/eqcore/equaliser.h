// eqcore's audio path: the band pins made sane, the stereo mode's matrix
// around the band chain, SAMPLING 4x around both, then the output gain and
// the bypass.
//
// TRUE STEREO filters left and right with every band; SPLIT STEREO left
// (routing 1), right (2) or both (3); MID-SIDE mid (1), side (2) or both (3)
// of M = (L + R) / 2, S = (L - R) / 2, turned back into L = M + S, R = M - S.
// While no band runs, the gain is 0 dB and the bypass off, the output is the
// input bit for bit.
//
// A change of stereo mode or sampling fades the whole equaliser to its dry
// input over `fadeSeconds`, switches (the bands' state and the oversampler's
// history start from silence) and fades back in.
//
// `outputGain` (dB, -24..+24) glides to a new value geometrically over
// `glideSeconds`. `bypass` on cross-fades (linearly, over `fadeSeconds`) to
// the input delayed by the latency then reported, so that a bypassed 4x
// instance stays aligned with what the host compensates; off fades back.
//
// Levels: every sample handed on is finite for any finite input: the bands
// compute in double precision, and a value beyond +-sampleLimit (stage.h,
// +186 dB full scale: only bands boosting together far beyond any use reach
// it) is held there, so the states stay finite and the output recovers as
// soon as the level falls.
//
// Nothing allocates after construction; everything runs on the audio thread.
#pragma once

#include <array>
#include <cstdint>

#include "band_chain.h"
#include "band_setting.h"
#include "oversampler.h"

namespace eqcore {

class Equaliser {
public:
    // Every band off, all history cleared (a fresh start: activating again
    // plays as a new instance would). A rate that is not a positive finite
    // number leaves the equaliser passing its input.
    void activate(float sampleRate);

    void setStereoMode(int32_t value);
    void setSampling(int32_t value);
    void setBand(int32_t k, const BandPins& pins);
    // NaN: 0 dB; anything else the nearest value of the range.
    void setOutputGain(float decibels);
    void setBypass(bool on);

    // `count` samples of the pair; inputs and outputs may not overlap.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count);

    // Samples of delay at the host's rate.
    double latency() const { return sampling_ == Sampling::Quadruple ? Oversampler4x::latency : 0.0; }

private:
    int32_t factor() const { return sampling_ == Sampling::Quadruple ? Oversampler4x::factor : 1; }
    bool switchPending() const { return pendingMode_ != mode_ || pendingSampling_ != sampling_; }
    bool plain() const;
    void applySwitch();
    void resettle(int32_t k);
    void processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count);
    void applyGain(float* left, float* right, int32_t count);
    void remember(const float* left, const float* right, int32_t count);
    void applyBypass(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count);

    static constexpr int32_t chunkCapacity = Oversampler4x::capacity;
    static constexpr int32_t delayCapacity = 128;  // > Oversampler4x::latency
    static_assert(Oversampler4x::latency < delayCapacity);

    float sampleRate_ = 0.0f;
    bool usable_ = false;
    bool rendered_ = false;  // audio has run since activation
    StereoMode mode_ = StereoMode::TrueStereo, pendingMode_ = StereoMode::TrueStereo;
    Sampling sampling_ = Sampling::Single, pendingSampling_ = Sampling::Single;
    double wet_ = 1.0, wetTarget_ = 1.0;  // the whole equaliser's fade
    int32_t fadeLength_ = 240, glideLength_ = 240;
    double gain_ = 1.0, gainTarget_ = 1.0, gainRatio_ = 1.0;  // linear
    int32_t gainLeft_ = 0;                                     // samples of the glide to go
    double bypass_ = 0.0, bypassTarget_ = 0.0;                 // 1: the delayed input alone
    std::array<BandPins, bandCount> pins_{};
    BandChain chain_;
    Oversampler4x oversampler_;
    std::array<std::array<float, chunkCapacity * Oversampler4x::factor>, 2> work_{};
    // The input of the last delayCapacity samples, oldest first, for the bypass.
    std::array<std::array<float, delayCapacity>, 2> history_{};
};

}  // namespace eqcore
