/*
 * Runs a set of DSP nodes and GUI instances as one patch. DSPs run one block at a time, in the
 * order they were added, and values travel along routes between pins. Each DSP slot keeps a
 * time-sorted queue of pending events (starts, streaming marks, values), which runBlock turns into
 * that block's event list. Audio connections are copied or summed into input buffers just before
 * each node runs. Values headed for GUIs either go through crossing_, when one is set, or wait in
 * guiQueue_ until pumpGui delivers them.
 */
#include "host/patch.h"

#include <algorithm>

#include "host/error.h"

namespace host {

// Byte strings short enough for local_ are stored inline and longer ones on the heap; size_
// decides which one view reads.
Patch::PendingBytes::PendingBytes(std::span<const uint8_t> bytes) : size_(bytes.size()) {
    if (bytes.size() <= local_.size())
        std::copy(bytes.begin(), bytes.end(), local_.begin());
    else
        heap_.assign(bytes.begin(), bytes.end());
}

std::span<const uint8_t> Patch::PendingBytes::view() const {
    return size_ <= local_.size() ? std::span<const uint8_t>(local_.data(), size_) : std::span<const uint8_t>(heap_);
}

void Patch::addDsp(DspNode& dsp) {
    for (const DspSlot& slot : dsps_)
        if (slot.dsp == &dsp) throw HostError("the module is already in the patch");
    // Appended last, so this node runs after every node already added.
    dsps_.push_back(DspSlot{&dsp, {}, {}});
    // Room for what one block brings a node: a value on every pin from each
    // of a few sources (a control, a GUI pin, a DSP output, a schedule), more
    // than a runner that delivers each input once a block ever queues.
    const size_t room = std::max<size_t>(256, 4 * dsp.pins().pins.size());
    dsps_.back().pending.reserve(room);
    dsps_.back().events.reserve(room);
    // Each output is stamped with the patch position plus the time the node gives within its
    // block.
    dsp.setListener([this, &dsp](const SentPinValue& value) {
        carry(Endpoint{&dsp, nullptr, value.pinIndex}, position() + value.time, value.bytes);
    });
    dsp.activate();
}

void Patch::connect(DspNode& from, int32_t outPin, DspNode& to, int32_t inPin) {
    connect(Endpoint{&from, nullptr, outPin}, Endpoint{&to, nullptr, inPin});
}
void Patch::connect(DspNode& from, int32_t outPin, GuiInstance& to, int32_t pin) {
    connect(Endpoint{&from, nullptr, outPin}, Endpoint{nullptr, &to, pin});
}
void Patch::connect(GuiInstance& from, int32_t pin, GuiInstance& to, int32_t toPin) {
    connect(Endpoint{nullptr, &from, pin}, Endpoint{nullptr, &to, toPin});
}
void Patch::connect(GuiInstance& from, int32_t pin, DspNode& to, int32_t inPin) {
    connect(Endpoint{nullptr, &from, pin}, Endpoint{&to, nullptr, inPin});
}

void Patch::connect(Endpoint from, Endpoint to) {
    if (from.dsp) slotOf(*from.dsp);  // DSP ends must have been added: they run in the patch's order
    if (to.dsp) slotOf(*to.dsp);
    if (from.dsp && to.dsp) {
        const PinDescription* pin = from.dsp->pins().findPin(from.pin);
        // Only DSP-to-DSP audio pins get a buffer connection; every other pin goes through routes_
        // below.
        if (pin != nullptr && pin->type == PinType::Audio) {
            to.dsp->audioBuffer(to.pin);  // throws for an input without a buffer
            audioConnections_.push_back(Connection{from, to});
            // Queues a streaming mark for the input at the current position, so the node learns in
            // its next block that the input is fed.
            addPending(slotOf(*to.dsp), Pending{position(), EventKind::Streaming, to.pin, {}});
            return;
        }
    }
    if (from.gui) {
        GuiInstance& gui = *from.gui;
        // Installed again on every connection from this GUI; each install carries values to all of
        // the GUI's routes, including ones added later.
        gui.setListener([this, &gui](const SentGuiValue& value) {
            carry(Endpoint{nullptr, &gui, value.pinIndex}, position(), value.bytes);
        });
    }
    // The slot is kept as an index, which stays valid as dsps_ grows. GUI targets store 0, and
    // that value is read only for DSP targets.
    routes_[keyOf(from)].push_back(Route{to, to.dsp != nullptr ? slotIndex(*to.dsp) : 0});
}

size_t Patch::slotIndex(DspNode& dsp) const {
    for (size_t i = 0; i < dsps_.size(); ++i)
        if (dsps_[i].dsp == &dsp) return i;
    throw HostError("the module is not in the patch (addDsp it first)");
}

void Patch::schedule(DspNode& dsp, int64_t sample, int32_t pinIndex, std::span<const uint8_t> bytes) {
    addPending(slotOf(dsp), Pending{sample, EventKind::Value, pinIndex, PendingBytes(bytes)});
}

void Patch::scheduleStart(DspNode& dsp, int64_t sample) {
    addPending(slotOf(dsp), Pending{sample, EventKind::Start, 0, {}});
}

void Patch::addPending(DspSlot& slot, Pending pending) {
    // upper_bound places the new item after any others at the same sample, so same-time events
    // keep their arrival order: with pending samples 0, 64, 64, a new 64 goes after both.
    const auto later = std::upper_bound(slot.pending.begin(), slot.pending.end(), pending.sample,
                                        [](int64_t sample, const Pending& p) { return sample < p.sample; });
    slot.pending.insert(later, std::move(pending));
}

int32_t Patch::deliver(GuiInstance& gui, int32_t pinIndex, const Bytes& bytes) {
    // Delivers straight to the instance without following its routes; pumpGui then flushes
    // whatever that delivery queued.
    const int32_t status = gui.deliver(pinIndex, bytes);
    pumpGui();
    return status;
}

int32_t Patch::share(GuiInstance& gui, int32_t pinIndex, const Bytes& bytes) {
    const int32_t status = gui.deliver(pinIndex, bytes);
    // Unlike deliver, this also sends the value along the GUI pin's routes.
    carry(Endpoint{nullptr, &gui, pinIndex}, position(), bytes);
    pumpGui();
    return status;
}

void Patch::gatherAudio(DspNode& to, int32_t sampleCount) {
    for (const Connection& c : audioConnections_) {
        if (c.to.dsp != &to) continue;
        const auto source = c.from.dsp->audioBuffer(c.from.pin).first(size_t(sampleCount));
        const auto target = to.audioBuffer(c.to.pin).first(size_t(sampleCount));
        // Each input is cleared by the first connection that feeds it.
        const Connection* first = audioConnections_.data();
        // With sources A then B feeding one pin, A is copied in and B added, giving A+B. A source
        // later in the run order has not yet run this block when it is read here.
        const bool fed = std::any_of(first, &c, [&](const Connection& earlier) {
            return earlier.to.dsp == &to && earlier.to.pin == c.to.pin;
        });
        if (fed)  // (the choice outside the loop: each loop is then a plain vector copy or sum)
            for (size_t i = 0; i < target.size(); ++i) target[i] += source[i];
        else
            std::copy(source.begin(), source.end(), target.begin());
    }
}

void Patch::carry(const Endpoint& from, int64_t sample, std::span<const uint8_t> bytes) {
    const auto routes = routes_.find(keyOf(from));
    if (routes == routes_.end()) return;
    bool crossed = false;  // a GUI write crosses once, however many DSP inputs it feeds
    for (const Route& route : routes->second) {
        const Endpoint& to = route.to;
        // A GUI value bound for DSP inputs is handed to crossing_ through fromGui, when one is
        // set, instead of being queued here.
        if (to.dsp != nullptr && crossing_ != nullptr && from.gui != nullptr) {
            if (!crossed) crossing_->fromGui(*from.gui, from.pin, bytes);
            crossed = true;
        } else if (to.dsp != nullptr) {
            // A module that already ran this block takes it at the start of its next one.
            addPending(dsps_[route.slot], Pending{sample, EventKind::Value, to.pin, PendingBytes(bytes)});
        } else if (crossing_ != nullptr && from.dsp != nullptr) {
            // DSP-to-GUI values go through toGui when a crossing is set; otherwise the bytes are
            // copied into guiQueue_ for pumpGui.
            crossing_->toGui(*to.gui, to.pin, bytes);
        } else {
            guiQueue_.push_back(GuiDelivery{to.gui, to.pin, Bytes(bytes.begin(), bytes.end())});
        }
    }
}

void Patch::takeFromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) {
    // A GUI value handed over this way reaches only the DSP targets, stamped at the current
    // position; GUI targets are skipped.
    const auto routes = routes_.find(keyOf(Endpoint{nullptr, &gui, pinIndex}));
    if (routes == routes_.end()) return;
    for (const Route& route : routes->second)
        if (route.to.dsp != nullptr)
            addPending(dsps_[route.slot], Pending{position(), EventKind::Value, route.to.pin, PendingBytes(bytes)});
}

