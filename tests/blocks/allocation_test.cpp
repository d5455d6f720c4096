// The host's player and equaliser allocate nothing once they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "allocation_counter.h"
#include "host/blocks/equaliser.h"
#include "host/blocks/file_player.h"
#include "host/blocks/level_follower.h"

namespace {

TEST(BlocksAllocation, PlayerEqualiserAndFollowerAllocateNothingAfterActivation) {
    constexpr int32_t blockSize = 256;
    host::FilePlayer player(host::AudioSource::open("sine:1000:0.5", 48000.0f), 48000.0f, blockSize);
    host::Equaliser eq(48000.0f, blockSize);
    host::LevelFollower follower(48000.0f, blockSize);
    player.activate();
    eq.activate();
    follower.activate();
    float level = 0.0f;
    follower.setListener([&](const host::SentPinValue& sent) { std::memcpy(&level, sent.bytes.data(), 4); });
    // Every band on, changed again in every block.
    host::EventList changes, none;
    for (int32_t band = 0; band < host::Equaliser::bands; ++band) {
        const int32_t first = host::Equaliser::firstBandPin + band * host::Equaliser::pinsPerBand;
        changes.value(band, first + host::Equaliser::Type, band % 7)
            .value(band, first + host::Equaliser::Frequency, 100.0f * float(band + 1))
            .value(band, first + host::Equaliser::Bandwidth, 1.0f)
            .value(band, first + host::Equaliser::Gain, 3.0f)
            .value(band, first + host::Equaliser::Order, 3)
            .value(band, first + host::Equaliser::Routing, 1 + band % 3)
            .value(band, first + host::Equaliser::Active, 1);
    }
    changes.value(0, host::Equaliser::stereoModePin, 2);
    changes.head();  // links the list before counting
    testing_support::AllocationCounter counter;
    for (int block = 0; block < 50; ++block) {
        player.runBlock(blockSize, none);
        std::copy_n(player.audioBuffer(host::FilePlayer::left).begin(), blockSize,
                    eq.audioBuffer(host::Equaliser::leftIn).begin());
        std::copy_n(player.audioBuffer(host::FilePlayer::right).begin(), blockSize,
                    eq.audioBuffer(host::Equaliser::rightIn).begin());
        eq.runBlock(blockSize, changes);
        std::copy_n(player.audioBuffer(host::FilePlayer::left).begin(), blockSize,
                    follower.audioBuffer(host::LevelFollower::in).begin());
        follower.runBlock(blockSize, none);
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_NEAR(level, 0.5f, 0.01f);  // the tone's peak
}

}  // namespace
