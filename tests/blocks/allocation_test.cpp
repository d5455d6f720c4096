// The host's player and level follower allocate nothing once they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "allocation_counter.h"
#include "host/blocks/file_player.h"
#include "host/blocks/level_follower.h"

namespace {

TEST(BlocksAllocation, PlayerAndFollowerAllocateNothingAfterActivation) {
    constexpr int32_t blockSize = 256;
    host::FilePlayer player(host::AudioSource::open("sine:1000:0.5", 48000.0f), 48000.0f, blockSize);
    host::LevelFollower follower(48000.0f, blockSize);
    player.activate();
    follower.activate();
    float level = 0.0f;
    follower.setListener([&](const host::SentPinValue& sent) { std::memcpy(&level, sent.bytes.data(), 4); });
    host::EventList none;
    testing_support::AllocationCounter counter;
    for (int block = 0; block < 50; ++block) {
        player.runBlock(blockSize, none);
        std::copy_n(player.audioBuffer(host::FilePlayer::left).begin(), blockSize,
                    follower.audioBuffer(host::LevelFollower::in).begin());
        follower.runBlock(blockSize, none);
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_NEAR(level, 0.5f, 0.01f);  // the tone's peak
}

}  // namespace
