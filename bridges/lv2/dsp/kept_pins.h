// The GUI pin values the DSP side keeps for the UI and for the host's state:
// one slot per kept pin (port_table.h says which), written by the audio thread
// when a PinValue arrives and read by the host's save() on another thread at
// the same time. Each slot is one atomic word: neither side waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lv2bridge/port_table.h"

namespace lv2bridge {

class KeptPins {
public:
    explicit KeptPins(std::vector<KeptPin> pins);

    size_t size() const { return pins_.size(); }
    const KeptPin& info(size_t slot) const { return pins_[slot]; }
    // The slot of GUI pin `pin` of `block`, or none (audio thread: no allocation).
    std::optional<size_t> find(std::string_view block, int32_t pin) const;
    // The bytes a value of the slot's pin has (4, a bool 1).
    size_t valueSize(size_t slot) const;

    // Keeps a value; false when its size is not the pin's (any thread).
    bool set(size_t slot, std::span<const uint8_t> bytes);
    // The kept value into `out`; its size, 0 when none was kept (any thread).
    size_t get(size_t slot, uint8_t (&out)[8]) const;

private:
    std::vector<KeptPin> pins_;
    // Bit 32 set: a value is kept; bits 0..31: its bytes.
    std::unique_ptr<std::atomic<uint64_t>[]> slots_;
};

}  // namespace lv2bridge
