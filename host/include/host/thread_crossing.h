// The crossing of a patch whose DSP side runs on an audio thread and whose
// GUI side runs on the user-interface thread: values go both ways through
// fixed queues made before the run, so the audio thread never waits for the
// other, never locks and never allocates on their account. What the audio
// thread cannot hand over at once (a full queue, a value larger than a slot)
// is dropped and counted; the GUI side keeps what it cannot send yet and
// sends it on its next turn.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "host/patch.h"
#include "host/spsc_queue.h"

namespace host {

class ThreadCrossing final : public Crossing {
public:
    static constexpr size_t maxValueBytes = 4096;  // a spectrum blob is about half of it

    // A value in a queue; `sample` is where the DSP side took a GUI write in.
    struct Value {
        GuiInstance* gui = nullptr;
        int32_t pinIndex = 0;
        int32_t size = 0;
        int64_t sample = 0;
        std::array<uint8_t, maxValueBytes> bytes{};
        std::span<const uint8_t> data() const { return {bytes.data(), size_t(size)}; }
    };

    explicit ThreadCrossing(size_t capacity = 256);

    // Audio thread (called by the patch while a block runs).
    void toGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) override;
    // Audio thread, before a block: hands the GUI writes that arrived to the
    // patch, which gives them to the DSP inputs at the block's first sample.
    void takeGuiWrites(Patch& patch);

    // GUI thread (called by the patch when a GUI pin wrote).
    void fromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) override;
    // GUI thread, once a turn: delivers what DSP outputs sent to GUI pins,
    // sends on the GUI writes held back, and tells `taken` of each GUI write
    // the DSP side took in (with the sample it took it at).
    void serveGui(Patch& patch, const std::function<void(const Value&)>& taken);

    // How often the audio thread found a queue full (or a value too large)
    // and dropped rather than wait; and how often the GUI side had to hold a
    // write back for a later turn.
    uint64_t audioDrops() const { return audioDrops_.load(std::memory_order_relaxed); }
    uint64_t guiHeldBack() const { return guiHeldBack_; }

private:
    bool send(SpscQueue<Value>& queue, const Value& value);

    SpscQueue<Value> toGui_, fromGui_, taken_;
    std::deque<Value> heldBack_;  // GUI thread only
    std::atomic<uint64_t> audioDrops_{0};
    uint64_t guiHeldBack_ = 0;
};

}  // namespace host
