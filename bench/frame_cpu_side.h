// The CPU side of a display module's frame: from the return of its clear to
// the return of its last draw call (arrays or elements), with the draw calls and heap
// allocations it makes ("draw_calls" and "allocations" per frame), measured
// through the tests' GL recorder and allocation counter. With a software
// rasteriser much of that time is the driver's own work inside the draw calls;
// "module_us" is the rest, the module's own share of the frame.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "allocation_counter.h"
#include "gl_recorder.h"

namespace bench_support {

// `paint` paints one frame.
template <class Paint>
void measureFrameCpuSide(benchmark::State& state, Paint paint) {
    using testing_support::GlCall;
    // The module's own (C++) allocations: the GL driver mallocs for its own work.
    testing_support::AllocationCounter counter(host::CountedRoutes::OperatorNew);
    testing_support::GlRecorder recorder(&counter);
    int64_t draws = 0, allocations = 0;
    double moduleSeconds = 0;
    const auto isClear = [](const GlCall& c) { return c.kind == GlCall::Kind::Clear; };
    const auto isDraw = [](const GlCall& c) {
        return c.kind == GlCall::Kind::DrawArrays || c.kind == GlCall::Kind::DrawElements;
    };
    for (auto _ : state) {
        recorder.clear();
        paint();
        const auto& calls = recorder.calls();
        const auto clear = std::find_if(calls.begin(), calls.end(), isClear);
        const auto last = std::find_if(calls.rbegin(), calls.rend(), isDraw);
        if (clear == calls.end() || last == calls.rend()) {
            state.SkipWithError("the frame made no clear or no draw");
            break;
        }
        draws += std::count_if(clear, calls.end(), isDraw);
        allocations += last->allocations - clear->allocations;
        const double frame = std::chrono::duration<double>(last->returned - clear->returned).count();
        double inDriver = 0;
        for (auto call = clear; call != calls.end(); ++call)
            if (isDraw(*call)) inDriver += std::chrono::duration<double>(call->returned - call->called).count();
        moduleSeconds += frame - inDriver;
        state.SetIterationTime(frame);
    }
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["draw_calls"] = double(draws) / frames;
    state.counters["allocations"] = double(allocations) / frames;
    state.counters["module_us"] = 1e6 * moduleSeconds / frames;
}

}  // namespace bench_support
