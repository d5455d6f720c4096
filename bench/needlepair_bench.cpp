// The dual level meter in Mesa's software rasteriser at 200 x 400: one whole
// paint (the frame drawn, swapped and read back by the stand-in), and the CPU
// side of a frame alone, from the return of its clear to the return of its
// last draw call, with the draw calls and heap allocations it makes
// ("draw_calls" and "allocations" per frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "frame_cpu_side.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/view.h"

namespace {

// Mesa keeps no shader cache between runs, so every run compiles alike.
const bool shaderCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

std::shared_ptr<host::Library> meterLibrary() {
    static auto library = host::Library::open(std::filesystem::path(SUITE_PLUGIN_DIR) / "needlepair.so");
    return library;
}

struct Meter {
    std::unique_ptr<host::GuiInstance> gui = host::GuiInstance::create(meterLibrary(), "MY_needlepair");
    host::View view{*gui, 200, 400};
    Meter() {
        gui->deliver(0, 0.8f);
        gui->deliver(1, 0.55f);
        view.paint();  // GL builds what these draws need once
    }
};

void paintTheMeter(benchmark::State& state) {
    Meter meter;
    for (auto _ : state) meter.view.paint();
}
BENCHMARK(paintTheMeter)->Unit(benchmark::kMicrosecond);

void cpuSideOfAFrame(benchmark::State& state) {
    Meter meter;
    bench_support::measureFrameCpuSide(state, [&] { meter.view.paint(); });
}
BENCHMARK(cpuSideOfAFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
