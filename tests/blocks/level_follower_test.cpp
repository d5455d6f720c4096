// The host's level follower: the linear level, or decibels mapped onto a
// meter's height by its "Range dB"; and always the level in dB on "Level dB".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/blocks/file_player.h"
#include "host/blocks/level_follower.h"
#include "host/event_list.h"

namespace {

TEST(LevelFollower, SendsTheLinearLevelOrDecibelsOverItsRange) {
    struct Case {
        const char* source;
        float rangeDb;
        float expected;
        float expectedDb;  // on "Level dB", whatever the range
    };
    const auto db = [](double linear) { return float(20.0 * std::log10(linear)); };
    const Case cases[] = {
        {"sine:1000:0.5", 0.0f, 0.5f, db(0.5)},
        {"sine:1000:0.5", 60.0f, float((60.0 + 20.0 * std::log10(0.5)) / 60.0), db(0.5)},  // -6.02 dB: 0.90
        {"sine:1000:1", 60.0f, 1.0f, 0.0f},
        {"sine:1000:1.5", 60.0f, 1.0f, 0.0f},                                           // over full scale: the top
        {"sine:1000:0.0005", 60.0f, 0.0f, db(0.0005)},                                  // -66 dB: below the range
        {"sine:1000:0.01", 40.0f, float((40.0 + 20.0 * std::log10(0.01)) / 40.0), db(0.01)},  // -40 dB of 40: 0
        {"sine:1000:0.1", -5.0f, 0.1f, db(0.1)},                                        // no usable range: linear
        {"silence", 0.0f, 0.0f, host::LevelFollower::floorDb},                          // silence: the floor
    };
    constexpr int32_t blockSize = 256;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " range " + std::to_string(c.rangeDb));
        host::FilePlayer player(host::AudioSource::open(c.source, 48000.0f), 48000.0f, blockSize);
        host::LevelFollower follower(48000.0f, blockSize);
        player.activate();
        follower.activate();
        float level = -1.0f, levelDb = 1.0f;
        follower.setListener([&](const host::SentPinValue& sent) {
            std::memcpy(sent.pinIndex == host::LevelFollower::level ? &level : &levelDb, sent.bytes.data(), 4);
        });
        host::EventList range, none;
        range.value(0, host::LevelFollower::rangeDb, c.rangeDb);
        for (int b = 0; b < 20; ++b) {
            player.runBlock(blockSize, none);
            std::copy_n(player.audioBuffer(host::FilePlayer::left).begin(), blockSize,
                        follower.audioBuffer(host::LevelFollower::in).begin());
            follower.runBlock(blockSize, b == 0 ? range : none);
        }
        EXPECT_NEAR(level, c.expected, 1e-3f);
        EXPECT_NEAR(levelDb, c.expectedDb, 0.03f);  // the peak as sampled, 1e-3 below a sine's
    }
}

}  // namespace
