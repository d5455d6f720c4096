// What the host's own blocks share: a pin table declared in code, an audio
// buffer per audio pin, values taken from the block's events at their sample
// (the block is split there), and values sent to a listener.
//
// Nothing allocates after activate(): buffers are sized for the largest block
// then, and a sent value travels in a member buffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/dsp_node.h"

namespace host {

class BuiltinBlock : public DspNode {
public:
    const KindDescription& pins() const override { return pins_; }
    int32_t activate() override;
    bool runBlock(int32_t sampleCount, EventList& events) override;
    std::span<float> audioBuffer(int32_t pinIndex) override;
    void setListener(Listener listener) override { listener_ = std::move(listener); }

protected:
    BuiltinBlock(KindDescription pins, float sampleRate, int32_t maxBlockSize);

    // A value arrived for an input pin (its bytes as sent; check the size).
    virtual void onValue(int32_t pinIndex, std::span<const uint8_t> bytes) = 0;
    // Renders samples [offset, offset + count) of the current block.
    virtual void process(int32_t offset, int32_t count) = 0;
    // Called once the whole block is rendered.
    virtual void onBlockEnd(int32_t /*sampleCount*/) {}

    void sendFloat(int32_t time, int32_t pinIndex, float value);
    float* buffer(int32_t pinIndex) { return buffers_[size_t(pinIndex)].data(); }
    float sampleRate() const { return sampleRate_; }
    int32_t maxBlockSize() const { return maxBlockSize_; }

private:
    KindDescription pins_;
    float sampleRate_;
    int32_t maxBlockSize_;
    std::vector<std::vector<float>> buffers_;  // by pin index; empty for other pins
    Listener listener_;
    std::array<uint8_t, 8> sent_{};
    int64_t block_ = 0;
};

// Pin tables of the host's blocks, written as lists.
PinDescription builtinPin(int32_t index, const std::string& name, PinType type, PinDirection direction);
PinDescription audioIn(int32_t index, const char* name);
PinDescription audioOut(int32_t index, const char* name);
PinDescription valueIn(int32_t index, const std::string& name, PinType type);

}  // namespace host
