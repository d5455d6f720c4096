// A telling state of the editor, shared by the picture in docs/ and the view
// benchmark: ten active bands of every type, SPLIT STEREO with bands on
// either channel and on both (two totals), phase shown, node info on, the
// analyser on its input, in the first colour theme; and the spectra its
// analyser shows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "eqscape_pins.h"
#include "formats/spectrum_blob_layout.h"
#include "host/gui_instance.h"

namespace showcase {

struct Band {
    int32_t type;
    float frequency, bandwidth, gain;
    int32_t routing, order;
};

// Types: 0 LOW PASS, 1 HIGH PASS, 2 BAND PASS, 3 NOTCH, 4 PEAK, 5 LOW
// SHELF, 6 HIGH SHELF. Routing: 1 first channel, 2 second, 3 both.
inline constexpr Band bands[10] = {
    {1, 30.0f, 1.0f, 0.0f, 3, 2},   {5, 110.0f, 1.5f, 4.0f, 3, 1},  {4, 320.0f, 1.2f, -4.5f, 1, 1},
    {4, 900.0f, 0.8f, 3.0f, 2, 1},  {3, 2400.0f, 0.6f, 0.0f, 3, 1}, {4, 4200.0f, 0.5f, 5.0f, 1, 1},
    {2, 6500.0f, 2.5f, 0.0f, 2, 1}, {6, 9000.0f, 1.5f, 2.5f, 3, 1}, {4, 13000.0f, 1.0f, -3.0f, 2, 1},
    {0, 18000.0f, 1.0f, 0.0f, 3, 1},
};

inline void apply(host::GuiInstance& gui) {
    namespace pins = eq::pins;
    gui.deliver(pins::sampleRate, 48000.0f);
    gui.deliver(pins::dbRange, 12.0f);
    gui.deliver(pins::zoom, 1.0f);
    gui.deliver(pins::hue, 0.0f);
    gui.deliver(pins::saturation, 1.0f);
    gui.deliver(pins::lightness, 0.0f);
    gui.deliver(pins::fillAlpha, 0.2f);
    gui.deliver(pins::multi, int32_t(0));
    gui.deliver(pins::blend, int32_t(1));
    gui.deliver(pins::stereoMode, int32_t(1));
    gui.deliver(pins::showPhase, int32_t(1));
    gui.deliver(pins::nodeInfo, int32_t(1));
    gui.deliver(pins::readout, int32_t(1));
    gui.deliver(pins::analyser, int32_t(1));
    gui.deliver(pins::analyserHold, int32_t(1));  // falling peaks, smoothed
    for (int32_t k = 0; k < 10; ++k) {
        const Band& b = bands[k];
        gui.deliver(pins::band(k, pins::type), b.type);
        gui.deliver(pins::band(k, pins::order), b.order);
        gui.deliver(pins::band(k, pins::routing), b.routing);
        gui.deliver(pins::band(k, pins::active), int32_t(1));
        gui.deliver(pins::band(k, pins::frequency), b.frequency);
        gui.deliver(pins::band(k, pins::bandwidth), b.bandwidth);
        gui.deliver(pins::band(k, pins::gain), b.gain);
    }
}

// A spectrum of one channel falling by about 3 dB per octave, with a ripple,
// `offset` level units higher.
inline host::Bytes spectrumBlob(int32_t channel, int offset) {
    host::Bytes blob(spectrum_blob::size, 0);
    spectrum_blob::writeWord(blob.data() + spectrum_blob::magicOffset, spectrum_blob::magic);
    spectrum_blob::writeWord(blob.data() + spectrum_blob::channelOffset, channel);
    spectrum_blob::writeWord(blob.data() + spectrum_blob::wordCountOffset, spectrum_blob::levelWords);
    for (int k = 0; k < spectrum_blob::binsSent; ++k) {
        const double level = 12.0 * std::log2(double(k + 2)) + 8.0 * std::sin(k * 0.05) + offset;
        blob[size_t(spectrum_blob::headerBytes + k)] = uint8_t(std::clamp(level, 0.0, 255.0));
    }
    return blob;
}

// Input and output spectra on the spectrum pin (the output 12 units up).
inline void deliverSpectra(host::GuiInstance& gui) {
    gui.deliver(eq::pins::spectrum, spectrumBlob(0, 0));
    gui.deliver(eq::pins::spectrum, spectrumBlob(1, 12));
}

}  // namespace showcase
