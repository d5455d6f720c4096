#include "host/blocks/file_player.h"

namespace host {

namespace {
KindDescription playerPins() {
    KindDescription kind;
    kind.pins = {audioOut(FilePlayer::left, "Left"), audioOut(FilePlayer::right, "Right")};
    return kind;
}
}  // namespace

FilePlayer::FilePlayer(AudioSource source, float sampleRate, int32_t maxBlockSize)
    : BuiltinBlock(playerPins(), sampleRate, maxBlockSize), source_(std::move(source)) {}

void FilePlayer::process(int32_t offset, int32_t count) {
    for (int32_t channel : {left, right})
        source_.read(channel, position_ + offset, std::span<float>(buffer(channel) + offset, size_t(count)));
}

}  // namespace host
