// Audio through a Patch: an output copied into the inputs connected to it,
// several outputs into one input summed, in the order the nodes were added.
#include <gtest/gtest.h>

#include <algorithm>

#include "equaliser_bands.h"
#include "host/blocks/file_player.h"
#include "host/patch.h"

namespace {

TEST(PatchAudio, SumsTheOutputsConnectedToAnInput) {
    constexpr int32_t blockSize = 64;
    host::FilePlayer first(host::AudioSource::open("sine:1000:0.25", 48000.0f), 48000.0f, blockSize);
    host::FilePlayer second(host::AudioSource::open("sine:1000:0.5", 48000.0f), 48000.0f, blockSize);
    auto eqcore = testing_support::openEqcore(48000.0f, blockSize);  // no band on: its outputs are its inputs
    auto& eq = *eqcore;
    namespace eqpins = testing_support::eqpins;
    host::Patch patch;
    patch.addDsp(first);
    patch.addDsp(second);
    patch.addDsp(eq);
    patch.connect(first, host::FilePlayer::left, eq, eqpins::leftIn);
    patch.connect(second, host::FilePlayer::left, eq, eqpins::leftIn);
    patch.connect(second, host::FilePlayer::right, eq, eqpins::rightIn);
    for (int block = 0; block < 3; ++block) {
        patch.runBlock(blockSize);
        const auto a = first.audioBuffer(host::FilePlayer::left), b = second.audioBuffer(host::FilePlayer::left);
        const auto left = eq.audioBuffer(eqpins::leftOut), right = eq.audioBuffer(eqpins::rightOut);
        for (int32_t i = 0; i < blockSize; ++i) {
            ASSERT_EQ(left[size_t(i)], a[size_t(i)] + b[size_t(i)]) << "block " << block << " sample " << i;
            ASSERT_EQ(right[size_t(i)], b[size_t(i)]);
        }
    }
}

// A looping player reads on from the file's start in the block that runs
// over its end, and the same sample comes back one file length later.
TEST(FilePlayer, LoopingStartsTheFileAgainWithinABlock) {
    constexpr int32_t blockSize = 256;
    host::AudioSource source = host::AudioSource::open("/usr/share/sonic-pi/samples/tabla_ke1.flac", 44100.0f);
    const int64_t frames = source.frames();
    ASSERT_GT(frames, blockSize);
    ASSERT_NE(frames % blockSize, 0) << "the end must fall inside a block";
    host::FilePlayer player(std::move(source), 44100.0f, blockSize);
    player.setLooping(true);
    player.activate();
    std::vector<float> played;
    host::EventList events;
    while (int64_t(played.size()) < 2 * frames + blockSize) {
        player.runBlock(blockSize, events);
        const auto left = player.audioBuffer(host::FilePlayer::left).first(blockSize);
        played.insert(played.end(), left.begin(), left.end());
    }
    std::vector<float> once(static_cast<size_t>(frames));
    player.source().read(host::FilePlayer::left, 0, once);
    for (int64_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_TRUE(std::equal(once.begin(), once.end(), played.begin() + pass * frames));
    }
}

}  // namespace
