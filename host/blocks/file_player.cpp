/*
 * Built-in block that plays an AudioSource onto two audio outputs. For each stretch it reads each
 * channel from position_ plus the stretch's offset, wrapping to the file's start while looping.
 */
#include "host/blocks/file_player.h"

#include <algorithm>

namespace host {

KindDescription FilePlayer::pinTable() {
    KindDescription kind;
    kind.pins = {audioOut(left, "Left"), audioOut(right, "Right")};
    return kind;
}

FilePlayer::FilePlayer(AudioSource source, float sampleRate, int32_t maxBlockSize)
    : BuiltinBlock(pinTable(), sampleRate, maxBlockSize), source_(std::move(source)) {}

void FilePlayer::process(int32_t offset, int32_t count) {
    const int64_t frames = source_.frames();
    for (int32_t channel : {left, right}) {
        std::span<float> out(buffer(channel) + offset, size_t(count));
        int64_t at = position_ + offset;
        // Looping, a block that runs over the file's end reads on from its start.
        while (looping_ && frames > 0 && !out.empty()) {
            // With 100 frames, at = 90 and 32 samples, 10 samples are read from 90 and then 22
            // from 0.
            at %= frames;
            const auto part = size_t(std::min<int64_t>(int64_t(out.size()), frames - at));
            source_.read(channel, at, out.first(part));
            out = out.subspan(part);
            at += int64_t(part);
        }
        // While looping over a non-empty file, the loop above has used up the span, so this read
        // gets an empty one.
        source_.read(channel, at, out);
    }
}

}  // namespace host
