// suitehost's patch run: the whole eq-analyser example (a recording through
// the equaliser, the editor and fftfeed) over 60 s of stereo audio at
// 48000 Hz without frame captures, as a real-time factor ("realtime": audio
// seconds per second); and the host's equaliser alone, per stereo sample per
// biquad section ("per_section_sample").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "host/blocks/equaliser.h"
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

// Ten bands of third order (30 sections) on both channels, blocks of 256.
void EqualiserPerSection(benchmark::State& state) {
    constexpr int32_t blockSize = 256, sections = 30;
    host::Equaliser eq(48000.0f, blockSize);
    eq.activate();
    host::EventList setup, none;
    for (int32_t band = 0; band < host::Equaliser::bands; ++band) {
        const int32_t first = host::Equaliser::firstBandPin + band * host::Equaliser::pinsPerBand;
        setup.value(0, first + host::Equaliser::Type, 4)
            .value(0, first + host::Equaliser::Frequency, 50.0f * float(1 << (band % 9)))
            .value(0, first + host::Equaliser::Bandwidth, 1.0f)
            .value(0, first + host::Equaliser::Gain, 4.0f)
            .value(0, first + host::Equaliser::Order, 3)
            .value(0, first + host::Equaliser::Active, 1);
    }
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int32_t pin : {host::Equaliser::leftIn, host::Equaliser::rightIn})
        for (float& s : eq.audioBuffer(pin)) s = noise(generator);
    eq.runBlock(blockSize, setup);
    for (auto _ : state) {
        eq.runBlock(blockSize, none);
        benchmark::DoNotOptimize(eq.audioBuffer(host::Equaliser::leftOut).data());
    }
    // Seconds per (stereo sample x section); the report shows it in ns.
    state.counters["per_section_sample"] = benchmark::Counter(
        double(state.iterations()) * blockSize * sections, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EqualiserPerSection);

}  // namespace

BENCHMARK_MAIN();
