#include "equaliser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eqcore {

void Equaliser::activate(float sampleRate) {
    sampleRate_ = sampleRate;
    usable_ = std::isfinite(sampleRate) && sampleRate > 0.0f;
    rendered_ = false;
    wet_ = wetTarget_ = 1.0;
    fadeLength_ = usable_ ? std::max(1, int32_t(std::min(fadeSeconds * double(sampleRate), 1e6))) : 1;
    applySwitch();
}

// Takes the pending stereo mode and sampling, from silence.
void Equaliser::applySwitch() {
    mode_ = pendingMode_;
    sampling_ = pendingSampling_;
    chain_.reset(double(sampleRate_) * factor(), mode_);
    oversampler_.reset();
    for (int32_t k = 0; k < bandCount; ++k) resettle(k);
}

void Equaliser::resettle(int32_t k) {
    if (!usable_) return;
    chain_.setBand(k, sanitised(pins_[size_t(k)], double(sampleRate_) * factor(), defaultBands[size_t(k)]), true);
}

void Equaliser::setStereoMode(int32_t value) {
    pendingMode_ = sanitisedStereoMode(value);
    if (!rendered_) applySwitch();
}

void Equaliser::setSampling(int32_t value) {
    pendingSampling_ = sanitisedSampling(value);
    if (!rendered_) applySwitch();
}

void Equaliser::setBand(int32_t k, const BandPins& pins) {
    if (k < 0 || k >= bandCount) return;
    pins_[size_t(k)] = pins;
    if (usable_) chain_.setBand(k, sanitised(pins, double(sampleRate_) * factor(), defaultBands[size_t(k)]), !rendered_);
}

void Equaliser::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count) {
    if (count <= 0) return;
    rendered_ = true;
    if (switchPending()) wetTarget_ = 0.0;
    for (int32_t done = 0; done < count;) {
        if (wet_ == 0.0 && switchPending()) {
            applySwitch();
            wetTarget_ = 1.0;
        }
        const bool moving = chain_.moving() || wet_ != wetTarget_;
        const bool silent = !moving && chain_.idle() && sampling_ == Sampling::Single;
        if (silent) {
            std::memcpy(outLeft + done, inLeft + done, size_t(count - done) * sizeof(float));
            std::memcpy(outRight + done, inRight + done, size_t(count - done) * sizeof(float));
            return;
        }
        const int32_t n = std::min(chunkCapacity, count - done);
        processChunk(inLeft + done, inRight + done, outLeft + done, outRight + done, n);
        done += n;
    }
}

void Equaliser::processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             int32_t count) {
    const int32_t n = count * factor();
    const bool quadruple = sampling_ == Sampling::Quadruple;
    // At 1x the bands run in the output buffers themselves.
    float* first = quadruple ? work_[0].data() : outLeft;
    float* second = quadruple ? work_[1].data() : outRight;
    if (quadruple) {
        oversampler_.up(inLeft, inRight, count, first, second);
    } else {
        std::memcpy(first, inLeft, size_t(count) * sizeof(float));
        std::memcpy(second, inRight, size_t(count) * sizeof(float));
    }
    const bool midSide = mode_ == StereoMode::MidSide;
    if (midSide)
        for (int32_t i = 0; i < n; ++i) {
            const float l = first[i], r = second[i];
            first[i] = 0.5f * (l + r);
            second[i] = 0.5f * (l - r);
        }
    chain_.run(first, second, n);
    if (midSide)
        for (int32_t i = 0; i < n; ++i) {
            const float m = first[i], s = second[i];
            first[i] = m + s;
            second[i] = m - s;
        }
    if (quadruple) oversampler_.down(first, second, count, outLeft, outRight);
    if (wet_ == 1.0 && wetTarget_ == 1.0) return;
    // The whole equaliser fading: out = in + wet (equalised - in).
    const double reach = double(count) / double(fadeLength_);
    const double end = wetTarget_ > wet_ ? std::min(wetTarget_, wet_ + reach) : std::max(wetTarget_, wet_ - reach);
    const double step = (end - wet_) / double(count);
    for (int32_t i = 0; i < count; ++i) {
        const double wet = wet_ + step * double(i);
        outLeft[i] = float(double(inLeft[i]) + wet * (double(outLeft[i]) - double(inLeft[i])));
        outRight[i] = float(double(inRight[i]) + wet * (double(outRight[i]) - double(inRight[i])));
    }
    wet_ = end;
}

}  // namespace eqcore
