#include "host/thread_crossing.h"

#include <algorithm>

namespace host {

namespace {

// False for a value too large for a slot.
bool fill(ThreadCrossing::Value& slot, GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes,
          int64_t sample) {
    if (bytes.size() > slot.bytes.size()) return false;
    slot.gui = &gui;
    slot.pinIndex = pinIndex;
    slot.size = int32_t(bytes.size());
    slot.sample = sample;
    std::copy(bytes.begin(), bytes.end(), slot.bytes.begin());
    return true;
}

}  // namespace

ThreadCrossing::ThreadCrossing(size_t capacity) : toGui_(capacity), fromGui_(capacity), taken_(capacity) {}

void ThreadCrossing::toGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) {
    if (bytes.size() > maxValueBytes || !toGui_.push([&](Value& slot) { fill(slot, gui, pinIndex, bytes, 0); }))
        audioDrops_.fetch_add(1, std::memory_order_relaxed);
}

void ThreadCrossing::takeGuiWrites(Patch& patch) {
    while (fromGui_.pop([&](Value& value) {
        patch.takeFromGui(*value.gui, value.pinIndex, value.data());
        value.sample = patch.position();
        if (!taken_.push([&](Value& slot) { slot = value; })) audioDrops_.fetch_add(1, std::memory_order_relaxed);
    })) {
    }
}

void ThreadCrossing::fromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) {
    Value value;
    if (!fill(value, gui, pinIndex, bytes, 0)) {
        ++guiHeldBack_;  // larger than any slot: it can never cross
        return;
    }
    if (!heldBack_.empty() || !send(fromGui_, value)) {
        heldBack_.push_back(value);
        ++guiHeldBack_;
    }
}

bool ThreadCrossing::send(SpscQueue<Value>& queue, const Value& value) {
    return queue.push([&](Value& slot) { slot = value; });
}

void ThreadCrossing::serveGui(Patch& patch, const std::function<void(const Value&)>& taken) {
    while (!heldBack_.empty() && send(fromGui_, heldBack_.front())) heldBack_.pop_front();
    while (taken_.pop([&](Value& value) { taken(value); })) {
    }
    while (toGui_.pop([&](Value& value) { patch.deliver(*value.gui, value.pinIndex, Bytes(value.data().begin(), value.data().end())); })) {
    }
}

}  // namespace host
