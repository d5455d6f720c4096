// eqcore's audio path: the band pins made sane, the stereo mode's matrix
// around the band chain, and SAMPLING 4x around both.
//
// TRUE STEREO filters left and right with every band; SPLIT STEREO left
// (routing 1), right (2) or both (3); MID-SIDE mid (1), side (2) or both (3)
// of M = (L + R) / 2, S = (L - R) / 2, turned back into L = M + S, R = M - S.
// While no band runs, the output is the input bit for bit.
//
// A change of stereo mode or sampling fades the whole equaliser to its dry
// input over `fadeSeconds`, switches (the bands' state and the oversampler's
// history start from silence) and fades back in.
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
    // Every band off. A rate that is not a positive finite number leaves the
    // equaliser passing its input.
    void activate(float sampleRate);

    void setStereoMode(int32_t value);
    void setSampling(int32_t value);
    void setBand(int32_t k, const BandPins& pins);

    // `count` samples of the pair; inputs and outputs may not overlap.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count);

    // Samples of delay at the host's rate.
    double latency() const { return sampling_ == Sampling::Quadruple ? Oversampler4x::latency : 0.0; }

private:
    int32_t factor() const { return sampling_ == Sampling::Quadruple ? Oversampler4x::factor : 1; }
    bool switchPending() const { return pendingMode_ != mode_ || pendingSampling_ != sampling_; }
    void applySwitch();
    void resettle(int32_t k);
    void processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count);

    static constexpr int32_t chunkCapacity = Oversampler4x::capacity;

    float sampleRate_ = 0.0f;
    bool usable_ = false;
    bool rendered_ = false;  // audio has run since activation
    StereoMode mode_ = StereoMode::TrueStereo, pendingMode_ = StereoMode::TrueStereo;
    Sampling sampling_ = Sampling::Single, pendingSampling_ = Sampling::Single;
    double wet_ = 1.0, wetTarget_ = 1.0;  // the whole equaliser's fade
    int32_t fadeLength_ = 240;
    std::array<BandPins, bandCount> pins_{};
    BandChain chain_;
    Oversampler4x oversampler_;
    std::array<std::array<float, chunkCapacity * Oversampler4x::factor>, 2> work_{};
};

}  // namespace eqcore
