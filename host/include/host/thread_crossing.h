// The crossing of a patch whose DSP side runs on an audio thread and whose
// GUI side runs on the user-interface thread: values go both ways through
// fixed queues made before the run, so the audio thread never waits for the
// other, never locks and never allocates on their account. What the audio
// thread cannot hand over at once (a full queue, a value larger than a slot)
// is dropped and counted; the GUI side keeps what it cannot send yet and
// sends it on its next turn.
//
// Each way has two lanes: small slots for values of up to 16 bytes (numbers,
// choices), a few large ones for blobs, so a 4-byte value fills and copies 16
// bytes, not a blob's room; the receiving side takes the two lanes in the
// order the values were sent.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "host/patch.h"
#include "host/spsc_queue.h"

namespace host {

// Whether the GUI writes the DSP side took in are handed back to the GUI
// thread (with the sample they were taken at): for a recording of the session
// that replays it; otherwise they are not copied back at all.
enum class TakenWrites { Forgotten, EchoedToGui };

class ThreadCrossing final : public Crossing {
public:
    static constexpr size_t smallValueBytes = 16;
    static constexpr size_t maxValueBytes = 4096;  // a spectrum blob is about half of it

    // A value as the receiving side sees it; `sample` is where the DSP side
    // took a GUI write in.
    struct Value {
        GuiInstance* gui = nullptr;
        int32_t pinIndex = 0;
        int64_t sample = 0;
        std::span<const uint8_t> bytes;
        std::span<const uint8_t> data() const { return bytes; }
    };

    // Room for `capacity` small values each way (and an eighth as many blobs).
    explicit ThreadCrossing(size_t capacity = 256, TakenWrites taken = TakenWrites::Forgotten);

    // Audio thread (called by the patch while a block runs).
    void toGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) override;
    // Audio thread, before a block: hands the GUI writes that arrived to the
    // patch, which gives them to the DSP inputs at the block's first sample.
    void takeGuiWrites(Patch& patch);

    // GUI thread (called by the patch when a GUI pin wrote).
    void fromGui(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes) override;
    // GUI thread, once a turn: delivers what DSP outputs sent to GUI pins,
    // sends on the GUI writes held back, and (when they are echoed) tells
    // `taken` of each GUI write the DSP side took in.
    void serveGui(Patch& patch, const std::function<void(const Value&)>& taken);

    // How often the audio thread found a queue full (or a value too large)
    // and dropped rather than wait; and how often the GUI side had to hold a
    // write back for a later turn.
    uint64_t audioDrops() const { return audioDrops_.load(std::memory_order_relaxed); }
    uint64_t guiHeldBack() const { return guiHeldBack_; }

    // One way across: a small lane and a large one, one thread pushing, the
    // other popping in the order of the pushes.
    class Lanes {
    public:
        explicit Lanes(size_t capacity);
        // Producer: false (nothing sent) when the value's lane is full or it is
        // larger than maxValueBytes.
        bool push(GuiInstance& gui, int32_t pinIndex, std::span<const uint8_t> bytes, int64_t sample);
        // Consumer: the oldest value to use(const Value&); false when empty.
        template <class Use>
        bool pop(Use&& use) {
            const auto* small = small_.front();
            const auto* large = large_.front();
            if (small == nullptr && large == nullptr) return false;
            const auto give = [&](const auto& slot) {
                use(Value{slot.gui, slot.pinIndex, slot.sample,
                          std::span<const uint8_t>(slot.bytes.data(), size_t(slot.size))});
            };
            if (small != nullptr && (large == nullptr || small->order < large->order))
                small_.pop(give);
            else
                large_.pop(give);
            return true;
        }

    private:
        template <size_t Bytes>
        struct Slot {
            GuiInstance* gui = nullptr;
            int32_t pinIndex = 0;
            int32_t size = 0;
            int64_t sample = 0;
            uint64_t order = 0;  // the push's number, to merge the lanes
            std::array<uint8_t, Bytes> bytes{};
        };
        template <size_t Bytes>
        static bool fill(SpscQueue<Slot<Bytes>>& lane, GuiInstance& gui, int32_t pinIndex,
                         std::span<const uint8_t> bytes, int64_t sample, uint64_t order);

        SpscQueue<Slot<smallValueBytes>> small_;
        SpscQueue<Slot<maxValueBytes>> large_;
        uint64_t pushed_ = 0;  // producer only
    };

private:
    struct HeldBack {  // GUI thread only
        GuiInstance* gui;
        int32_t pinIndex;
        Bytes bytes;
    };

    Lanes toGui_, fromGui_, taken_;
    TakenWrites echo_;
    std::deque<HeldBack> heldBack_;  // GUI thread only
    std::atomic<uint64_t> audioDrops_{0};
    uint64_t guiHeldBack_ = 0;
};

}  // namespace host
