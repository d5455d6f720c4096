// SAMPLING 4x: the pair of channels taken to four times its rate and back by two
// half-band stages (linear-phase FIR, Kaiser-windowed, about 100 dB of
// stopband), each a factor of two, computed on their non-zero taps only.
//
// Up, a run of bands, and down by the same factor make a time-invariant
// filter as a whole: nothing folds onto other frequencies; what the
// half-bands leave through their transition bands only shapes the response
// above 0.4 of the host's rate, where the pass bands end.
//
// The first stage (K = 34) keeps the response flat to 20 kHz at 44.1 kHz
// (within 0.001 dB) with images 99 dB down; the second (K = 5) works an
// octave further from its transition band.
//
// Latency (both directions together): a stage of half-length K adds
// 2K + 1/2 samples at its lower rate, so the first stage 68.5 and the second
// 10.5 at twice the rate, 5.25 at the host's; one sample of delay at four
// times the rate (0.25) makes it a whole 74 samples at the host's rate
// (`latency`), which hosts compensate exactly. SAMPLING 1x adds none.
//
// Nothing allocates; histories are members.
#pragma once

#include <array>
#include <cstdint>

#include "pair.h"

namespace eqcore {

using StereoSample = Pair;

// One factor-2 stage for both channels. Taps: the half-band's taps at odd
// distances 1, 3, .., 2K + 1 from its centre (the centre tap is 1/2, the
// even distances 0).
template <int32_t K>
class HalfBand {
public:
    HalfBand();
    void reset();
    // `count` samples in, 2 count out.
    void up(const StereoSample* in, int32_t count, StereoSample* out);
    // 2 count samples in, `count` out.
    void down(const StereoSample* in, int32_t count, StereoSample* out);

    static constexpr double latency = 2.0 * K + 0.5;  // samples at the lower rate

private:
    static constexpr int32_t upLength = 2 * K + 2;    // inputs one output pair needs
    static constexpr int32_t downLength = 4 * K + 3;  // inputs one output needs
    std::array<double, K + 1> taps_{};
    // Histories stored twice over, so that the last `length` samples always
    // lie in one run: newest at [at + length - 1].
    std::array<StereoSample, 2 * upLength> upHistory_{};
    std::array<StereoSample, 2 * downLength> downHistory_{};
    int32_t upAt_ = 0, downAt_ = 0;
};

class Oversampler4x {
public:
    static constexpr int32_t factor = 4;
    static constexpr double latency = HalfBand<34>::latency + HalfBand<5>::latency / 2.0 + 0.25;  // host samples
    static constexpr int32_t capacity = 256;

    void reset();
    // `count` samples (at most `capacity`) of each channel in, 4 count out.
    void up(const float* left, const float* right, int32_t count, float* first, float* second);
    // 4 count samples of each channel in, `count` (at most `capacity`) out.
    void down(const float* first, const float* second, int32_t count, float* left, float* right);

private:
    HalfBand<34> firstUp_, firstDown_;
    StereoSample held_{};  // the last sample up at four times the rate, heard one sample late
    HalfBand<5> secondUp_, secondDown_;
    std::array<StereoSample, capacity> base_{};
    std::array<StereoSample, 2 * capacity> middle_{};
    std::array<StereoSample, 4 * capacity> top_{};
};

}  // namespace eqcore
