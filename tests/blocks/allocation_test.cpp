// The host's player, level follower and sound file writer allocate nothing
// once they run, and a run's memory does not grow with its length.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "allocation_counter.h"
#include "host/blocks/file_player.h"
#include "host/blocks/level_follower.h"
#include "host/blocks/sound_file_writer.h"
#include "host/patch_file.h"
#include "host/patch_run.h"
#include "plugins.h"

namespace {

TEST(BlocksAllocation, PlayerFollowerAndWriterAllocateNothingAfterActivation) {
    constexpr int32_t blockSize = 256;
    host::FilePlayer player(host::AudioSource::open("sine:1000:0.5", 48000.0f), 48000.0f, blockSize);
    host::LevelFollower follower(48000.0f, blockSize);
    // The writer's side of the audio thread: its ring, never the disk.
    host::SoundFileWriter writer(std::filesystem::path(SUITE_ARTIFACT_DIR) / "blocks_allocation.wav", 1, 48000.0f,
                                 blockSize, 4 * blockSize);
    player.activate();
    follower.activate();
    writer.activate();
    float level = 0.0f;
    follower.setListener([&](const host::SentPinValue& sent) {
        if (sent.pinIndex == host::LevelFollower::level) std::memcpy(&level, sent.bytes.data(), 4);
    });
    host::EventList none;
    testing_support::AllocationCounter counter;
    for (int block = 0; block < 50; ++block) {
        player.runBlock(blockSize, none);
        std::copy_n(player.audioBuffer(host::FilePlayer::left).begin(), blockSize,
                    follower.audioBuffer(host::LevelFollower::in).begin());
        follower.runBlock(blockSize, none);
        std::copy_n(player.audioBuffer(host::FilePlayer::left).begin(), blockSize,
                    writer.audioBuffer(host::SoundFileWriter::left).begin());
        writer.runBlock(blockSize, none);  // never drained here: the ring fills, then frames are dropped
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_NEAR(level, 0.5f, 0.01f);  // the tone's peak
    EXPECT_EQ(writer.frames(), 4 * blockSize);
    EXPECT_EQ(writer.dropped(), 46 * blockSize);
}

// The counter sees the locks a real-time path must not take: a mutex and a
// read-write lock, each taken once.
TEST(AllocationCounter, CountsTheLocksTaken) {
    if (!host::AllocationCounter::countsLocks()) GTEST_SKIP() << "the sanitizers watch the locks here: not counted";
    std::mutex mutex;
    std::shared_mutex shared;
    const host::AllocationCounter counter;
    { const std::lock_guard hold(mutex); }
    { const std::shared_lock hold(shared); }
    EXPECT_EQ(counter.locks(), 2);
}

// The heap in use: glibc's small blocks and those it maps on their own.
int64_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

// A sound capture goes to its file as the run goes: a run of 40 s holds no
// more than one of 1 s (held whole, 40 s of stereo would be 15 MB).
TEST(BlocksMemory, ARunsHeapDoesNotGrowWithItsLength) {
    if (!host::AllocationCounter::countsMallocFamily())
        GTEST_SKIP() << "the sanitizers own the allocator here: glibc's figures do not see the heap";
    const auto heapOfRun = [](int seconds) {
        const auto patch = host::PatchFile::parse(
            "{ \"sampleRate\": 48000, \"duration\": " + std::to_string(seconds) +
                ", \"blocks\": { \"tone\": { \"builtin\": \"player\", \"file\": \"sine:440:0.5\" } },"
                " \"captures\": [ { \"sound\": [\"tone.Left\", \"tone.Right\"], \"file\": \"tone.wav\" } ] }",
            "memory.json");
        const int64_t before = heapInUse();
        host::PatchRun run(patch, testing_support::patchRunOptions("blocks_memory"));
        const host::RunSummary summary = run.run();
        EXPECT_EQ(summary.samples, int64_t(seconds) * 48000);
        return heapInUse() - before;  // with the run and its writer still alive
    };
    const int64_t shortRun = heapOfRun(1), longRun = heapOfRun(40);
    EXPECT_LT(longRun - shortRun, int64_t(1) << 20) << "1 s: " << shortRun << " bytes, 40 s: " << longRun << " bytes";
}

}  // namespace
