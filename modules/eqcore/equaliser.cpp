/*
 * Runs the stereo equaliser in chunks of at most chunkCapacity samples and sends each chunk down
 * one of two paths: a straight copy when nothing would change the sound, or processChunk (stereo
 * matrix, oversampling, bands, fade, gain, bypass). Changes of stereo mode and sampling are held
 * as pending once audio has run, and process applies them only when the whole-equaliser fade has
 * reached fully dry. Before the first process call, setters take effect at once. The input history
 * that the delayed bypass reads is updated after every chunk, on both paths.
 */
#include "equaliser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "portmath/portmath.h"

namespace eqcore {

void Equaliser::activate(float sampleRate) {
    sampleRate_ = sampleRate;
    usable_ = std::isfinite(sampleRate) && sampleRate > 0.0f;
    rendered_ = false;
    wet_ = wetTarget_ = 1.0;
    const auto samples = [this](double seconds) {
        // Capped at 1e6 so the int32 conversion cannot overflow, and at least 1 so later divisions
        // by the length are safe; for example, 0.005 s at 48000 Hz gives 240 samples.
        return usable_ ? std::max(1, int32_t(std::min(seconds * double(sampleRate_), 1e6))) : 1;
    };
    fadeLength_ = samples(fadeSeconds);
    glideLength_ = samples(glideSeconds);
    gain_ = gainTarget_;
    gainLeft_ = 0;
    bypass_ = bypassTarget_;
    for (auto& channel : history_) channel.fill(0.0f);
    applySwitch();
}

// Takes the pending stereo mode and sampling, from silence.
void Equaliser::applySwitch() {
    mode_ = pendingMode_;
    sampling_ = pendingSampling_;
    // The chain runs at the oversampled rate, so at 4x its filters are designed for four times the
    // host's rate.
    chain_.reset(double(sampleRate_) * factor(), mode_);
    oversampler_.reset();
    for (int32_t k = 0; k < bandCount; ++k) resettle(k);
}

void Equaliser::resettle(int32_t k) {
    if (!usable_) return;
    // Uses the same flag that setBand passes before any audio has run, so each band restarts in
    // its settled state.
    chain_.setBand(k, sanitised(pins_[size_t(k)], defaultBands[size_t(k)]), true);
}

void Equaliser::setStereoMode(int32_t value) {
    pendingMode_ = sanitisedStereoMode(value);
    // After the first render, the switch waits in process until the fade reaches fully dry.
    if (!rendered_) applySwitch();
}

void Equaliser::setSampling(int32_t value) {
    pendingSampling_ = sanitisedSampling(value);
    if (!rendered_) applySwitch();
}

void Equaliser::setBand(int32_t k, const BandPins& pins) {
    if (k < 0 || k >= bandCount) return;
    pins_[size_t(k)] = pins;
    if (usable_) chain_.setBand(k, sanitised(pins, defaultBands[size_t(k)]), !rendered_);
}

void Equaliser::setOutputGain(float decibels) {
    const double db = std::isnan(decibels) ? defaultOutputGain : std::clamp(double(decibels), outputGainMin, outputGainMax);
    // exp10 is always positive, so the log2 of the ratio below is defined.
    gainTarget_ = portmath::exp10(db / 20.0);
    if (!rendered_) {
        gain_ = gainTarget_;
        gainLeft_ = 0;
        return;
    }
    gainLeft_ = glideLength_;
    // A constant ratio per sample, so gain_ times gainRatio_ to the power glideLength_ equals
    // gainTarget_; for example, 1.0 to 2.0 over 240 samples uses 2^(1/240).
    gainRatio_ = portmath::exp2(portmath::log2(gainTarget_ / gain_) / double(glideLength_));
}

void Equaliser::setBypass(bool on) {
    bypassTarget_ = on ? 1.0 : 0.0;
    if (!rendered_) bypass_ = bypassTarget_;
}

// Nothing to do: the output is the input.
bool Equaliser::plain() const {
    return chain_.idle() && wet_ == wetTarget_ && sampling_ == Sampling::Single && gainLeft_ == 0 &&
           gain_ == 1.0 && bypass_ == bypassTarget_;
}

void Equaliser::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t count) {
    if (count <= 0) return;
    rendered_ = true;
    // Starts the fade to dry; the switch is applied once wet_ reaches 0.
    if (switchPending()) wetTarget_ = 0.0;
    for (int32_t done = 0; done < count;) {
        if (wet_ == 0.0 && switchPending()) {
            applySwitch();
            wetTarget_ = 1.0;
        }
        const int32_t n = std::min(chunkCapacity, count - done);
        // A pending switch forces processChunk so that the fade to dry can advance.
        if (plain() && !switchPending()) {
            std::memcpy(outLeft + done, inLeft + done, size_t(n) * sizeof(float));
            std::memcpy(outRight + done, inRight + done, size_t(n) * sizeof(float));
        } else {
            processChunk(inLeft + done, inRight + done, outLeft + done, outRight + done, n);
        }
        // Runs on both paths so the bypass always sees a continuous input history.
        remember(inLeft + done, inRight + done, n);
        done += n;
    }
}

