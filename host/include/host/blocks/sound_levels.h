// How loud a sound is against full scale: its peak and how many samples lie
// over full scale (|x| > 1), which a sound card or an integer file clips.
// Taking samples neither allocates nor locks: a live session's audio thread
// keeps one for what it plays.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace host {

struct SoundLevels {
    float peak = 0.0f;          // the largest |x| taken (a NaN counts as over full scale)
    int64_t overFullScale = 0;  // samples with |x| > overAbove, or NaN
    int64_t samples = 0;

    // `overAbove`: the largest magnitude kept as it is; 1, or just under it
    // where a file of integer samples clips at its largest value.
    void take(std::span<const float> xs, float overAbove = 1.0f) {
        for (const float x : xs) {
            const float a = std::fabs(x);
            if (a > peak) peak = a;
            if (!(a <= overAbove)) ++overFullScale;
        }
        samples += int64_t(xs.size());
    }
    // 20 log10(peak); -inf for silence.
    double peakDbfs() const { return 20.0 * std::log10(double(peak)); }
};

}  // namespace host
