#pragma once
// The timing loop of the benchmarks that measure a figure beside a baseline on the bare API:
// per iteration the preparation (untimed), then ours, then the baseline's same work. The
// benchmark's time is ours; "bare_ms" is the baseline's time, "ratio" ours over it and
// "us_per_line" ours per line.
#include <benchmark/benchmark.h>
#include <chrono>

template <typename Prepare, typename Ours, typename Baseline>
void interleaved(benchmark::State &state, int lines, Prepare prepare, Ours ours, Baseline baseline)
{
    using Clock = std::chrono::steady_clock;
    double bareSeconds = 0, ourSeconds = 0;
    for (auto _ : state) {
        prepare();
        const auto start = Clock::now();
        if (!ours())
            state.SkipWithError("posting failed");
        const auto middle = Clock::now();
        if (!baseline())
            state.SkipWithError("bare posting failed");
        const auto end = Clock::now();
        const double mine = std::chrono::duration<double>(middle - start).count();
        ourSeconds += mine;
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(mine);
    }
    const double iterations = double(state.iterations());
    state.counters["bare_ms"] = bareSeconds / iterations * 1000;
    state.counters["ratio"] = ourSeconds / bareSeconds;
    state.counters["us_per_line"] = ourSeconds / iterations / lines * 1e6;
}
