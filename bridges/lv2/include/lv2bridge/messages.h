// Reading and writing the messages of uris.h with the atom forge. Nothing
// here allocates: both sides call it on their real-time paths.
#pragma once

#include <lv2/atom/forge.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lv2bridge/uris.h"

namespace lv2bridge {

struct PinValueMessage {
    std::string_view block;
    int32_t pin = 0;
    std::span<const uint8_t> value;
};

// Writes a PinValue object at the forge's position (inside a sequence: after
// lv2_atom_forge_frame_time). Returns false when it did not fit (the forge's
// buffer is then left as it was before the call is not guaranteed: write
// into a sequence whose room was checked with pinValueSize).
bool forgePinValue(LV2_Atom_Forge& forge, const Urids& urids, std::string_view block, int32_t pin,
                   std::span<const uint8_t> value);
// Writes a patch:Get object.
bool forgeGet(LV2_Atom_Forge& forge, const Urids& urids);
// The bytes a PinValue event takes in a sequence (event header included).
uint32_t pinValueEventSize(std::string_view block, size_t valueBytes);

// A PinValue's fields (views into the atom), or none when `object` is not a
// well-formed PinValue.
std::optional<PinValueMessage> readPinValue(const Urids& urids, const LV2_Atom_Object& object);
bool isGet(const Urids& urids, const LV2_Atom_Object& object);

}  // namespace lv2bridge
