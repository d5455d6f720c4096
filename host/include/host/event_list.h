// The event list of one block, built by the host and handed to processBlock.
//
// Events are kept in the order they are added: add them in non-decreasing time
// order as a host must (tests may add them otherwise on purpose). Values of up
// to 8 bytes travel in the record's value words, longer ones behind its extra
// data pointer. The list owns every record and byte it links; head() stays
// valid until the list changes.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "host/values.h"
#include "mp/abi/timed_event.h"

namespace host {

class EventList {
public:
    EventList& value(int32_t time, int32_t pinIndex, std::span<const uint8_t> bytes);
    EventList& value(int32_t time, int32_t pinIndex, float value) { return this->value(time, pinIndex, bytesOf(value)); }
    EventList& value(int32_t time, int32_t pinIndex, int32_t value) { return this->value(time, pinIndex, bytesOf(value)); }
    EventList& streaming(int32_t time, int32_t pinIndex, bool starts);
    EventList& start(int32_t time);
    // Any record as given (type, size and value words unchecked); `extraData`
    // must outlive the list.
    EventList& raw(const mp::TimedEvent& event);

    // The first record of the linked list, or null when it is empty.
    const mp::TimedEvent* head();
    bool empty() const { return events_.empty(); }
    // Room for `events` records, so that a block of up to that many values
    // of up to 8 bytes allocates nothing.
    void reserve(size_t events) { events_.reserve(events); }
    // Forgets every event, keeping the storage for the next block (a list
    // that only ever holds values of up to 8 bytes allocates no more once
    // it has held its most events).
    void clear();

private:
    std::vector<mp::TimedEvent> events_;
    std::deque<Bytes> extraData_;
};

}  // namespace host
