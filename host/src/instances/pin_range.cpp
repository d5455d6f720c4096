/*
 * Turns pin descriptions into default values and range checks. defaultBytes encodes a
 * description's default in the pin's own byte form, and defaultValues collects those of the
 * non-output pins in index order. rangeText words a pin's accepted values, and outOfRange decodes
 * given bytes and returns that wording in an error when they fall outside the bounds or the choice
 * list.
 */
#include "host/pin_range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/error.h"

namespace host {

namespace {

std::string numberText(double value) {
    char buffer[32];
    // With %.9g, trailing zeros are dropped, so a bound of 2.5 prints as 2.5 and 20 as 20.
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

bool carriesNumber(PinType type) { return type == PinType::Float || type == PinType::Int || type == PinType::Choice; }

}  // namespace

std::optional<Bytes> defaultBytes(const PinDescription& pin) {
    if (!pin.defaultValue) return std::nullopt;
    switch (pin.type) {
        case PinType::Float: return bytesOf(float(*pin.defaultValue));
        case PinType::Int:
        case PinType::Choice: return bytesOf(int32_t(*pin.defaultValue));
        // Any nonzero default counts as true.
        case PinType::Bool: return bytesOf(*pin.defaultValue != 0.0);
        case PinType::Audio:
        case PinType::Blob: break;
    }
    return std::nullopt;
}

std::vector<PinValue> defaultValues(const KindDescription& pins) {
    std::vector<PinValue> values;
    for (const auto& pin : pins.pins)
        if (pin.direction != PinDirection::Out)
            if (auto bytes = defaultBytes(pin)) values.push_back(PinValue{pin.index, std::move(*bytes)});
    // Output pins are left out, and sorting by index gives a fixed order whatever the order in the
    // description.
    std::sort(values.begin(), values.end(), [](const PinValue& a, const PinValue& b) { return a.index < b.index; });
    return values;
}

std::string rangeText(const PinDescription& pin) {
    if (pin.type == PinType::Bool) return "true or false";
    if (!carriesNumber(pin.type)) return "any value";
    const std::string unit = pin.unit.empty() ? "" : " " + pin.unit;
    // With min 0, max 1 and unit dB this gives "0..1 dB"; with only a minimum of 20 and unit Hz,
    // "from 20 Hz"; on a float pin with no bounds and unit Hz, "any number in Hz".
    std::string text = pin.min && pin.max ? numberText(*pin.min) + ".." + numberText(*pin.max) + unit
                       : pin.min         ? "from " + numberText(*pin.min) + unit
                       : pin.max         ? "up to " + numberText(*pin.max) + unit
                       : pin.type == PinType::Float ? "any number" + std::string(pin.unit.empty() ? "" : " in " + pin.unit)
                                                    : "any whole number";
    if (!pin.choices.empty()) {
        std::string list;
        for (const auto& choice : pin.choices)
            list += (list.empty() ? "" : ", ") + std::to_string(choice.value) + " " + choice.label;
        // Choices follow as value and label, e.g. "0..1 (0 Off, 1 On)".
        text += " (" + list + ")";
    }
    return text;
}

std::optional<std::string> outOfRange(const PinDescription& pin, std::span<const uint8_t> bytes) {
    if (!carriesNumber(pin.type)) return std::nullopt;
    double value = 0;
    try {
        value = pin.type == PinType::Float ? double(floatOf(bytes)) : double(intOf(bytes));
    } catch (const HostError& e) {
        // A value with the wrong byte count is reported with the decoder's message instead of a
        // range.
        return "pin \"" + pin.name + "\": " + e.what();
    }
    // A float pin holds its bounds as floats too: "0.4" given for a pin whose
    // maximum is 0.4 is the float nearest 0.4 (0.400000006), and is taken.
    const auto bound = [&](double b) { return pin.type == PinType::Float ? double(float(b)) : b; };
    const bool inRange =
        std::isfinite(value) && (!pin.min || value >= bound(*pin.min)) && (!pin.max || value <= bound(*pin.max));
    const bool aChoice = pin.choices.empty() ||
                         std::any_of(pin.choices.begin(), pin.choices.end(),
                                     [&](const PinChoice& choice) { return double(choice.value) == value; });
    if (inRange && aChoice) return std::nullopt;
    const std::string given = pin.type == PinType::Float ? formatValue(pin.type, bytes) : numberText(value);
    return "pin \"" + pin.name + "\" takes " + rangeText(pin) + ", not " + given;
}

}  // namespace host
