// The host's sound file writer: collects its audio inputs "Left" (pin 0) and
// "Right" (pin 1) over a run of known length and writes them as one sound
// file at the end (32-bit float WAV, or what the file name's extension asks
// libsndfile for: .flac, .aiff, ...).
#pragma once

#include <filesystem>

#include "host/blocks/builtin_block.h"
#include "host/blocks/sound_levels.h"

namespace host {

class SoundFileWriter final : public BuiltinBlock {
public:
    static constexpr int32_t left = 0, right = 1;
    // Room for `frames` frames is made now; later blocks past it are dropped.
    SoundFileWriter(std::filesystem::path file, int32_t channels, int64_t frames, float sampleRate,
                    int32_t maxBlockSize);

    // Writes the file; throws HostError with the reason when it cannot be
    // written completely.
    void write() const;
    const std::filesystem::path& file() const { return file_; }
    int64_t frames() const { return written_; }
    int32_t channels() const { return channels_; }
    // The levels of the samples collected so far, before any conversion to
    // the file's sample format (which clips what lies over full scale).
    SoundLevels levels() const;

private:
    void onValue(int32_t, std::span<const uint8_t>) override {}
    void process(int32_t offset, int32_t count) override;
    void onBlockEnd(int32_t sampleCount) override;

    std::filesystem::path file_;
    int32_t channels_;
    std::vector<float> interleaved_;
    int64_t written_ = 0;  // frames collected from the ended blocks
};

}  // namespace host
