// The host's level follower, for the level pins of a meter: the level of its
// audio input "In" (pin 0) as 0..1 on "Level" (pin 1), sent at the end of
// every block in which it changed. "Mode" (pin 2): 0 peak (rises at once to
// the largest magnitude, falls back exponentially), 1 RMS (the mean square
// followed exponentially both ways). "Release" (pin 3, seconds, default 0.3):
// the time to fall to 1/e. "Range dB" (pin 4, default 0): above 0, the level
// is sent in decibels mapped onto 0..1 as a meter shows it, -range dB at 0
// and 0 dB (full scale) at 1 (60: -60..0 dB); 0 sends the linear level.
// Input above 1 reads as 1; NaN and infinite samples are skipped.
#pragma once

#include "host/blocks/builtin_block.h"

namespace host {

class LevelFollower final : public BuiltinBlock {
public:
    static constexpr int32_t in = 0, level = 1, mode = 2, release = 3, rangeDb = 4, levelDb = 5;
    // The quietest level sent on `Level dB` (silence is sent as this).
    static constexpr float floorDb = -120.0f;
    LevelFollower(float sampleRate, int32_t maxBlockSize);
    static KindDescription pinTable();

private:
    void onValue(int32_t pinIndex, std::span<const uint8_t> bytes) override;
    void process(int32_t offset, int32_t count) override;
    void onBlockEnd(int32_t sampleCount) override;
    void setRelease(float seconds);
    // The level sent for a linear one (0..1), by the range.
    float shown(double linear) const;

    bool rms_ = false;
    double keep_ = 0.0;      // per sample: what is kept of the last value
    double envelope_ = 0.0;  // peak magnitude, or mean square
    float lastSent_ = -1.0f, lastSentDb_ = 1.0f;
    double rangeDb_ = 0.0;   // 0: linear; otherwise decibels below full scale shown
};

}  // namespace host
