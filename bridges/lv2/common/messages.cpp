/*
 * Writes and reads the LV2 atom messages carried between the plug-in and its other side: a pin
 * value (block name string, pin int, value chunk) and a get request. Messages are written with the
 * LV2 atom forge, and pinValueEventSize gives the room one pin-value event needs before it is
 * forged. The readers check every size they read, so a malformed atom yields nullopt or false.
 * readPinValue returns views into the atom's own memory, so the atom must outlive the message.
 */
#include "lv2bridge/messages.h"

#include <lv2/atom/util.h>

namespace lv2bridge {

bool forgePinValue(LV2_Atom_Forge& forge, const Urids& urids, std::string_view block, int32_t pin,
                   std::span<const uint8_t> value) {
    LV2_Atom_Forge_Frame frame;
    // The forge returns 0 when out of room. The frame is popped even when a later part fails, so
    // the forge's frame stack stays balanced.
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
    // A get request is an object of type patchGet with no properties.
    if (lv2_atom_forge_object(&forge, &frame, 0, urids.patchGet) == 0) return false;
    lv2_atom_forge_pop(&forge, &frame);
    return true;
}

uint32_t pinValueEventSize(std::string_view block, size_t valueBytes) {
    const auto padded = [](size_t size) { return uint32_t(lv2_atom_pad_size(uint32_t(size))); };
    // Adds the event header (16), the object header (16), three property headers (16 each), the
    // padded string with its NUL, the padded int and the padded value. For block eq (3 bytes,
    // padded to 8), the int (padded to 8) and 10 value bytes (padded to 16), that is 16 + 16 + 48
    // + 8 + 8 + 16 = 112.
    return uint32_t(sizeof(LV2_Atom_Event)) + uint32_t(sizeof(LV2_Atom_Object)) +
           3 * uint32_t(sizeof(LV2_Atom_Property_Body)) + padded(block.size() + 1) + padded(sizeof(int32_t)) +
           padded(valueBytes);
}

bool fitsIn(const LV2_Atom& atom, size_t bytes) {
    // The header is checked first, so bytes - sizeof(LV2_Atom) cannot wrap. For example, bytes = 4
    // returns false.
    return bytes >= sizeof(LV2_Atom) && size_t(atom.size) <= bytes - sizeof(LV2_Atom);
}

namespace {

// An object atom whose body header (id and type) is there to read.
const LV2_Atom_Object* objectOf(const Urids& urids, const LV2_Atom& atom) {
    if (atom.type != urids.atomObject && atom.type != urids.atomBlank) return nullptr;
    // The body must hold at least the id and otype fields (8 bytes) before otype can be read.
    if (atom.size < sizeof(LV2_Atom_Object_Body)) return nullptr;
    return reinterpret_cast<const LV2_Atom_Object*>(&atom);
}

// The value of the object's property `key` whose own size lies inside the
// object; none when it has no such property (or one before it lies about its
// size, which ends the walk).
const LV2_Atom* property(const LV2_Atom_Object& object, LV2_URID key) {
    // Reads up to object.atom.size bytes past the header, so the buffer must really hold that
    // many; fitsIn checks this.
    const auto* base = reinterpret_cast<const uint8_t*>(&object);
    const size_t end = sizeof(LV2_Atom) + size_t(object.atom.size);
    for (size_t at = sizeof(LV2_Atom_Object); at + sizeof(LV2_Atom_Property_Body) <= end;) {
        const auto& p = *reinterpret_cast<const LV2_Atom_Property_Body*>(base + at);
        const size_t whole = sizeof(LV2_Atom_Property_Body) + size_t(p.value.size);
        if (at + whole > end) return nullptr;
        if (p.key == key) return &p.value;
        // Each step moves over the 16-byte property header plus the value, padded to 8. A value of
        // 3 bytes advances 24.
        at += lv2_atom_pad_size(uint32_t(whole));
    }
    return nullptr;
}

}  // namespace

std::optional<PinValueMessage> readPinValue(const Urids& urids, const LV2_Atom& atom) {
    const LV2_Atom_Object* object = objectOf(urids, atom);
    if (object == nullptr || object->body.otype != urids.pinValue) return std::nullopt;
    const LV2_Atom* block = property(*object, urids.block);
    const LV2_Atom* pin = property(*object, urids.pin);
    const LV2_Atom* value = property(*object, urids.value);
    if (block == nullptr || block->type != urids.atomString || block->size == 0) return std::nullopt;
    if (pin == nullptr || pin->type != urids.atomInt || pin->size != sizeof(int32_t)) return std::nullopt;
    if (value == nullptr || value->type != urids.atomChunk) return std::nullopt;
    const auto* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(block));
    if (text[block->size - 1] != '\0') return std::nullopt;
    PinValueMessage message;
    message.block = std::string_view(text, block->size - 1);
    message.pin = reinterpret_cast<const LV2_Atom_Int*>(pin)->body;
    // An empty chunk gives an empty span: a cleared pin.
    message.value = std::span(static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(value)), value->size);
    return message;
}

bool isGet(const Urids& urids, const LV2_Atom& atom) {
    const LV2_Atom_Object* object = objectOf(urids, atom);
    return object != nullptr && object->body.otype == urids.patchGet;
}

}  // namespace lv2bridge
