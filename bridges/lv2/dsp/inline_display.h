// The inline display some hosts (Ardour's mixer strip) show of a plug-in: a
// small picture the plug-in draws itself, without a window or GL, whenever
// the host asks. Here: the response of the patch's equaliser block, from the
// values its band pins last took, drawn over the same frequency axis as the
// editor's (20 Hz .. 20 kHz, logarithmic) and +-18 dB.
//
// The extension is Ardour's ("http://harrisonconsoles.com/lv2/inlinedisplay",
// documented with Ardour's LV2 extensions); its C structures are declared
// here as the host passes them.
//
// Threads: note() and takeChange() on the audio thread (no allocation, no
// lock: the values are atomics); render() on the host's user-interface
// thread, also while the audio thread runs.
#pragma once

#include <lv2/core/lv2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/description.h"

namespace lv2bridge {

namespace inline_display {
inline constexpr char interfaceUri[] = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr char queueDrawUri[] = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

// The picture handed to the host: Cairo's ARGB32 (premultiplied, native
// endian), owned by the plug-in until the next render.
struct ImageSurface {
    unsigned char* data;
    int width;
    int height;
    int stride;  // bytes per row
};

// The extension data the plug-in offers.
struct Interface {
    ImageSurface* (*render)(LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};

// The feature the host offers: ask for a new picture (callable from the
// audio thread).
struct QueueDraw {
    void* handle;
    void (*queueDraw)(void* handle);
};
}  // namespace inline_display

class ResponseDisplay {
public:
    // The equaliser's DSP pins (its band pins by the editor's names:
    // band1Frequency .. band10Active, stereoMode, sampling, outputGain), at
    // `sampleRate`. Pins it lacks keep their defaults.
    ResponseDisplay(const host::KindDescription& pins, float sampleRate);
    ~ResponseDisplay();
    ResponseDisplay(const ResponseDisplay&) = delete;
    ResponseDisplay& operator=(const ResponseDisplay&) = delete;

    // [audio thread] Pin `pin` of the equaliser took `bytes`.
    void note(int32_t pin, std::span<const uint8_t> bytes);
    // [audio thread] Whether a value changed since the last call.
    bool takeChange() { return changed_.exchange(false, std::memory_order_acq_rel); }

    // [user-interface thread] Draws the response `width` pixels wide and at
    // most `maxHeight` high (the height the picture chooses: a third of its
    // width, within that). Null for a size that cannot be drawn.
    inline_display::ImageSurface* render(uint32_t width, uint32_t maxHeight);

    // The response in dB at `frequency` Hz of the values noted so far (the
    // band pins' product, the output gain; the first channel's in SPLIT and
    // MID-SIDE); what render() draws.
    double responseDb(double frequency) const;
    // The picture's vertical scale: +-this many dB from the middle.
    static constexpr double rangeDb = 18.0;

private:
    struct Surface;
    enum Field { Frequency, Bandwidth, Gain, Type, Routing, Order, Active, FieldCount };
    static constexpr int bandCount = 10;

    float sampleRate_;
    // Each watched pin's index and the value it last took (as a float).
    std::vector<int32_t> pinOf_;    // by slot
    std::vector<uint8_t> integer_;  // by slot: an int pin (else a float)
    std::unique_ptr<std::atomic<float>[]> values_;
    std::array<std::array<int, FieldCount>, bandCount> bandSlots_{};
    int stereoModeSlot_ = -1, samplingSlot_ = -1, outputGainSlot_ = -1;
    std::atomic<bool> changed_{true};
    std::unique_ptr<Surface> surface_;
    inline_display::ImageSurface handed_{};

    float value(int slot, float fallback) const;
};

}  // namespace lv2bridge
