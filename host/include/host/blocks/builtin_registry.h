// The host's built-in blocks by the names a patch gives them ("builtin":
// "player"): one table that the patch reader checks names against and the
// runner makes blocks from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/audio_source.h"
#include "host/blocks/builtin_block.h"

namespace host {

struct BuiltinKind {
    const char* name;
    bool takesFile;  // the block plays the sound its entry's "file" names (and only such a block takes one)
    // The block's pins, as every block of the kind has them (read without making one).
    KindDescription (*pins)();
    // Makes the block; `sound` is the opened file of a block that takes one.
    std::unique_ptr<BuiltinBlock> (*make)(std::optional<AudioSource>& sound, float sampleRate, int32_t maxBlockSize);
};

std::span<const BuiltinKind> builtinKinds();
// The kind named `name`, or none.
const BuiltinKind* findBuiltin(std::string_view name);
// The names, as a message lists them: "player, follower".
std::string builtinNames();

}  // namespace host
