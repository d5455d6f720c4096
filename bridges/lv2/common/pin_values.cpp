/*
 * Converts between a pin's raw value bytes and a number, and turns a host control value into the
 * bytes its DSP pin takes. numberOf reads a bool from 1 byte, a float from 4 bytes, and an int or
 * choice from an int32, and gives nullopt for a wrong size or for an audio or blob pin. pinBytes
 * writes the reverse into `out`, returns how many bytes it wrote, and returns 0 for audio and blob
 * pins. controlBytes prepares a port's value before handing it to pinBytes.
 */
#include "lv2bridge/pin_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lv2bridge {

std::optional<double> numberOf(const host::PinDescription& pin, std::span<const uint8_t> bytes) {
    switch (pin.type) {
        case host::PinType::Bool:
            if (bytes.size() != 1) return std::nullopt;
            return bytes[0] != 0 ? 1.0 : 0.0;
        case host::PinType::Float: {
            if (bytes.size() != sizeof(float)) return std::nullopt;
            float value;
            std::memcpy(&value, bytes.data(), sizeof value);
            return value;
        }
        case host::PinType::Int:
        case host::PinType::Choice: {
            if (bytes.size() != sizeof(int32_t)) return std::nullopt;
            int32_t value;
            std::memcpy(&value, bytes.data(), sizeof value);
            return value;
        }
        case host::PinType::Audio:
        case host::PinType::Blob: break;
    }
    return std::nullopt;
}

size_t pinBytes(const host::PinDescription& pin, double value, uint8_t (&out)[pinValueBytes]) {
    switch (pin.type) {
        // Anything at or above 0.5 is on: 0.49 writes 0, 0.5 writes 1.
        case host::PinType::Bool: out[0] = value >= 0.5 ? 1 : 0; return 1;
        case host::PinType::Float: {
            const auto f = float(value);
            std::memcpy(out, &f, sizeof f);
            return sizeof f;
        }
        case host::PinType::Int:
        case host::PinType::Choice: {
            // NaN saturates to 0 (std::clamp keeps a NaN, and lround of it is undefined).
            const double whole = std::isnan(value) ? 0.0 : std::clamp(std::round(value), -2147483648.0, 2147483647.0);
            const auto i = int32_t(whole);
            std::memcpy(out, &i, sizeof i);
            return sizeof i;
        }
        case host::PinType::Audio:
        case host::PinType::Blob: break;
    }
    return 0;
}

size_t controlBytes(const Port& port, float value, uint8_t (&out)[pinValueBytes]) {
    const host::PinDescription& pin = port.description;
    double v = std::isnan(value) ? double(port.defaultValue) : double(value);
    // Example: a host value of 1 (working) writes 0 to a bool pin that is on while bypassed.
    if (port.enabled) v = v >= 0.5 ? 0.0 : 1.0;  // enabled: not bypassed
    if (pin.min) v = std::max(v, *pin.min);
    if (pin.max) v = std::min(v, *pin.max);
    // Snaps to the nearest choice after clamping. With choices 0, 2 and 5 and v = 3.4, the
    // distances are 3.4, 1.4 and 1.6, so the result is 2. On a tie the earlier choice wins,
    // because min_element keeps the first minimum.
    if (!pin.choices.empty()) {
        const auto nearest = std::min_element(pin.choices.begin(), pin.choices.end(), [&](const auto& a, const auto& b) {
            return std::abs(double(a.value) - v) < std::abs(double(b.value) - v);
        });
        v = nearest->value;
    }
    return pinBytes(pin, v, out);
}

}  // namespace lv2bridge
