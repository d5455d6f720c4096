// Draws the editor in its showcase state for README: fftfeed analyses a few
// seconds of a synthetic mix (a bass line, chords and noise) in the host, its
// blobs reach the editor's spectrum pin, the pointer rests over the plot, and
// the frame is saved as PNG.
//
//   eqscape_picture OUT.png
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "host/dsp_instance.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/patch.h"
#include "host/png.h"
#include "host/view.h"
#include "showcase.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: eqscape_picture OUT.png\n");
        return 2;
    }
    const std::filesystem::path plugins = SUITE_PLUGIN_DIR;
    constexpr float rate = 48000.0f;
    constexpr int32_t feedFirstIn = 3, feedSecondIn = 4, feedSpectrum = 8;
    host::DspOptions options;
    options.sampleRate = rate;
    const auto library = [&](const char* name) {
        return host::Library::open(plugins / (name + std::string(SUITE_PLUGIN_SUFFIX)));
    };
    auto feed = host::DspInstance::create(library("fftfeed"), "fftfeed", options);
    auto gui = host::GuiInstance::create(library("eqscape"), "MY_eqscape");
    showcase::apply(*gui);
    host::View view(*gui, 900, 400);

    host::Patch patch;
    patch.addDsp(*feed);
    patch.connect(*feed, feedSpectrum, *gui, eq::pins::spectrum);
    patch.scheduleStart(*feed, 0);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    float pink = 0.0f;
    const double twoPi = 2.0 * 3.141592653589793;
    int64_t n = 0;
    for (int block = 0; block < 750; ++block) {  // one second
        auto first = feed->audioBuffer(feedFirstIn);
        auto second = feed->audioBuffer(feedSecondIn);
        for (int32_t i = 0; i < 64; ++i, ++n) {
            const double t = double(n) / rate;
            pink = 0.985f * pink + 0.015f * noise(random);
            double x = 0.35 * std::sin(twoPi * 55.0 * t) + 0.18 * std::sin(twoPi * 110.0 * t);
            for (double f : {220.0, 277.2, 329.6, 440.0, 659.3, 1318.5}) x += 0.05 * std::sin(twoPi * f * t);
            x += 0.15 * pink + 0.0005 * noise(random);
            first[size_t(i)] = float(x);
            second[size_t(i)] = float(0.6 * x);
        }
        patch.runBlock(64);
    }
    view.mouse(host::MouseAction::Move, 560, 180);
    view.paint();
    const auto frame = view.frame();
    if (!frame) {
        std::fprintf(stderr, "eqscape_picture: the view drew no frame\n");
        return 1;
    }
    host::savePng(*frame, argv[1]);
    std::printf("saved %dx%d frame to %s\n", frame->width, frame->height, argv[1]);
    return 0;
}
