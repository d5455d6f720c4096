// Blocks of time-ordered events into the DSP halves of the version-3
// deliverables: values of any size on described and unknown pins, block sizes
// from 0 to the buffer size, hostile audio.
#include <array>
#include <cmath>
#include <limits>

#include "fuzz_input.h"
#include "host/dsp_instance.h"

namespace {

// Opened once for the whole run; the input's next byte picks which one is driven.
constexpr std::array<const char*, 4> modules = {"fftfeed", "cvpitch", "levelmap", "eqcore"};
constexpr std::array sampleRates = {44100.0f, 48000.0f, 22050.0f, 96000.0f, 192000.0f, 1.0f, 8000.0f, 11025.5f};
// The samples include huge, subnormal, NaN and infinite values as well as ordinary ones.
constexpr std::array samples = {0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e-40f,
                                std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
constexpr int32_t maxBlock = 512;

int32_t choosePin(fuzz::FuzzInput& in, const host::KindDescription& pins) {
    const uint8_t pick = in.byte();
    // A pick below 224 names a described pin; otherwise, or when the module has no pins, a raw
    // 4-byte word, which is often an unknown pin.
    if (pick < 224 && !pins.pins.empty()) return pins.pins[pick % pins.pins.size()].index;
    return static_cast<int32_t>(in.word());  // unknown, negative or far away
}

void fillInputs(host::DspInstance& dsp, float sample) {
    for (const auto& pin : dsp.pins().pins) {
        if (pin.type == host::PinType::Audio && pin.direction == host::PinDirection::In) {
            for (float& value : dsp.audioBuffer(pin.index)) value = sample;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto libraries = fuzz::openDeliverables(modules);
    fuzz::FuzzInput in(data, size);
    const auto& library = fuzz::chooseLibrary(in, libraries);
    host::DspOptions options;
    options.sampleRate = sampleRates[in.byte() % sampleRates.size()];
    options.maxBlockSize = maxBlock;
    auto dsp = host::DspInstance::create(library, library->description().plugins.front().id, options);
    dsp->activate();

    host::EventList events;
    for (int block = 0; block < 64 && !in.empty(); ++block) {
        // Block sizes run from 0 to maxBlock inclusive.
        const auto count = static_cast<int32_t>(in.below(maxBlock + 1));
        fillInputs(*dsp, samples[in.byte() % samples.size()]);
        events.clear();
        // Only the first block carries the start event.
        if (block == 0) events.start(0);
        // An empty block gets no events, since no time would fit inside it.
        const uint32_t eventCount = count == 0 ? 0 : in.smallBelow(8);
        int32_t time = 0;
        for (uint32_t i = 0; i < eventCount; ++i) {
            // Times never decrease and stay below count: with count 10, time 7 and a draw of 5,
            // min(9, 12) gives 9.
            time = std::min(count - 1, time + static_cast<int32_t>(in.below(static_cast<uint32_t>(count))));
            const int32_t pin = choosePin(in, dsp->pins());
            // About one event in eight changes streaming instead of setting a value.
            if (in.byte() % 8 == 0) {
                events.streaming(time, pin, in.byte() & 1);
            } else {
                events.value(time, pin, in.pinValue());
            }
        }
        dsp->runBlock(count, events);
        dsp->clearRecords();
    }
    return 0;
}
