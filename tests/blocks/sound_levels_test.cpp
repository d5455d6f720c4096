// The levels the host reports for a sound it writes, taken by the writer as
// the file keeps the samples: a float file keeps what lies over full scale,
// a file of integer samples clips it (not wraps it) at its largest value.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_source.h"
#include "host/blocks/file_player.h"
#include "host/blocks/sound_file_writer.h"
#include "host/blocks/sound_levels.h"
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

// A player's reading of the file: what lies at or over a format's largest
// magnitude (which reads back one step below 1 in an integer file) is over.
host::SoundLevels readBack(const std::filesystem::path& file, float rate, bool integer) {
    const auto source = host::AudioSource::open(file.string(), rate);
    std::vector<float> samples(size_t(source.frames()));
    host::SoundLevels levels;
    for (int32_t channel = 0; channel < source.channels(); ++channel) {
        source.read(channel, 0, samples);
        levels.take(samples, integer ? std::nextafter(8388607.0f / 8388608.0f, 0.0f) : 1.0f);
    }
    return levels;
}

TEST(SoundLevels, AWrittenSoundReportsTheOversItsFileKeepsOrClips) {
    constexpr int32_t blockSize = 64, blocks = 20;
    constexpr float rate = 48000.0f;
    const std::filesystem::path dir = std::filesystem::path(SUITE_ARTIFACT_DIR) / "sound_levels";
    std::filesystem::remove_all(dir);
    for (const char* name : {"loud.wav", "loud.flac"}) {
        SCOPED_TRACE(name);
        const bool integer = std::string(name) == "loud.flac";
        host::FilePlayer player(host::AudioSource::open("sine:1000:1.5", rate), rate, blockSize);
        // A ring of 100 frames, which the blocks wrap round: the file is
        // written as the run goes.
        host::SoundFileWriter writer(dir / name, 2, rate, blockSize, 100);
        host::Patch patch;
        patch.addDsp(player);
        patch.addDsp(writer);
        patch.connect(player, host::FilePlayer::left, writer, host::SoundFileWriter::left);
        patch.connect(player, host::FilePlayer::right, writer, host::SoundFileWriter::right);
        int64_t over = 0;
        for (int b = 0; b < blocks; ++b) {
            patch.runBlock(blockSize);
            writer.makeRoom();
            for (int32_t channel : {host::FilePlayer::left, host::FilePlayer::right})
                for (const float x : player.audioBuffer(channel)) over += std::fabs(x) > 1.0f;
        }
        ASSERT_GT(over, 0);
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << "named before it is complete";
        writer.finish();
        EXPECT_EQ(writer.frames(), blockSize * blocks);
        EXPECT_EQ(writer.dropped(), 0);
        const host::SoundLevels collected = writer.levels();
        const host::SoundLevels read = readBack(dir / name, rate, integer);
        EXPECT_EQ(read.samples, int64_t(2) * blockSize * blocks);
        EXPECT_EQ(collected.overFullScale, read.overFullScale) << "the writer counts what the file holds as over";
        if (integer) {
            EXPECT_GE(collected.overFullScale, over) << "each over is clipped to full scale";
            EXPECT_LE(read.peak, 1.0f) << "clipped, not wrapped round";
        } else {
            EXPECT_EQ(collected.overFullScale, over);
            EXPECT_NEAR(read.peakDbfs(), collected.peakDbfs(), 1e-6);
        }
        EXPECT_NEAR(collected.peakDbfs(), 20.0 * std::log10(1.5), 0.01);
    }
}

// The file holds every frame in order, whether the ring is emptied between
// blocks (an offline run) or from another thread while the blocks run (a live
// session's recording).
TEST(SoundFileWriter, TheFileHoldsEveryFrameInOrder) {
    constexpr int32_t blockSize = 64, blocks = 200;
    constexpr float rate = 48000.0f;
    const std::filesystem::path dir = std::filesystem::path(SUITE_ARTIFACT_DIR) / "sound_levels" / "order";
    std::vector<float> expected(size_t(blockSize) * blocks);
    host::AudioSource::open("sine:997:0.5", rate).read(0, 0, expected);
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "drained from another thread" : "drained between blocks");
        const std::filesystem::path file = dir / (threaded ? "threaded.wav" : "between.wav");
        host::FilePlayer player(host::AudioSource::open("sine:997:0.5", rate), rate, blockSize);
        // Between blocks a ring the blocks wrap round; across threads room
        // for the whole run, so that a slow disk drops nothing.
        host::SoundFileWriter writer(file, 1, rate, blockSize, threaded ? blockSize * blocks : 100);
        host::Patch patch;
        patch.addDsp(player);
        patch.addDsp(writer);
        patch.connect(player, host::FilePlayer::left, writer, host::SoundFileWriter::left);
        if (threaded) {
            std::atomic<bool> done{false};
            std::thread audio([&] {
                for (int b = 0; b < blocks; ++b) patch.runBlock(blockSize);
                done = true;
            });
            while (!done) writer.drain();
            audio.join();
        } else {
            for (int b = 0; b < blocks; ++b) patch.runBlock(blockSize), writer.makeRoom();
        }
        writer.finish();
        EXPECT_EQ(writer.dropped(), 0);
        const auto written = host::AudioSource::open(file.string(), rate);
        std::vector<float> read(size_t(written.frames()));
        written.read(0, 0, read);
        EXPECT_TRUE(read == expected) << read.size() << " frames read";
    }
}

// A writer that is never finished leaves no file, complete or not.
TEST(SoundFileWriter, LeavesNothingWhenNotFinished) {
    const std::filesystem::path dir = std::filesystem::path(SUITE_ARTIFACT_DIR) / "sound_levels" / "unfinished";
    std::filesystem::remove_all(dir);
    {
        host::SoundFileWriter writer(dir / "half.wav", 1, 48000.0f, 64, 64);
        host::Patch patch;
        patch.addDsp(writer);
        for (int b = 0; b < 4; ++b) patch.runBlock(64), writer.makeRoom();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
