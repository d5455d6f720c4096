/*
 * Base for the blocks the host runs itself. activate sizes one sample buffer per audio pin.
 * runBlock then walks a block's timed events in order: it calls the subclass's process for each
 * stretch of samples between events, onValue for each value that reaches an input pin, and
 * onBlockEnd once at the end. sendFloat passes an output value to the listener, if one is set,
 * tagged with the number of blocks run so far.
 */
#include "host/blocks/builtin_block.h"

#include <algorithm>
#include <cstring>

#include "host/error.h"

namespace host {

BuiltinBlock::BuiltinBlock(KindDescription pins, float sampleRate, int32_t maxBlockSize)
    : pins_(std::move(pins)), sampleRate_(sampleRate), maxBlockSize_(maxBlockSize) {
    if (maxBlockSize <= 0) throw HostError("the largest block must hold at least one sample");
}

int32_t BuiltinBlock::activate() {
    int32_t highest = -1;
    for (const PinDescription& pin : pins_.pins) highest = std::max(highest, pin.index);
    // One slot per index up to the highest, so a pin index picks its buffer directly. With no
    // pins, highest stays -1 and the vector is empty, which runBlock refuses.
    buffers_.assign(size_t(highest + 1), {});
    for (const PinDescription& pin : pins_.pins)
        if (pin.type == PinType::Audio) buffers_[size_t(pin.index)].assign(size_t(maxBlockSize_), 0.0f);
    return 0;
}

std::span<float> BuiltinBlock::audioBuffer(int32_t pinIndex) {
    if (pinIndex < 0 || size_t(pinIndex) >= buffers_.size() || buffers_[size_t(pinIndex)].empty())
        throw HostError("pin " + std::to_string(pinIndex) + " has no audio buffer (is the block active?)");
    return buffers_[size_t(pinIndex)];
}

bool BuiltinBlock::runBlock(int32_t sampleCount, EventList& events) {
    if (sampleCount < 0 || sampleCount > maxBlockSize_ || buffers_.empty())
        throw HostError("a block of " + std::to_string(sampleCount) + " samples does not fit the buffers");
    int32_t done = 0;
    for (const mp::TimedEvent* event = events.head(); event != nullptr; event = event->next) {
        // Clamping keeps the stretches in order and inside the block. With 64 samples and events
        // at 10, 5 and 80, process runs over 0–10, then nothing, then 10–64.
        const int32_t time = std::clamp(event->time, done, sampleCount);
        if (time > done) process(done, time - done);
        done = time;
        if (event->type != mp::MP_EVENT_PIN_SET || event->size < 0) continue;
        const PinDescription* pin = pins_.findPin(event->pinIndex);
        if (pin == nullptr || pin->direction == PinDirection::Out) continue;
        uint8_t words[8];
        std::memcpy(words, &event->valueWord0, 4);
        std::memcpy(words + 4, &event->valueWord1, 4);
        const auto* bytes = event->extraData != nullptr ? static_cast<const uint8_t*>(event->extraData) : words;
        // A value longer than the two inline words needs extraData; without it the event is
        // dropped.
        if (event->extraData == nullptr && event->size > 8) continue;
        onValue(event->pinIndex, std::span<const uint8_t>(bytes, size_t(event->size)));
    }
    if (done < sampleCount) process(done, sampleCount - done);
    onBlockEnd(sampleCount);
    ++block_;
    return true;
}

void BuiltinBlock::sendFloat(int32_t time, int32_t pinIndex, float value) {
    // The span handed out points into sent_, so the next sendFloat overwrites what it shows.
    std::memcpy(sent_.data(), &value, sizeof value);
    if (listener_) listener_(SentPinValue{block_, time, pinIndex, std::span<const uint8_t>(sent_.data(), 4)});
}

PinDescription builtinPin(int32_t index, const std::string& name, PinType type, PinDirection direction) {
    PinDescription pin;
    pin.index = index;
    pin.name = name;
    pin.type = type;
    pin.direction = direction;
    return pin;
}
PinDescription audioIn(int32_t index, const char* name) {
    return builtinPin(index, name, PinType::Audio, PinDirection::In);
}
PinDescription audioOut(int32_t index, const char* name) {
    return builtinPin(index, name, PinType::Audio, PinDirection::Out);
}
PinDescription valueIn(int32_t index, const std::string& name, PinType type) {
    return builtinPin(index, name, type, PinDirection::In);
}

}  // namespace host
