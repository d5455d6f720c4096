/*
 * Lists the built-in block kinds, each with its name, a flag, its pin table and a factory, and
 * looks them up by name.
 */
#include "host/blocks/builtin_registry.h"

#include <array>

#include "host/blocks/file_player.h"
#include "host/blocks/level_follower.h"

namespace host {
namespace {

template <class Block>
std::unique_ptr<BuiltinBlock> makeBlock(std::optional<AudioSource>&, float sampleRate, int32_t maxBlockSize) {
    return std::make_unique<Block>(sampleRate, maxBlockSize);
}

// Only the player takes the sound; value() throws if the optional is empty.
std::unique_ptr<BuiltinBlock> makePlayer(std::optional<AudioSource>& sound, float sampleRate, int32_t maxBlockSize) {
    return std::make_unique<FilePlayer>(std::move(sound.value()), sampleRate, maxBlockSize);
}

constexpr std::array kinds = {
    BuiltinKind{"player", true, &FilePlayer::pinTable, &makePlayer},
    BuiltinKind{"follower", false, &LevelFollower::pinTable, &makeBlock<LevelFollower>},
};

}  // namespace

std::span<const BuiltinKind> builtinKinds() { return kinds; }

const BuiltinKind* findBuiltin(std::string_view name) {
    for (const BuiltinKind& kind : kinds)
        if (name == kind.name) return &kind;
    return nullptr;
}

std::string builtinNames() {
    std::string names;
    // Comma-joined, e.g. "player, follower".
    for (const BuiltinKind& kind : kinds) names += (names.empty() ? "" : ", ") + std::string(kind.name);
    return names;
}

}  // namespace host
