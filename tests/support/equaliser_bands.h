// eqcore as the tests run it: loaded through the host from the staged
// library, its bands set through its pins, a stereo signal run through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "eqcore_pins.h"
#include "host/dsp_instance.h"
#include "host/event_list.h"
#include "plugins.h"

namespace testing_support {

namespace eqpins = eqcore::pins;

struct BandSetting {
    int32_t type;
    float frequency, bandwidth, gain;
    int32_t order = 1, routing = 3, active = 1;
};

inline int32_t bandPin(int32_t band, eqpins::BandPin pin) { return eqpins::band(band, pin); }

// All seven pins of one band at sample `time`.
inline void setBand(host::EventList& events, int32_t band, const BandSetting& s, int32_t time = 0) {
    events.value(time, bandPin(band, eqpins::type), s.type)
        .value(time, bandPin(band, eqpins::frequency), s.frequency)
        .value(time, bandPin(band, eqpins::bandwidth), s.bandwidth)
        .value(time, bandPin(band, eqpins::gain), s.gain)
        .value(time, bandPin(band, eqpins::order), s.order)
        .value(time, bandPin(band, eqpins::routing), s.routing)
        .value(time, bandPin(band, eqpins::active), s.active);
}

// An active eqcore at `rate`, its buffers `maxBlock` samples long.
inline std::unique_ptr<host::DspInstance> openEqcore(float rate, int32_t maxBlock) {
    host::DspOptions options;
    options.sampleRate = rate;
    options.maxBlockSize = maxBlock;
    options.keepRecords = false;
    auto eq = host::DspInstance::create(openDeliverable("eqcore"), "eqcore", options);
    eq->activate();
    return eq;
}

using Stereo = std::pair<std::vector<float>, std::vector<float>>;

// Runs the signal through `eq` in blocks of `blockSize`; `first` holds the
// events of the first block (cleared after it).
inline Stereo runThrough(host::DspInstance& eq, host::EventList& first, const std::vector<float>& left,
                         const std::vector<float>& right, int32_t blockSize) {
    Stereo out{std::vector<float>(left.size()), std::vector<float>(right.size())};
    for (size_t at = 0; at < left.size(); at += size_t(blockSize)) {
        const auto n = int32_t(std::min<size_t>(size_t(blockSize), left.size() - at));
        std::copy_n(left.begin() + ptrdiff_t(at), n, eq.audioBuffer(eqpins::leftIn).begin());
        std::copy_n(right.begin() + ptrdiff_t(at), n, eq.audioBuffer(eqpins::rightIn).begin());
        eq.processBlock(n, first);
        first.clear();
        std::copy_n(eq.audioBuffer(eqpins::leftOut).begin(), n, out.first.begin() + ptrdiff_t(at));
        std::copy_n(eq.audioBuffer(eqpins::rightOut).begin(), n, out.second.begin() + ptrdiff_t(at));
    }
    return out;
}

// A fresh eqcore with the bands (band b from the list's b-th entry), the
// stereo mode and sampling set before the first sample.
inline Stereo equalise(const std::vector<BandSetting>& bands, int32_t stereoMode, const std::vector<float>& left,
                       const std::vector<float>& right, float rate = 48000.0f, int32_t sampling = 0,
                       int32_t blockSize = 512) {
    auto eq = openEqcore(rate, blockSize);
    host::EventList events;
    events.value(0, eqpins::stereoMode, stereoMode).value(0, eqpins::sampling, sampling);
    for (size_t b = 0; b < bands.size(); ++b) setBand(events, int32_t(b), bands[b]);
    return runThrough(*eq, events, left, right, blockSize);
}

}  // namespace testing_support
