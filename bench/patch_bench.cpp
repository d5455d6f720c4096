// suitehost's patch run: the whole eq-analyser example (a recording through
// the equaliser, the editor and fftfeed) over 60 s of stereo audio at
// 48000 Hz without frame captures, as a real-time factor ("realtime": audio
// seconds per second). eqcore alone: eq_peers_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "host/patch_run.h"

namespace {

void WholeEqAnalyserPatch(benchmark::State& state) {
    host::PatchFile patch = host::PatchFile::load(std::filesystem::path(SUITE_EXAMPLES_DIR) / "eq-analyser.json");
    patch.sampleRate = 48000.0;
    patch.duration = host::PatchTime{60.0, false};
    host::RunOptions options;
    options.pluginDir = SUITE_PLUGIN_DIR;
    options.captureFrames = false;
    options.outDir = std::filesystem::temp_directory_path() / "patch_bench";
    double audio = 0.0, wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        host::PatchRun run(patch, options);  // loading and converting the recording is not timed
        state.ResumeTiming();
        const auto summary = run.run();
        audio += summary.audioSeconds;
        wall += summary.wallSeconds;
    }
    state.counters["realtime"] = audio / wall;
}
BENCHMARK(WholeEqAnalyserPatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
