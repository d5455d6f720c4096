/*
 * Level meter block. process tracks an envelope of the input, either peak with exponential release
 * or mean square. onBlockEnd turns the envelope into a 0..1 display value and a dB value, sending
 * each only when it has changed.
 */
#include "host/blocks/level_follower.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

KindDescription LevelFollower::pinTable() {
    KindDescription kind;
    kind.pins = {audioIn(in, "In"), builtinPin(level, "Level", PinType::Float, PinDirection::Out),
                 valueIn(mode, "Mode", PinType::Int), valueIn(release, "Release", PinType::Float),
                 valueIn(rangeDb, "Range dB", PinType::Float),
                 builtinPin(levelDb, "Level dB", PinType::Float, PinDirection::Out)};
    kind.pins.back().unit = "dB";
    kind.pins.back().min = floorDb, kind.pins.back().max = 0.0;
    return kind;
}

LevelFollower::LevelFollower(float sampleRate, int32_t maxBlockSize)
    : BuiltinBlock(pinTable(), sampleRate, maxBlockSize) {
    setRelease(0.3f);
}

void LevelFollower::setRelease(float seconds) {
    const double samples = double(seconds) * double(sampleRate());
    // Per-sample decay: at 48000 Hz and 0.3 s this is exp(−1/14400) ≈ 0.99993. A release of one
    // sample or less, or a non-finite one, gives 0, so the envelope tracks each sample with no
    // hold.
    keep_ = std::isfinite(samples) && samples > 1.0 ? std::exp(-1.0 / samples) : 0.0;
}

void LevelFollower::onValue(int32_t pinIndex, std::span<const uint8_t> bytes) {
    if (bytes.size() != 4) return;
    if (pinIndex == mode) {
        int32_t value;
        std::memcpy(&value, bytes.data(), 4);
        rms_ = value == 1;
    } else if (pinIndex == release) {
        float value;
        std::memcpy(&value, bytes.data(), 4);
        setRelease(value);
    } else if (pinIndex == rangeDb) {
        float value;
        std::memcpy(&value, bytes.data(), 4);
        rangeDb_ = std::isfinite(value) && value > 0.0f ? double(value) : 0.0;
    }
}

void LevelFollower::process(int32_t offset, int32_t count) {
    const float* samples = buffer(in) + offset;
    for (int32_t i = 0; i < count; ++i) {
        // Capping at 1 and skipping non-finite samples keeps the envelope within 0..1.
        const double x = std::min(std::abs(double(samples[i])), 1.0);
        if (!std::isfinite(samples[i])) continue;
        // Mean-square mode moves toward x² by a share of 1 − keep_ per sample. Peak mode jumps to
        // a louder sample and otherwise decays by keep_.
        envelope_ = rms_ ? x * x + (envelope_ - x * x) * keep_ : std::max(x, envelope_ * keep_);
    }
}

float LevelFollower::shown(double linear) const {
    if (rangeDb_ <= 0.0) return float(linear);
    if (linear <= 0.0) return 0.0f;
    const double db = 20.0 * std::log10(linear);
    // With a range, dB maps linearly from −range..0 onto 0..1; a range of 60 and a level of −30 dB
    // give 0.5.
    return float(std::clamp((db + rangeDb_) / rangeDb_, 0.0, 1.0));
}

void LevelFollower::onBlockEnd(int32_t sampleCount) {
    const double linear = std::clamp(rms_ ? std::sqrt(envelope_) : envelope_, 0.0, 1.0);
    // Both values are stamped at the block's last sample, or at 0 for an empty block.
    const int32_t last = std::max(sampleCount - 1, 0);
    if (const float value = shown(linear); value != lastSent_) {
        lastSent_ = value;
        sendFloat(last, level, value);
    }
    // Silence and levels below floorDb read as floorDb, the lowest value the pin table declares.
    const auto db = float(linear > 0.0 ? std::max(20.0 * std::log10(linear), double(floorDb)) : double(floorDb));
    if (db != lastSentDb_) {
        lastSentDb_ = db;
        sendFloat(last, levelDb, db);
    }
}

}  // namespace host
