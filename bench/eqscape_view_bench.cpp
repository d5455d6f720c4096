// The EQ editor's view in Mesa's software rasteriser at 900 x 400, in its
// showcase state (ten active bands of mixed types, SPLIT STEREO with two
// totals, phase shown, node info on, analyser traces): one whole paint (the
// frame drawn, swapped and read back by the stand-in), and the CPU side of a
// frame alone, from the return of its clear to the return of its last draw
// call, with the array draw calls and heap allocations it makes ("draw_calls"
// and "allocations" per frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "allocation_counter.h"
#include "fftfeed/spectrum_blob_layout.h"
#include "gl_recorder.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/view.h"
#include "showcase.h"

namespace {

using testing_support::GlCall;

// Mesa keeps no shader cache between runs, so every run compiles alike.
const bool shaderCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

std::shared_ptr<host::Library> editorLibrary() {
    static auto library = host::Library::open(std::filesystem::path(SUITE_PLUGIN_DIR) / "eqscape.so");
    return library;
}

// A spectrum falling by about 3 dB per octave, with a ripple.
host::Bytes spectrumBlob(int32_t channel, int offset) {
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

struct Editor {
    std::unique_ptr<host::GuiInstance> gui = host::GuiInstance::create(editorLibrary(), "MY_eqscape");
    host::View view{*gui, 900, 400};
    Editor() {
        showcase::apply(*gui);
        gui->deliver(eq::pins::spectrum, spectrumBlob(0, 0));
        gui->deliver(eq::pins::spectrum, spectrumBlob(1, 12));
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
    testing_support::AllocationCounter counter;
    testing_support::GlRecorder recorder(&counter);
    int64_t draws = 0, allocations = 0;
    for (auto _ : state) {
        recorder.clear();
        editor.view.paint();
        const auto& calls = recorder.calls();
        const auto isClear = [](const GlCall& c) { return c.kind == GlCall::Kind::Clear; };
        const auto isDraw = [](const GlCall& c) { return c.kind == GlCall::Kind::DrawArrays; };
        const auto clear = std::find_if(calls.begin(), calls.end(), isClear);
        const auto last = std::find_if(calls.rbegin(), calls.rend(), isDraw);
        if (clear == calls.end() || last == calls.rend()) {
            state.SkipWithError("the frame made no clear or no draw");
            break;
        }
        draws += std::count_if(clear, calls.end(), isDraw);
        allocations += last->allocations - clear->allocations;
        state.SetIterationTime(std::chrono::duration<double>(last->returned - clear->returned).count());
    }
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["draw_calls"] = double(draws) / frames;
    state.counters["allocations"] = double(allocations) / frames;
}
BENCHMARK(cpuSideOfAFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
