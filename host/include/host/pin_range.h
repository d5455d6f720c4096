// What a pin's description says about its values, applied: the default a host
// delivers before anything else, and the one rule for values a user gives
// (`--set`, a patch's "set" and "schedule"): a number must be finite and lie
// in the pin's range, an enumeration's value must be one of its choices.
// Such values are refused, never clamped: a user who asks for 40 dB on a
// -30..30 dB pin learns so at once instead of hearing 30 dB. Values that the
// modules send each other while a patch runs are not checked: the receiving
// module is the judge of those, as under a real host.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/description.h"
#include "host/values.h"

namespace host {

// The description's default as the bytes a host delivers; none for a pin
// without a default (audio and blob pins have none).
std::optional<Bytes> defaultBytes(const PinDescription& pin);

// The defaults of a half's pins that a host sets (inputs, and GUI pins both
// sides write), in index order: what a host delivers to a new instance before
// any other value.
struct PinValue {
    int32_t index;
    Bytes bytes;
};
std::vector<PinValue> defaultValues(const KindDescription& pins);

// The values the pin takes, as a user reads them: "-30..30 dB",
// "0..3 (0 OFF, 1 INPUT, 2 OUTPUT, 3 IN V OUT)", "from 0 Hz", "any number".
std::string rangeText(const PinDescription& pin);

// Why the pin does not take this value ("pin \"band1Gain\" takes -30..30 dB,
// not 40"); none when it does.
std::optional<std::string> outOfRange(const PinDescription& pin, std::span<const uint8_t> bytes);

}  // namespace host
