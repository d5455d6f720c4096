// The EQ editor's view in Mesa's software rasteriser at 900 x 440, in its
// showcase state (ten active bands of mixed types, SPLIT STEREO with two
// totals, phase shown, node info on, analyser traces): paints (the frame
// drawn, swapped and read back by the stand-in) beside the machine's
// baseline, a paint of the same size that draws next to nothing (the test
// display: a clear and two small rectangles), with the ratio of the two
// ("times_clear_only"). Two paints matter: one after a new spectrum alone
// (what a musician watching the analyser pays some forty times a second) and
// a whole frame after an edit (a band's gain changed: every layer drawn
// again). Then the CPU side of a whole frame alone, from the return of its
// clear to the return of its last draw call, with the array draw calls and
// heap allocations it makes ("draw_calls" and "allocations" per frame).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "frame_cpu_side.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/view.h"
#include "eqscape.h"
#include "showcase.h"

namespace {

// Mesa keeps no shader cache between runs, so every run compiles alike.
const bool shaderCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

std::shared_ptr<host::Library> editorLibrary() {
    static auto library = host::Library::open(std::filesystem::path(SUITE_PLUGIN_DIR) / "eqscape.so");
    return library;
}

constexpr int width = 900, height = 440;

// The test display, whose frame is a clear and two small rectangles.
std::shared_ptr<host::Library> clearOnlyLibrary() {
    static auto library = host::Library::open(std::filesystem::path(SUITE_TEST_PLUGIN_DIR) / "shapes.so");
    return library;
}

struct Editor {
    std::unique_ptr<host::GuiInstance> gui = host::GuiInstance::create(editorLibrary(), "MY_eqscape");
    host::View view{*gui, width, height};
    Editor() {
        showcase::apply(*gui);
        showcase::deliverSpectra(*gui);
        view.mouse(host::MouseAction::Move, 560, 180);
        view.paint();  // GL builds what these draws need once
    }
};

// The processor time of every thread of the process so far (the
// rasteriser's threads included), in seconds: less moved than the wall time
// by other work on the machine.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall time per paint, in seconds.
template <class Paint>
double wallPerPaint(Paint paint, int paints) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < paints; ++i) paint();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / paints;
}

// A view of the editor's size on the test display, made once and kept open
// for the whole run (the benchmarks run in one process, each several times).
host::View& clearOnlyView() {
    static auto gui = host::GuiInstance::create(clearOnlyLibrary(), "shapes");
    static host::View view(*gui, width, height);
    return view;
}

void paintAClearOnlyFrame(benchmark::State& state) {
    host::View& view = clearOnlyView();
    view.paint();
    for (auto _ : state) view.paint();
}
BENCHMARK(paintAClearOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times `step` (one paint after its change) over the benchmark's iterations,
// with the process's processor time per step ("cpu_ms"), then beside the
// clear-only paint in the same run ("times_clear_only").
template <class Step>
void paintsBesideClearOnly(benchmark::State& state, Step step) {
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) step();
    state.counters["cpu_ms"] = 1e3 * (processCpuSeconds() - cpuBefore) / double(std::max<int64_t>(state.iterations(), 1));
    host::View& clearOnly = clearOnlyView();
    clearOnly.paint();
    const double editorFrame = wallPerPaint(step, 20);
    const double clearFrame = wallPerPaint([&] { clearOnly.paint(); }, 20);
    state.counters["times_clear_only"] = editorFrame / clearFrame;
}

// The showcase with the analyser on (IN V OUT) and only a new spectrum since
// the last frame: the two channels' blobs arrive (as fftfeed sends them,
// one after the other) and the view paints once.
void paintAnAnalyserFrame(benchmark::State& state) {
    Editor editor;
    editor.gui->deliver(eq::pins::analyser, int32_t(3));
    const host::Bytes blobs[2][2] = {{showcase::spectrumBlob(0, 0), showcase::spectrumBlob(1, 12)},
                                     {showcase::spectrumBlob(0, 6), showcase::spectrumBlob(1, 20)}};
    editor.view.paint();
    int n = 0;
    paintsBesideClearOnly(state, [&] {
        const auto& pair = blobs[n++ % 2];
        editor.gui->deliver(eq::pins::spectrum, pair[0]);
        editor.gui->deliver(eq::pins::spectrum, pair[1]);
        editor.view.pump();
    });
}
BENCHMARK(paintAnAnalyserFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole frame after an edit: band 6's gain changes (as the host delivers
// it), its curves and the totals are worked out again, and the view paints.
void paintTheEditor(benchmark::State& state) {
    Editor editor;
    int n = 0;
    paintsBesideClearOnly(state, [&] {
        editor.gui->deliver(eq::pins::band(5, eq::pins::gain), n++ % 2 == 0 ? 5.5f : 5.0f);
        editor.view.paint();
    });
}
BENCHMARK(paintTheEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same paint after a change of what the backdrop (background, title,
// grid and decibel lines) is drawn from: the hue turns a little every frame,
// so no frame can put back the last one's backdrop.
void paintTheEditorAfterAThemeChange(benchmark::State& state) {
    Editor editor;
    const double cpuBefore = processCpuSeconds();
    float hue = 0.0f;
    for (auto _ : state) {
        hue = hue > 0.5f ? 0.0f : hue + 0.001f;
        editor.gui->deliver(eq::pins::hue, hue);
        editor.view.paint();
    }
    state.counters["cpu_ms"] = 1e3 * (processCpuSeconds() - cpuBefore) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(paintTheEditorAfterAThemeChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void cpuSideOfAFrame(benchmark::State& state) {
    Editor editor;
    int n = 0;
    bench_support::measureFrameCpuSide(state, [&] {
        editor.gui->deliver(eq::pins::band(5, eq::pins::gain), n++ % 2 == 0 ? 5.5f : 5.0f);
        editor.view.paint();
    });
}
BENCHMARK(cpuSideOfAFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One step of a node drag: the mouse-move message handled (the band's pins
// written, its curves and the totals recomputed, the repaint requested), the
// paint it asks for left out.
void dragANode(benchmark::State& state) {
    Editor editor;
    const auto& ui = *static_cast<const eqscape*>(editor.gui->userInterface());
    const eq::EqBand& band = ui.bands()[4];
    const int x = int(band.nodeX), y = int(height / 2.0 - height / 2.0 * band.gain / 12.0);
    editor.view.mouse(host::MouseAction::Move, x, y);
    editor.view.mouse(host::MouseAction::Down, x, y);
    const HWND window = editor.view.child();
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Nothing pumps the messages here, so the invalidated view is not painted.
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(x + step % 40), WORD(y + step % 30)));
    }
    ValidateRect(window, nullptr);
    benchmark::DoNotOptimize(band.gain);
}
BENCHMARK(dragANode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
