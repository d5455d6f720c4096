/*
 * Wraps one version-2 processing instance as a node. runBlock() runs it and reports its new output
 * pin values to the listener, stamped within the block.
 */
#include "host/v2_dsp_node.h"

#include <algorithm>
#include <cstring>

#include "host/error.h"

namespace host {

V2DspNode::V2DspNode(std::shared_ptr<Library> library, float sampleRate, int32_t maxBlockSize) {
    const auto& description = library->description();
    if (description.plugins.size() == 1 && description.plugins.front().dsp) pins_ = *description.plugins.front().dsp;
    V2Options options;
    options.sampleRate = sampleRate;
    options.blockSize = maxBlockSize;
    instance_ = V2DspInstance::create(std::move(library), options);
}

int32_t V2DspNode::activate() {
    instance_->open();
    return 0;
}

// reported_ walks the instance's status changes, so each one is reported once. The time is
// hostClock minus the block start, clamped to the last sample: start 1000, 64 samples and a change
// at 1070 give 63.
bool V2DspNode::runBlock(int32_t sampleCount, EventList&) {
    const uint32_t start = instance_->clock();
    if (sampleCount > 0) instance_->run(sampleCount);
    const auto& changes = instance_->statusChanges();
    for (; reported_ < changes.size(); ++reported_) {
        const V2StatusChange& change = changes[reported_];
        const PinDescription* pin = pins_.findPin(change.pinIndex);
        if (!change.hasValue || pin == nullptr || pin->direction != PinDirection::Out) continue;
        std::memcpy(sent_.data(), &change.valueBits, 4);
        const auto time = int32_t(std::min<uint32_t>(change.hostClock - start, uint32_t(std::max(sampleCount - 1, 0))));
        if (listener_)
            listener_(SentPinValue{block_, time, change.pinIndex, std::span<const uint8_t>(sent_.data(), 4)});
    }
    ++block_;
    return true;
}

std::span<float> V2DspNode::audioBuffer(int32_t pinIndex) {
    for (const V2DeclaredPin& pin : instance_->declaredPins())
        if (pin.index == pinIndex && pin.slot >= 0) {
            const auto buffer = instance_->audioBuffer(pin.slot);
            if (!buffer.empty()) return buffer;
        }
    throw HostError("pin " + std::to_string(pinIndex) + " has no audio buffer");
}

}  // namespace host
