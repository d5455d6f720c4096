/*
 * Builds a sequence of timed events for a module. value, streaming and start each fill one event
 * and append it through raw, and head links the stored events into a chain by their next pointers
 * just before handing out the first. Payloads longer than eight bytes are copied into a side store
 * that the event points at, and clear empties it together with the events.
 */
#include "host/event_list.h"

#include <cstring>

namespace host {

EventList& EventList::value(int32_t time, int32_t pinIndex, std::span<const uint8_t> bytes) {
    mp::TimedEvent event{};
    event.time = time;
    event.type = mp::MP_EVENT_PIN_SET;
    event.pinIndex = pinIndex;
    event.size = int32_t(bytes.size());
    // Short payloads travel inline and zero-padded: bytes {1,2,3} give valueWord0 holding 01 02 03
    // 00 and valueWord1 all zero, with size 3.
    if (bytes.size() <= 8) {
        uint8_t words[8] = {};
        if (!bytes.empty()) std::memcpy(words, bytes.data(), bytes.size());
        std::memcpy(&event.valueWord0, words, 4);
        std::memcpy(&event.valueWord1, words + 4, 4);
    } else {
        event.extraData = extraData_.emplace_back(bytes.begin(), bytes.end()).data();
    }
    return raw(event);
}

EventList& EventList::streaming(int32_t time, int32_t pinIndex, bool starts) {
    mp::TimedEvent event{};
    event.time = time;
    event.type = starts ? mp::MP_EVENT_PIN_STREAMING_START : mp::MP_EVENT_PIN_STREAMING_STOP;
    event.pinIndex = pinIndex;
    return raw(event);
}

EventList& EventList::start(int32_t time) {
    mp::TimedEvent event{};
    event.time = time;
    event.type = mp::MP_EVENT_START;
    return raw(event);
}

EventList& EventList::raw(const mp::TimedEvent& event) {
    events_.push_back(event);
    // next is cleared here and set only in head, so a chain is built from the addresses the events
    // have after the last append.
    events_.back().next = nullptr;
    return *this;
}

const mp::TimedEvent* EventList::head() {
    if (events_.empty()) return nullptr;
    for (size_t i = 0; i + 1 < events_.size(); ++i) events_[i].next = &events_[i + 1];
    events_.back().next = nullptr;
    return events_.data();
}

void EventList::clear() {
    events_.clear();
    extraData_.clear();
}

}  // namespace host
