// A small patch: module instances and the connections between their pins.
//
// The patch carries what an output sends to every input connected to it, as a
// host does:
//  - DSP to DSP: a value sent at sample t of a block reaches the input at the
//    same sample when the receiving module runs later in that block, else at
//    the start of its next block.
//  - DSP to GUI: delivered (value, then notice) after the block, as a host's
//    user-interface thread would.
//  - GUI to GUI: delivered after the call that sent it returns, in order.
//  - GUI to DSP: reaches the DSP input at the start of the next block.
//  - audio: an audio output connected to an audio input is copied into the
//    input's buffer before the receiving node runs (several outputs into one
//    input are summed); the input is told it streams from the sample the
//    connection is made at. Add the nodes in an order that respects the
//    audio connections: a node added before its source hears the source's
//    previous block.
// When the DSP and GUI sides run on threads of their own (setCrossing), the
// values between them leave through a Crossing instead, and the DSP side
// takes a GUI write in with takeFromGui at the start of a block.
// Nodes and instances are not owned; they must outlive the patch.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

#include "host/dsp_node.h"
#include "host/gui_instance.h"

namespace host {

// Where values between the two sides go when each runs on its own thread.
class Crossing {
public:
    virtual ~Crossing() = default;
    // DSP thread: a DSP output sent a value to a connected GUI pin.
    virtual void toGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) = 0;
    // GUI thread: a GUI pin wrote a value that DSP inputs are connected to.
    virtual void fromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) = 0;
};

class Patch {
public:
    // Adds a DSP node to the run order and activates it.
    void addDsp(DspNode& dsp);
    void connect(DspNode& from, int32_t outPin, DspNode& to, int32_t inPin);
    void connect(DspNode& from, int32_t outPin, GuiInstance& to, int32_t pin);
    void connect(GuiInstance& from, int32_t pin, GuiInstance& to, int32_t toPin);
    void connect(GuiInstance& from, int32_t pin, DspNode& to, int32_t inPin);

    // Queues a value or the start event for a DSP input at an absolute sample
    // (a value of up to 8 bytes is queued without allocating).
    void schedule(DspNode& dsp, int64_t sample, int32_t pinIndex, std::span<const uint8_t> bytes);
    void scheduleStart(DspNode& dsp, int64_t sample);

    // Delivers a value to a GUI pin from outside (a user moving a control),
    // then carries whatever follows from it.
    int32_t deliver(GuiInstance& gui, int32_t pinIndex, const Bytes& bytes);
    // Sets a GUI pin's value as a host's stored parameter: delivered to the
    // pin and carried along the pin's connections as if the module had sent it.
    int32_t share(GuiInstance& gui, int32_t pinIndex, const Bytes& bytes);

    // Sends the values between the DSP and GUI sides through `crossing` from
    // now on (null: carried directly, on one thread). Set it before running.
    void setCrossing(Crossing* crossing) { crossing_ = crossing; }
    // DSP thread: a GUI write that came through the crossing reaches the DSP
    // inputs connected to the pin at the start of the next block.
    void takeFromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes);
    // The absolute sample at which the next block starts.
    int64_t position() const { return position_.load(std::memory_order_relaxed); }

    // Runs one block of every DSP instance in order, then the GUI deliveries
    // (with a crossing: the DSP instances only).
    void runBlock(int32_t sampleCount);
    // Carries pending GUI deliveries until none are left. Throws HostError if
    // more than `maxDeliveries` follow one another (a feedback loop).
    void pumpGui(int maxDeliveries = 10000);

private:
    // One end of a connection: a pin of either a DSP or a GUI instance.
    struct Endpoint {
        DspNode* dsp = nullptr;
        GuiInstance* gui = nullptr;
        int32_t pin = 0;
    };
    struct Connection {
        Endpoint from;
        Endpoint to;
    };
    enum class EventKind { Value, Start, Streaming };
    // A value's bytes: up to 8 (every number a pin holds) in place, so that
    // carrying one allocates nothing; longer ones on the heap.
    class PendingBytes {
    public:
        PendingBytes() = default;
        explicit PendingBytes(std::span<const uint8_t> bytes);
        std::span<const uint8_t> view() const;

    private:
        std::array<uint8_t, 8> local_{};
        size_t size_ = 0;
        Bytes heap_;
    };
    struct Pending {
        int64_t sample;
        EventKind kind;
        int32_t pinIndex;
        PendingBytes bytes;
    };
    struct DspSlot {
        DspNode* dsp;
        std::vector<Pending> pending;
        EventList events;
    };
    struct GuiDelivery {
        GuiInstance* gui;
        int32_t pinIndex;
        Bytes bytes;
    };

    // Where a value sent by one pin goes: the patch's routing table, built as
    // connections are made and only read while the patch runs (by the DSP
    // side for what DSP outputs send and GUI writes it takes in, by the GUI
    // side for what GUI pins write).
    struct Route {
        Endpoint to;
        size_t slot = 0;  // the DSP target's place in dsps_ (for a DSP target)
    };
    using RouteKey = std::pair<const void*, int32_t>;  // the sending node or instance, and its pin
    static RouteKey keyOf(const Endpoint& from) {
        return {from.dsp != nullptr ? static_cast<const void*>(from.dsp) : from.gui, from.pin};
    }

    void connect(Endpoint from, Endpoint to);
    size_t slotIndex(DspNode& dsp) const;
    DspSlot& slotOf(DspNode& dsp) { return dsps_[slotIndex(dsp)]; }
    void carry(const Endpoint& from, int64_t sample, std::span<const uint8_t> bytes);
    void gatherAudio(DspNode& to, int32_t sampleCount);
    // Keeps a node's pending events in time order (equal times in arrival order).
    static void addPending(DspSlot& slot, Pending pending);

    // A deque: adding a node never moves the others' slots, whose event
    // lists and queues keep the room reserved for them (a vector would copy
    // them when it grows, and a copy keeps no room).
    std::deque<DspSlot> dsps_;
    std::map<RouteKey, std::vector<Route>> routes_;
    std::vector<Connection> audioConnections_;
    std::deque<GuiDelivery> guiQueue_;
    Crossing* crossing_ = nullptr;
    // The absolute sample at which the current or next block starts; read
    // by the GUI thread too when the sides are split.
    std::atomic<int64_t> position_ = 0;
};

}  // namespace host
