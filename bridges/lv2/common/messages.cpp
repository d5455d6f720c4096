#include "lv2bridge/messages.h"

#include <lv2/atom/util.h>

namespace lv2bridge {

bool forgePinValue(LV2_Atom_Forge& forge, const Urids& urids, std::string_view block, int32_t pin,
                   std::span<const uint8_t> value) {
    LV2_Atom_Forge_Frame frame;
    if (lv2_atom_forge_object(&forge, &frame, 0, urids.pinValue) == 0) return false;
    const bool written = lv2_atom_forge_key(&forge, urids.block) &&
                         lv2_atom_forge_string(&forge, block.data(), uint32_t(block.size())) &&
                         lv2_atom_forge_key(&forge, urids.pin) && lv2_atom_forge_int(&forge, pin) &&
                         lv2_atom_forge_key(&forge, urids.value) &&
                         lv2_atom_forge_atom(&forge, uint32_t(value.size()), urids.atomChunk) &&
                         // An empty value (a pin cleared) is a chunk without a body: no bytes to copy.
                         (value.empty() || lv2_atom_forge_write(&forge, value.data(), uint32_t(value.size())));
    lv2_atom_forge_pop(&forge, &frame);
    return written;
}

bool forgeGet(LV2_Atom_Forge& forge, const Urids& urids) {
    LV2_Atom_Forge_Frame frame;
    if (lv2_atom_forge_object(&forge, &frame, 0, urids.patchGet) == 0) return false;
    lv2_atom_forge_pop(&forge, &frame);
    return true;
}

uint32_t pinValueEventSize(std::string_view block, size_t valueBytes) {
    const auto padded = [](size_t size) { return uint32_t(lv2_atom_pad_size(uint32_t(size))); };
    return uint32_t(sizeof(LV2_Atom_Event)) + uint32_t(sizeof(LV2_Atom_Object)) +
           3 * uint32_t(sizeof(LV2_Atom_Property_Body)) + padded(block.size() + 1) + padded(sizeof(int32_t)) +
           padded(valueBytes);
}

std::optional<PinValueMessage> readPinValue(const Urids& urids, const LV2_Atom_Object& object) {
    if (object.atom.type != urids.atomObject && object.atom.type != urids.atomBlank) return std::nullopt;
    if (object.body.otype != urids.pinValue) return std::nullopt;
    const LV2_Atom* block = nullptr;
    const LV2_Atom* pin = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(&object, urids.block, &block, urids.pin, &pin, urids.value, &value, 0);
    // Each field lies inside the object (a host checks the sequence, not what is inside an event).
    const auto* end = reinterpret_cast<const uint8_t*>(&object) + sizeof(LV2_Atom) + object.atom.size;
    for (const LV2_Atom* field : {block, pin, value})
        if (field != nullptr && reinterpret_cast<const uint8_t*>(field) + sizeof(LV2_Atom) + field->size > end)
            return std::nullopt;
    if (block == nullptr || block->type != urids.atomString || block->size == 0) return std::nullopt;
    if (pin == nullptr || pin->type != urids.atomInt || pin->size != sizeof(int32_t)) return std::nullopt;
    if (value == nullptr || value->type != urids.atomChunk) return std::nullopt;
    const auto* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(block));
    if (text[block->size - 1] != '\0') return std::nullopt;
    PinValueMessage message;
    message.block = std::string_view(text, block->size - 1);
    message.pin = reinterpret_cast<const LV2_Atom_Int*>(pin)->body;
    message.value = std::span(static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(value)), value->size);
    return message;
}

bool isGet(const Urids& urids, const LV2_Atom_Object& object) {
    return (object.atom.type == urids.atomObject || object.atom.type == urids.atomBlank) &&
           object.body.otype == urids.patchGet;
}

}  // namespace lv2bridge
