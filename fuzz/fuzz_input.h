// The fuzzer's bytes read as the choices of one run: each read takes what is
// left and gives a neutral answer (zero, empty) once the bytes are used up,
// so every input, however short, is a complete run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/library.h"

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }

    uint8_t byte() { return empty() ? 0 : data_[position_++]; }

    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | byte();
        return value;
    }

    // A number in [0, bound), or 0 when bound is 0.
    uint32_t below(uint32_t bound) { return bound == 0 ? 0 : word() % bound; }
    uint32_t smallBelow(uint32_t bound) { return bound == 0 ? 0 : byte() % bound; }

    std::vector<uint8_t> bytes(size_t count) {
        const size_t taken = std::min(count, size_ - std::min(position_, size_));
        std::vector<uint8_t> out(data_ + position_, data_ + position_ + taken);
        out.resize(count, 0);
        position_ += taken;
        return out;
    }

    // A value for a pin: usually of the natural size, now and then of any size.
    std::vector<uint8_t> pinValue() {
        switch (byte() % 6) {
        case 0: return bytes(byte() % 17);
        case 1: return bytes(word() % 512);
        default: return bytes(4);
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Deliverables of this build; a target opens them once for the whole run.
template <size_t N>
std::array<std::shared_ptr<host::Library>, N> openDeliverables(const std::array<const char*, N>& names) {
    std::array<std::shared_ptr<host::Library>, N> libraries;
    for (size_t i = 0; i < N; ++i) {
        const std::string file = std::string(names[i]) + SUITE_PLUGIN_SUFFIX;
        libraries[i] = host::Library::open(std::filesystem::path(SUITE_PLUGIN_DIR) / file);
    }
    return libraries;
}

// One of the libraries, chosen by the next byte.
template <size_t N>
const std::shared_ptr<host::Library>& chooseLibrary(FuzzInput& in,
                                                    const std::array<std::shared_ptr<host::Library>, N>& libraries) {
    return libraries[in.byte() % N];
}

}  // namespace fuzz
