/*
 * Carries pin values between threads through single-producer single-consumer queues. toGui_ holds
 * values bound for the GUI side, fromGui_ holds GUI writes bound for the patch, and taken_ holds
 * optional echoes of taken writes. GUI writes that find fromGui_ full wait in heldBack_ until
 * serveGui() retries them; since both fromGui() and serveGui() push to fromGui_, they must share
 * one thread.
 */
#include "host/thread_crossing.h"

#include <algorithm>

namespace host {

// Large values get a smaller lane of an eighth of the capacity, at least 2. So capacity 64 gives 8
// large slots and capacity 10 gives 2; capacity 0 leaves both lanes empty.
ThreadCrossing::Lanes::Lanes(size_t capacity)
    : small_(capacity), large_(capacity == 0 ? 0 : std::max<size_t>(2, capacity / 8)) {}

template <size_t Bytes>
bool ThreadCrossing::Lanes::fill(SpscQueue<Slot<Bytes>>& lane, GuiInstance& gui, int32_t pinIndex,
                                 std::span<const uint8_t> bytes, int64_t sample, uint64_t order) {
    return lane.push([&](Slot<Bytes>& slot) {
        slot.gui = &gui;
        slot.pinIndex = pinIndex;
        slot.size = int32_t(bytes.size());
        slot.sample = sample;
        slot.order = order;
        std::copy(bytes.begin(), bytes.end(), slot.bytes.begin());
    });
}

// Values above maxValueBytes are refused outright. pushed_ advances only after a successful push,
// so values that crossed carry consecutive order numbers across both lanes.
bool ThreadCrossing::Lanes::push(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes, int64_t sample) {
    if (bytes.size() > maxValueBytes) return false;
    const bool sent = bytes.size() <= smallValueBytes ? fill(small_, gui, pinIndex, bytes, sample, pushed_)
                                                      : fill(large_, gui, pinIndex, bytes, sample, pushed_);
    if (sent) ++pushed_;
    return sent;
}

ThreadCrossing::ThreadCrossing(size_t capacity, TakenWrites taken)
    : toGui_(capacity), fromGui_(capacity), taken_(taken == TakenWrites::EchoedToGui ? capacity : 0), echo_(taken) {}

void ThreadCrossing::toGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) {
    if (!toGui_.push(gui, pinIndex, bytes, 0)) audioDrops_.fetch_add(1, std::memory_order_relaxed);
}

// Drains every waiting GUI write into the patch. Each echo is stamped with patch.position(), and a
// full taken_ counts as a drop instead of blocking.
void ThreadCrossing::takeGuiWrites(Patch& patch) {
    while (fromGui_.pop([&](const Value& value) {
        patch.takeFromGui(*value.gui, value.pinIndex, value.bytes);
        if (echo_ == TakenWrites::EchoedToGui && !taken_.push(*value.gui, value.pinIndex, value.bytes, patch.position()))
            audioDrops_.fetch_add(1, std::memory_order_relaxed);
    })) {
    }
}

void ThreadCrossing::fromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) {
    if (bytes.size() > maxValueBytes) {
        ++guiHeldBack_;  // larger than any slot: it can never cross
        return;
    }
    // Once anything is held back, later writes queue behind it even when fromGui_ has room, so
    // writes cross in the order they were made.
    if (!heldBack_.empty() || !fromGui_.push(gui, pinIndex, bytes, 0)) {
        heldBack_.push_back(HeldBack{&gui, pinIndex, Bytes(bytes.begin(), bytes.end())});
        ++guiHeldBack_;
    }
}

void ThreadCrossing::serveGui(Patch& patch, const std::function<void(const Value&)>& taken) {
    while (!heldBack_.empty() &&
           fromGui_.push(*heldBack_.front().gui, heldBack_.front().pinIndex, heldBack_.front().bytes, 0))
        heldBack_.pop_front();
    while (taken_.pop(taken)) {
    }
    while (toGui_.pop([&](const Value& value) {
        patch.deliver(*value.gui, value.pinIndex, Bytes(value.bytes.begin(), value.bytes.end()));
    })) {
    }
}

}  // namespace host
