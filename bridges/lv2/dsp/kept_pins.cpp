/*
 * Keeps each kept pin's latest value in one 64-bit atomic per slot: set() stores a kept bit above
 * the value's one or four bytes, get() loads and unpacks them, so the audio thread and a save on
 * another thread never wait for each other. find() scans linearly and allocates nothing.
 */
#include "kept_pins.h"

#include <cstring>

namespace lv2bridge {

namespace {
// Marks a kept value, so a kept all-zero value differs from an empty slot.
constexpr uint64_t keptBit = uint64_t(1) << 32;
}

KeptPins::KeptPins(std::vector<KeptPin> pins)
    : pins_(std::move(pins)), slots_(std::make_unique<std::atomic<uint64_t>[]>(pins_.size())) {
    for (size_t i = 0; i < pins_.size(); ++i) slots_[i].store(0, std::memory_order_relaxed);
}

std::optional<size_t> KeptPins::find(std::string_view block, int32_t pin) const {
    for (size_t i = 0; i < pins_.size(); ++i)
        if (pins_[i].pin.index == pin && pins_[i].block == block) return i;
    return std::nullopt;
}

size_t KeptPins::valueSize(size_t slot) const { return pins_[slot].pin.type == host::PinType::Bool ? 1 : 4; }

bool KeptPins::set(size_t slot, std::span<const uint8_t> bytes) {
    if (slot >= pins_.size() || bytes.size() != valueSize(slot)) return false;
    uint32_t word = 0;
    // Only the low bytes fill; a bool's byte lands where get() returns it as out[0].
    std::memcpy(&word, bytes.data(), bytes.size());
    slots_[slot].store(keptBit | word, std::memory_order_release);
    return true;
}

size_t KeptPins::get(size_t slot, uint8_t (&out)[8]) const {
    const uint64_t value = slots_[slot].load(std::memory_order_acquire);
    // The slot still holds its initial 0: nothing was kept.
    if ((value & keptBit) == 0) return 0;
    const auto word = uint32_t(value);
    std::memcpy(out, &word, sizeof word);
    return valueSize(slot);
}

}  // namespace lv2bridge
