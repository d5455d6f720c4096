// Draws the editor in its showcase state for docs/modules.md: fftfeed analyses a
// second of a synthetic mix (a bass line, chords and noise) in the host, its
// blobs reach the editor's spectrum pin, the pointer rests over the plot, and
// the frame is saved as PNG. With --themes, a contact sheet of the nine colour
// themes instead: each chosen by clicking its button in the settings panel
// (the panel's own table of settings), laid out as the panel's theme grid,
// each frame at half size.
//
//   eqscape_picture OUT.png
//   eqscape_picture --themes OUT.png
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

namespace {

constexpr int viewWidth = 900, viewHeight = 400;

// A second of the synthetic mix through fftfeed into the editor.
void feedSpectrum(host::DspInstance& feed, host::GuiInstance& gui, float rate) {
    constexpr int32_t feedFirstIn = 3, feedSecondIn = 4, feedSpectrum = 8;
    host::Patch patch;
    patch.addDsp(feed);
    patch.connect(feed, feedSpectrum, gui, eq::pins::spectrum);
    patch.scheduleStart(feed, 0);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    float pink = 0.0f;
    const double twoPi = 2.0 * 3.141592653589793;
    int64_t n = 0;
    for (int block = 0; block < 750; ++block) {  // one second
        auto first = feed.audioBuffer(feedFirstIn);
        auto second = feed.audioBuffer(feedSecondIn);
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
}

void click(host::View& view, int x, int y) {
    view.mouse(host::MouseAction::Move, x, y);
    view.mouse(host::MouseAction::Down, x, y);
    view.mouse(host::MouseAction::Up, x, y);
}

// Theme n (1..9) through the settings panel: opened with "RGB", the theme's
// button clicked, closed with its "X".
void chooseTheme(host::View& view, int n) {
    const int m = viewWidth / 2;
    click(view, viewWidth - 32, 17);
    for (int i = 0; i < 30; ++i) view.advance(40);
    click(view, m - 15 + 52 * ((n - 1) / 3), 105 + 180 + 11 * ((n - 1) % 3));
    click(view, m + 150, 40);
    for (int i = 0; i < 30; ++i) view.advance(40);
}

// The nine frames at half size in the panel's grid (theme n in column
// (n - 1) / 3, row (n - 1) % 3), 8 pixels apart.
platform::Frame contactSheet(host::View& view) {
    constexpr int gap = 8, tileW = viewWidth / 2, tileH = viewHeight / 2;
    platform::Frame sheet;
    sheet.width = 3 * tileW + 4 * gap;
    sheet.height = 3 * tileH + 4 * gap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 40, sheet.rgba[i + 3] = 255;
    for (int n = 1; n <= 9; ++n) {
        chooseTheme(view, n);
        view.mouse(host::MouseAction::Move, 560, 180);
        view.paint();
        const auto frame = view.frame();
        if (!frame) continue;
        const int x0 = gap + ((n - 1) / 3) * (tileW + gap), y0 = gap + ((n - 1) % 3) * (tileH + gap);
        for (int y = 0; y < tileH; ++y)
            for (int x = 0; x < tileW; ++x) {
                uint8_t* out = &sheet.rgba[(size_t(y0 + y) * size_t(sheet.width) + size_t(x0 + x)) * 4];
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += frame->rgba[(size_t(2 * y + dy) * size_t(frame->width) + size_t(2 * x + dx)) * 4 + size_t(c)];
                    out[c] = uint8_t((sum + 2) / 4);
                }
            }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    const bool themes = argc == 3 && std::string(argv[1]) == "--themes";
    if (argc != 2 && !themes) {
        std::fprintf(stderr, "usage: eqscape_picture [--themes] OUT.png\n");
        return 2;
    }
    const char* out = argv[argc - 1];
    const std::filesystem::path plugins = SUITE_PLUGIN_DIR;
    constexpr float rate = 48000.0f;
    host::DspOptions options;
    options.sampleRate = rate;
    const auto library = [&](const char* name) {
        return host::Library::open(plugins / (name + std::string(SUITE_PLUGIN_SUFFIX)));
    };
    auto feed = host::DspInstance::create(library("fftfeed"), "fftfeed", options);
    auto gui = host::GuiInstance::create(library("eqscape"), "MY_eqscape");
    showcase::apply(*gui);
    host::View view(*gui, viewWidth, viewHeight);
    feedSpectrum(*feed, *gui, rate);

    if (themes) {
        const platform::Frame sheet = contactSheet(view);
        host::savePng(sheet, out);
        std::printf("saved %dx%d contact sheet of the nine themes to %s\n", sheet.width, sheet.height, out);
        return 0;
    }
    view.mouse(host::MouseAction::Move, 560, 180);
    view.paint();
    const auto frame = view.frame();
    if (!frame) {
        std::fprintf(stderr, "eqscape_picture: the view drew no frame\n");
        return 1;
    }
    host::savePng(*frame, out);
    std::printf("saved %dx%d frame to %s\n", frame->width, frame->height, out);
    return 0;
}
