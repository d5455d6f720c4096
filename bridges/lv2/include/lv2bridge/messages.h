// Reading and writing the messages of uris.h with the atom forge, and walking
// the atom sequences a host hands over. Nothing here allocates: both sides
// call it on their real-time paths (the DSP side's run, the UI's port
// events), from whichever thread calls them.
//
// A host's buffer is read as untrusted: every size inside it (the
// sequence's, each event's, each property's) is checked against the bytes
// that hold it before it is followed, so a malformed or truncated message is
// passed over, never read beyond.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>

#include <cstddef>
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
// into a sequence whose room was checked with pinValueEventSize).
bool forgePinValue(LV2_Atom_Forge& forge, const Urids& urids, std::string_view block, int32_t pin,
                   std::span<const uint8_t> value);
// Writes a patch:Get object.
bool forgeGet(LV2_Atom_Forge& forge, const Urids& urids);
// The bytes a PinValue event takes in a sequence (event header included).
uint32_t pinValueEventSize(std::string_view block, size_t valueBytes);

// Whether `atom` (its header) and the body its size claims lie within
// `bytes` bytes from its start.
bool fitsIn(const LV2_Atom& atom, size_t bytes);

// Calls each(body) for every event of the sequence at `sequence` whose
// header and body lie whole inside the first `bytes` bytes (the host's
// buffer) and inside the sequence's own size, in order; the walk ends at the
// first event that does not fit. Nothing is read past `bytes`.
template <class Each>
void forEachEvent(const LV2_Atom_Sequence& sequence, size_t bytes, Each each) {
    if (bytes < sizeof(LV2_Atom_Sequence)) return;
    const size_t claimed = sizeof(LV2_Atom) + size_t(sequence.atom.size);
    const size_t end = claimed < bytes ? claimed : bytes;
    const auto* base = reinterpret_cast<const uint8_t*>(&sequence);
    for (size_t at = sizeof(LV2_Atom_Sequence); at + sizeof(LV2_Atom_Event) <= end;) {
        const auto& event = *reinterpret_cast<const LV2_Atom_Event*>(base + at);
        const size_t body = sizeof(LV2_Atom) + size_t(event.body.size);
        if (at + sizeof(LV2_Atom_Event::time) + body > end) return;
        each(event.body);
        at += lv2_atom_pad_size(uint32_t(sizeof(LV2_Atom_Event::time) + body));
    }
}

// A PinValue's fields (views into the atom), or none when `atom` is not a
// well-formed PinValue object. `atom` must lie whole in its buffer (fitsIn,
// or an event body forEachEvent gave); its properties are checked against it.
std::optional<PinValueMessage> readPinValue(const Urids& urids, const LV2_Atom& atom);
// Whether `atom` (as for readPinValue) is a patch:Get object.
bool isGet(const Urids& urids, const LV2_Atom& atom);

// The DSP side's "control" input: each patch:Get (onGet()) and PinValue
// (onPinValue(message)) of the sequence, read within `bytes` (the host's
// sequence size, where it tells one).
template <class OnGet, class OnPinValue>
void readControlSequence(const Urids& urids, const LV2_Atom_Sequence& sequence, size_t bytes, OnGet onGet,
                         OnPinValue onPinValue) {
    if (bytes < sizeof(LV2_Atom) || sequence.atom.type != urids.atomSequence) return;
    forEachEvent(sequence, bytes, [&](const LV2_Atom& body) {
        if (isGet(urids, body))
            onGet();
        else if (const auto message = readPinValue(urids, body))
            onPinValue(*message);
    });
}

// The UI's "notify" port event of `bytes` bytes: a sequence of PinValues,
// or one alone; onPinValue(message) for each.
template <class OnPinValue>
void readNotification(const Urids& urids, const LV2_Atom& atom, size_t bytes, OnPinValue onPinValue) {
    if (!fitsIn(atom, bytes)) return;  // a body longer than what was handed over
    const auto take = [&](const LV2_Atom& body) {
        if (const auto message = readPinValue(urids, body)) onPinValue(*message);
    };
    if (atom.type == urids.atomSequence)
        forEachEvent(reinterpret_cast<const LV2_Atom_Sequence&>(atom), bytes, take);
    else
        take(atom);
}

}  // namespace lv2bridge
