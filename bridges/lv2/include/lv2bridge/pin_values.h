// The one conversion between the numbers LV2 carries (a control port's
// float, a state property's 32-bit body) and the bytes of a pin as the host
// carries them (a float's or an int's four bytes, a bool's one).
//
// Plain functions; nothing allocates, so either side calls them on its
// real-time path (the DSP side's run, the UI's port events).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "host/description.h"
#include "lv2bridge/port_table.h"

namespace lv2bridge {

// The largest value of a pin the conversions handle.
inline constexpr size_t pinValueBytes = 4;

// A value pin's bytes as a number; none for bytes of the wrong size or a pin
// that carries no single value (audio, blob).
std::optional<double> numberOf(const host::PinDescription& pin, std::span<const uint8_t> bytes);

// A number as the bytes of a value pin, as the pin's type holds it: a bool is
// on from 0.5, an integer is the nearest (saturated to 32 bits). No range is
// applied. Writes into `out`; returns how many bytes (0 for a pin that
// carries no single value).
size_t pinBytes(const host::PinDescription& pin, double value, uint8_t (&out)[pinValueBytes]);

// A control port's float as its pin takes it: a host may hand any float, so
// NaN takes the control's default, other values the nearest in range, an
// enumeration the nearest choice; the bypass switch ("enabled") the pin's
// opposite.
size_t controlBytes(const Port& port, float value, uint8_t (&out)[pinValueBytes]);

}  // namespace lv2bridge
