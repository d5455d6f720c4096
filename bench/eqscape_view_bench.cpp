// The EQ editor's view in Mesa's software rasteriser at 900 x 400, in its
// showcase state (ten active bands of mixed types, SPLIT STEREO with two
// totals, phase shown, node info on, analyser traces): one whole paint (the
// frame drawn, swapped and read back by the stand-in), and the CPU side of a
// frame alone, from the return of its clear to the return of its last draw
// call, with the array draw calls and heap allocations it makes ("draw_calls"
// and "allocations" per frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

struct Editor {
    std::unique_ptr<host::GuiInstance> gui = host::GuiInstance::create(editorLibrary(), "MY_eqscape");
    host::View view{*gui, 900, 400};
    Editor() {
        showcase::apply(*gui);
        showcase::deliverSpectra(*gui);
        view.mouse(host::MouseAction::Move, 560, 180);
        view.paint();  // GL builds what these draws need once
    }
};

void paintTheEditor(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) editor.view.paint();
}
BENCHMARK(paintTheEditor)->Unit(benchmark::kMillisecond);

void cpuSideOfAFrame(benchmark::State& state) {
    Editor editor;
    bench_support::measureFrameCpuSide(state, [&] { editor.view.paint(); });
}
BENCHMARK(cpuSideOfAFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One step of a node drag: the mouse-move message handled (the band's pins
// written, its curves and the totals recomputed, the repaint requested), the
// paint it asks for left out.
void dragANode(benchmark::State& state) {
    Editor editor;
    const auto& ui = *static_cast<const eqscape*>(editor.gui->userInterface());
    const eq::EqBand& band = ui.bands()[4];
    const int x = int(band.nodeX), y = int(200.0 - 200.0 * band.gain / 12.0);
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
