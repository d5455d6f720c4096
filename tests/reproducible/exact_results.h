// What the cross-build comparisons share: inputs made with exact arithmetic
// only, and a 64-bit FNV-1a digest of results. The same inputs must give the
// same digest on this machine's build and on the 64-bit and 32-bit Windows
// builds.
#pragma once

#include <cstdint>
#include <span>

namespace reproducible {

class Digest {
public:
    void add(std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes) value = (value ^ byte) * 0x100000001b3ull;
    }
    // Values' bytes as they lie in memory (all builds are little-endian).
    template <typename T>
    void addValues(std::span<const T> values) {
        add({reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes()});
    }
    template <typename T>
    void addValue(const T& v) {
        addValues(std::span<const T>(&v, 1));
    }
    uint64_t value = 0xcbf29ce484222325ull;
};

// Noise from a linear congruential generator, in steps of 2^-15 (exact in
// single precision), plus a sawtooth of period 109 on the second input.
struct ExactSignals {
    uint32_t state = 12345;
    int64_t position = 0;
    float noise() {
        state = state * 1664525u + 1013904223u;
        return float(int32_t(state >> 16) - 32768) * (1.0f / 32768.0f) * 0.5f;
    }
    float saw() { return float(position % 109 - 54) * (1.0f / 64.0f); }
};

}  // namespace reproducible
