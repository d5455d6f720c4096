// The host's audio file player: plays a sound file (or a generated signal)
// from the start of the run on its outputs "Left" (pin 0) and "Right" (pin 1);
// a mono file feeds both, past its end it gives silence.
#pragma once

#include "host/audio_source.h"
#include "host/blocks/builtin_block.h"

namespace host {

class FilePlayer final : public BuiltinBlock {
public:
    static constexpr int32_t left = 0, right = 1;
    // The source's samples are taken as they are: convert a file to the
    // patch's rate first (AudioSource::convertTo).
    FilePlayer(AudioSource source, float sampleRate, int32_t maxBlockSize);
    // Its pins: the two audio outputs.
    static KindDescription pinTable();

    const AudioSource& source() const { return source_; }
    // Looping: the file starts again at its end instead of giving silence.
    void setLooping(bool looping) { looping_ = looping; }

private:
    void onValue(int32_t, std::span<const uint8_t>) override {}
    void process(int32_t offset, int32_t count) override;
    void onBlockEnd(int32_t sampleCount) override { position_ += sampleCount; }

    AudioSource source_;
    int64_t position_ = 0;  // absolute sample at which the current block starts
    bool looping_ = false;
};

}  // namespace host
