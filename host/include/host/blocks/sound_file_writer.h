// The host's sound file writer: takes its audio inputs "Left" (pin 0) and
// "Right" (pin 1) block by block and writes them as one sound file (32-bit
// float WAV, or what the file name's extension asks libsndfile for: .flac,
// .aiff, .ogg).
//
// The file is opened under a temporary name when the writer is made, filled
// as the run goes and named when finished (see OutputFile): a writer destroyed
// unfinished leaves nothing behind. The blocks' samples go into a ring of a
// fixed number of frames, made before the first block, and another side
// empties it into the file: an offline run between its blocks (makeRoom), a
// live session from its user-interface thread while the audio thread goes on
// (drain), so that the audio thread never waits for a disk. Either way the
// memory does not grow with the run's length. Frames that find the ring full
// are dropped (and counted).
//
// Threads: the blocks run on one thread (the audio side); drain and makeRoom
// on one other or the same; finish once no block runs any more.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/blocks/builtin_block.h"
#include "host/blocks/sound_levels.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace host {

class OutputFile;

class SoundFileWriter final : public BuiltinBlock {
public:
    static constexpr int32_t left = 0, right = 1;
    // Opens the file (its folder made, under a temporary name) and makes a
    // ring of `heldFrames` frames (at least one block of `maxBlockSize`).
    // Throws HostError for an extension the writer does not produce or a file
    // that cannot be opened.
    SoundFileWriter(std::filesystem::path file, int32_t channels, float sampleRate, int32_t maxBlockSize,
                    int64_t heldFrames);
    ~SoundFileWriter() override;

    // Writes the held frames to the file. Throws HostError when they cannot
    // be written completely (a full disk).
    void drain();
    // Drains when another block of the largest size would not fit the ring.
    void makeRoom();
    // Drains, completes the file and gives it its name; throws HostError
    // when it cannot (the file is then removed).
    void finish();

    const std::filesystem::path& file() const { return file_; }
    // Counts of the block side: read them from there or after the last block.
    int64_t frames() const { return taken_; }     // frames taken from the blocks
    int64_t dropped() const { return dropped_; }  // frames that found the ring full
    int32_t channels() const { return channels_; }
    // The levels of the frames taken, counted as the file keeps them: a
    // format of integer samples clips what lies at or over its largest value,
    // and those count as over full scale, as they read back.
    const SoundLevels& levels() const { return levels_; }

    // Throws HostError when the name's extension is not one the writer
    // produces (.wav, .flac, .aiff, .aif, .ogg), listing those it does.
    static void checkName(const std::filesystem::path& file);
    // The most frames a file of this name's format holds (a WAV or AIFF file
    // counts its bytes in 32 bits); none where the format sets no limit.
    static std::optional<int64_t> mostFrames(const std::filesystem::path& file, int32_t channels);

    bool runBlock(int32_t sampleCount, EventList& events) override;

private:
    void onValue(int32_t, std::span<const uint8_t>) override {}
    void process(int32_t offset, int32_t count) override;
    void onBlockEnd(int32_t sampleCount) override;
    void close();
    int64_t ringFrames() const { return int64_t(ring_.size()) / channels_; }
    float* at(int64_t frame) { return ring_.data() + (frame % ringFrames()) * channels_; }

    std::filesystem::path file_;
    int32_t channels_;
    std::unique_ptr<OutputFile> output_;
    sf_private_tag* sound_ = nullptr;  // open until finished or destroyed
    float overAbove_ = 1.0f;    // |x| above this is over full scale in the file's format
    std::vector<float> ring_;  // interleaved frames
    // Frames through the ring since the start: the block side advances
    // `head_` after each block, the draining side `tail_` after each write.
    std::atomic<int64_t> head_{0}, tail_{0};
    int64_t room_ = 0;  // the ring's free frames as this block began
    int64_t taken_ = 0, dropped_ = 0;
    SoundLevels levels_;
};

}  // namespace host
