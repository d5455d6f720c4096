// The levels the host reports for a sound it writes: the writer's own (the
// samples before any conversion) and those read back from the file, where
// integer samples over full scale are clipped, not wrapped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "host/blocks/file_player.h"
#include "host/blocks/sound_file_writer.h"
#include "host/blocks/sound_levels.h"
#include "host/error.h"
#include "host/patch.h"

namespace {

TEST(SoundLevels, PeakAndSamplesOverFullScale) {
    host::SoundLevels levels;
    EXPECT_TRUE(std::isinf(levels.peakDbfs()));
    const float xs[] = {0.5f, -1.0f, 1.0f, -1.5f, 1.25f, 0.0f};
    levels.take(xs);
    EXPECT_EQ(levels.samples, 6);
    EXPECT_EQ(levels.overFullScale, 2);  // full scale itself is not over it
    EXPECT_NEAR(levels.peakDbfs(), 20.0 * std::log10(1.5), 1e-6);
    const float nan[] = {std::nanf("")};
    levels.take(nan);
    EXPECT_EQ(levels.overFullScale, 3);
}

TEST(SoundLevels, AWrittenSoundReportsItsOversAndItsFileClipsThem) {
    constexpr int32_t blockSize = 64, blocks = 20;
    constexpr float rate = 48000.0f;
    const std::filesystem::path dir = std::filesystem::path(SUITE_ARTIFACT_DIR) / "sound_levels";
    for (const char* name : {"loud.wav", "loud.flac"}) {
        SCOPED_TRACE(name);
        host::FilePlayer player(host::AudioSource::open("sine:1000:1.5", rate), rate, blockSize);
        host::SoundFileWriter writer(dir / name, 2, blockSize * blocks, rate, blockSize);
        host::Patch patch;
        patch.addDsp(player);
        patch.addDsp(writer);
        patch.connect(player, host::FilePlayer::left, writer, host::SoundFileWriter::left);
        patch.connect(player, host::FilePlayer::right, writer, host::SoundFileWriter::right);
        int64_t over = 0;
        for (int b = 0; b < blocks; ++b) {
            patch.runBlock(blockSize);
            for (int32_t channel : {host::FilePlayer::left, host::FilePlayer::right})
                for (const float x : player.audioBuffer(channel)) over += std::fabs(x) > 1.0f;
        }
        ASSERT_GT(over, 0);
        const host::SoundLevels collected = writer.levels();
        EXPECT_EQ(collected.overFullScale, over);
        EXPECT_NEAR(collected.peakDbfs(), 20.0 * std::log10(1.5), 0.01);
        writer.write();
        const host::SoundLevels read = host::soundFileLevels(dir / name);
        EXPECT_EQ(read.samples, int64_t(2) * blockSize * blocks);
        EXPECT_EQ(read.overFullScale, over) << "each over is kept (float) or clipped to full scale (integers)";
        if (std::string(name) == "loud.flac") EXPECT_LE(read.peak, 1.0f) << "clipped, not wrapped round";
        else EXPECT_NEAR(read.peakDbfs(), collected.peakDbfs(), 1e-6);
    }
    EXPECT_THROW(host::soundFileLevels(dir / "missing.wav"), host::HostError);
}

}  // namespace
