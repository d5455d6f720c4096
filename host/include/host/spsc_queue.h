// A queue between exactly two threads, one that pushes and one that pops,
// without locks and without allocating after construction: the slots are
// made once, and a push onto a full queue fails at once instead of waiting.
// Items are filled and read in place, so a slot may hold a large buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace host {

template <class Item>
class SpscQueue {
public:
    // Room for `capacity` items, all made now.
    explicit SpscQueue(size_t capacity) : slots_(capacity + 1) {}
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // Producer: fills the next free slot with fill(Item&) and publishes it;
    // false, without calling fill, when the queue is full.
    template <class Fill>
    bool push(Fill&& fill) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t next = advance(tail);
        if (next == head_.load(std::memory_order_acquire)) return false;
        fill(slots_[tail]);
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer: hands the oldest item to use(Item&) and frees its slot; false
    // when the queue is empty.
    template <class Use>
    bool pop(Use&& use) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        use(slots_[head]);
        head_.store(advance(head), std::memory_order_release);
        return true;
    }

    // Consumer: the oldest item, left in the queue; null when it is empty.
    const Item* front() const {
        const size_t head = head_.load(std::memory_order_relaxed);
        return head == tail_.load(std::memory_order_acquire) ? nullptr : &slots_[head];
    }

    size_t capacity() const { return slots_.size() - 1; }

private:
    size_t advance(size_t index) const { return index + 1 == slots_.size() ? 0 : index + 1; }

    std::vector<Item> slots_;  // one slot always stays empty: full and empty differ
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace host
