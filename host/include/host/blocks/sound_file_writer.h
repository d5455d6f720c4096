// The host's sound file writer: takes its audio inputs "Left" (pin 0) and
// "Right" (pin 1) block by block and writes them as one sound file (32-bit
// float WAV, or what the file name's extension asks libsndfile for: .flac,
// .aiff, .ogg).
//
// The file is opened under a temporary name when the writer is made, filled
// as the run goes and named when finished (see OutputFile): a writer destroyed
// unfinished leaves nothing behind. The blocks' samples are held in a buffer
// of a fixed number of frames, made before the first block; the side that
// drives the blocks empties it into the file (makeRoom, between blocks, or
// finish at the end). An offline run keeps the buffer a few blocks long, so
// its memory does not grow with the run's length; a live session, whose
// audio thread must not wait for a disk, makes it as long as the recording.
// Frames that find the buffer full are dropped (and counted).
//
// Threads: the blocks run on the audio side; makeRoom and finish on the
// driver's side, never while a block runs.
#pragma once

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
    // Opens the file (its folder made, under a temporary name) and makes room
    // to hold `heldFrames` frames (at least one block of `maxBlockSize`).
    // Throws HostError for an extension the writer does not produce or a file
    // that cannot be opened.
    SoundFileWriter(std::filesystem::path file, int32_t channels, float sampleRate, int32_t maxBlockSize,
                    int64_t heldFrames);
    ~SoundFileWriter() override;

    // Writes the held frames to the file when another block of the largest
    // size would not fit beside them. Throws HostError when they cannot be
    // written completely (a full disk).
    void makeRoom();
    // Writes what is held, completes the file and gives it its name; throws
    // HostError when it cannot (the file is then removed).
    void finish();

    const std::filesystem::path& file() const { return file_; }
    int64_t frames() const { return taken_; }     // frames taken from the blocks
    int64_t dropped() const { return dropped_; }  // frames that found the buffer full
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

private:
    void onValue(int32_t, std::span<const uint8_t>) override {}
    void process(int32_t offset, int32_t count) override;
    void onBlockEnd(int32_t sampleCount) override;
    void writeHeld();
    void close();

    std::filesystem::path file_;
    int32_t channels_;
    std::unique_ptr<OutputFile> output_;
    sf_private_tag* sound_ = nullptr;  // open until finished or destroyed
    float overAbove_ = 1.0f;    // |x| above this is over full scale in the file's format
    std::vector<float> held_;   // interleaved frames, room made before the first block
    int64_t heldFrames_ = 0;    // frames in held_ from the ended blocks
    int64_t taken_ = 0, dropped_ = 0;
    SoundLevels levels_;
};

}  // namespace host
