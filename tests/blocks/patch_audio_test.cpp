// Audio through a Patch: an output copied into the inputs connected to it,
// several outputs into one input summed, in the order the nodes were added.
#include <gtest/gtest.h>

#include "host/blocks/equaliser.h"
#include "host/blocks/file_player.h"
#include "host/patch.h"

namespace {

TEST(PatchAudio, SumsTheOutputsConnectedToAnInput) {
    constexpr int32_t blockSize = 64;
    host::FilePlayer first(host::AudioSource::open("sine:1000:0.25", 48000.0f), 48000.0f, blockSize);
    host::FilePlayer second(host::AudioSource::open("sine:1000:0.5", 48000.0f), 48000.0f, blockSize);
    host::Equaliser eq(48000.0f, blockSize);  // no band on: its outputs are its inputs
    host::Patch patch;
    patch.addDsp(first);
    patch.addDsp(second);
    patch.addDsp(eq);
    patch.connect(first, host::FilePlayer::left, eq, host::Equaliser::leftIn);
    patch.connect(second, host::FilePlayer::left, eq, host::Equaliser::leftIn);
    patch.connect(second, host::FilePlayer::right, eq, host::Equaliser::rightIn);
    for (int block = 0; block < 3; ++block) {
        patch.runBlock(blockSize);
        const auto a = first.audioBuffer(host::FilePlayer::left), b = second.audioBuffer(host::FilePlayer::left);
        const auto left = eq.audioBuffer(host::Equaliser::leftOut), right = eq.audioBuffer(host::Equaliser::rightOut);
        for (int32_t i = 0; i < blockSize; ++i) {
            ASSERT_EQ(left[size_t(i)], a[size_t(i)] + b[size_t(i)]) << "block " << block << " sample " << i;
            ASSERT_EQ(right[size_t(i)], b[size_t(i)]);
        }
    }
}

}  // namespace