void Equaliser::processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             int32_t count) {
    // The bands see factor() times as many samples as the host supplies.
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
            const double m = first[i], s = second[i];
            first[i] = toSample(m + s);
            second[i] = toSample(m - s);
        }
    if (quadruple) oversampler_.down(first, second, count, outLeft, outRight);
    if (wet_ != 1.0 || wetTarget_ != 1.0) {
        // The whole equaliser fading: out = in + wet (equalised - in).
        const double reach = double(count) / double(fadeLength_);
        const double end =
            wetTarget_ > wet_ ? std::min(wetTarget_, wet_ + reach) : std::max(wetTarget_, wet_ - reach);
        const double step = (end - wet_) / double(count);
        for (int32_t i = 0; i < count; ++i) {
            const double wet = wet_ + step * double(i);
            outLeft[i] = toSample(double(inLeft[i]) + wet * (double(outLeft[i]) - double(inLeft[i])));
            outRight[i] = toSample(double(inRight[i]) + wet * (double(outRight[i]) - double(inRight[i])));
        }
        wet_ = end;
    }
    // The gain follows the fade, and the bypass comes last, so the delayed dry signal is never
    // scaled by the output gain.
    applyGain(outLeft, outRight, count);
    applyBypass(inLeft, inRight, outLeft, outRight, count);
}

void Equaliser::applyGain(float* left, float* right, int32_t count) {
    if (gainLeft_ == 0 && gain_ == 1.0) return;
    for (int32_t i = 0; i < count; ++i) {
        // The last step sets gain_ to gainTarget_ exactly, so rounding in the repeated products
        // cannot leave it off target.
        if (gainLeft_ > 0) gain_ = --gainLeft_ == 0 ? gainTarget_ : gain_ * gainRatio_;
        left[i] = toSample(gain_ * double(left[i]));
        right[i] = toSample(gain_ * double(right[i]));
    }
}

// Keeps the last delayCapacity input samples, oldest first.
void Equaliser::remember(const float* left, const float* right, int32_t count) {
    // For a count of 256, nothing is kept and the last 128 inputs are copied; for a count of 50,
    // the newest 78 old samples move to the front and the 50 new ones follow.
    const int32_t kept = std::max(0, delayCapacity - count), taken = std::min(count, delayCapacity);
    for (auto* channel : {&history_[0], &history_[1]}) {
        std::memmove(channel->data(), channel->data() + (delayCapacity - kept), size_t(kept) * sizeof(float));
        std::memcpy(channel->data() + kept, (channel == &history_[0] ? left : right) + (count - taken),
                    size_t(taken) * sizeof(float));
    }
}

// out = (1 - bypass) equalised + bypass (input delayed by the latency).
void Equaliser::applyBypass(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            int32_t count) {
    if (bypass_ == 0.0 && bypassTarget_ == 0.0) return;
    // At 1x the delay is 0, so every dry sample comes from this chunk; at 4x it is 74, below
    // delayCapacity.
    const auto delay = int32_t(latency());
    const double step = 1.0 / double(fadeLength_);
    for (int32_t i = 0; i < count; ++i) {
        // The sample `delay` before input i: in this chunk, or in the history.
        float dryLeft = 0.0f, dryRight = 0.0f;
        if (i >= delay) {
            dryLeft = inLeft[i - delay], dryRight = inRight[i - delay];
        } else {
            // The history still holds the samples before this chunk, because remember runs after
            // processChunk; for i = 0 and a delay of 74, this gives index 54.
            const auto at = size_t(delayCapacity - (delay - i));
            dryLeft = history_[0][at], dryRight = history_[1][at];
        }
        // Moves 1 / fadeLength_ per sample toward the target, stopping exactly on it, so the exact
        // 1.0 branch is reached.
        bypass_ = bypassTarget_ > bypass_ ? std::min(bypassTarget_, bypass_ + step)
                                          : std::max(bypassTarget_, bypass_ - step);
        if (bypass_ == 1.0) {
            outLeft[i] = dryLeft, outRight[i] = dryRight;
        } else if (bypass_ > 0.0) {
            outLeft[i] = toSample(double(outLeft[i]) + bypass_ * (double(dryLeft) - double(outLeft[i])));
            outRight[i] = toSample(double(outRight[i]) + bypass_ * (double(dryRight) - double(outRight[i])));
        }
    }
}

}  // namespace eqcore
