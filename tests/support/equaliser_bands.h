// A band of the host's equaliser as a test sets it, and the events that set it
// through the block's pins.
#pragma once

#include <cstdint>

#include "host/blocks/equaliser.h"
#include "host/event_list.h"

namespace testing_support {

struct BandSetting {
    int32_t type;
    float frequency, bandwidth, gain;
    int32_t order = 1, routing = 3, active = 1;
};

inline int32_t bandPin(int32_t band, host::Equaliser::BandPin pin) {
    return host::Equaliser::firstBandPin + band * host::Equaliser::pinsPerBand + pin;
}

// All seven pins of one band at sample 0.
inline void setBand(host::EventList& events, int32_t band, const BandSetting& s) {
    using E = host::Equaliser;
    events.value(0, bandPin(band, E::Type), s.type)
        .value(0, bandPin(band, E::Frequency), s.frequency)
        .value(0, bandPin(band, E::Bandwidth), s.bandwidth)
        .value(0, bandPin(band, E::Gain), s.gain)
        .value(0, bandPin(band, E::Order), s.order)
        .value(0, bandPin(band, E::Routing), s.routing)
        .value(0, bandPin(band, E::Active), s.active);
}

}  // namespace testing_support