void Patch::runBlock(int32_t sampleCount) {
    const int64_t start = position(), end = start + sampleCount;
    for (DspSlot& slot : dsps_) {
        auto& pending = slot.pending;
        // Pending is sorted by sample, so every item before the first one at or after end is due.
        // With start 512 and 256 samples, an item at 600 runs at offset 88 and one at 768 waits.
        const auto due = std::find_if(pending.begin(), pending.end(), [end](const Pending& p) { return p.sample >= end; });
        slot.events.clear();
        for (auto p = pending.begin(); p != due; ++p) {
            // Items that are already late, with a sample before start, are clamped to offset 0.
            const auto time = int32_t(std::max<int64_t>(0, p->sample - start));
            switch (p->kind) {
                case EventKind::Start: slot.events.start(time); break;
                case EventKind::Streaming: slot.events.streaming(time, p->pinIndex, true); break;
                case EventKind::Value: slot.events.value(time, p->pinIndex, p->bytes.view()); break;
            }
        }
        pending.erase(pending.begin(), due);
        // Inputs are gathered just before the node runs, after every node earlier in the order has
        // run.
        gatherAudio(*slot.dsp, sampleCount);
        slot.dsp->runBlock(sampleCount, slot.events);
    }
    // Advanced only after every node has run, so values sent during the block are stamped relative
    // to its start.
    position_.store(end, std::memory_order_relaxed);
    // Without a crossing, GUI values queued during the block are delivered here, at its end.
    if (crossing_ == nullptr) pumpGui();
}

void Patch::pumpGui(int maxDeliveries) {
    int delivered = 0;
    while (!guiQueue_.empty()) {
        // A delivery can queue further deliveries through the GUI's listener. More than
        // maxDeliveries in one pump is treated as a loop and throws, leaving the rest queued.
        if (++delivered > maxDeliveries)
            throw HostError("GUI values keep following one another: a feedback loop in the patch?");
        GuiDelivery next = std::move(guiQueue_.front());
        guiQueue_.pop_front();
        next.gui->deliver(next.pinIndex, next.bytes);
    }
}

}  // namespace host
