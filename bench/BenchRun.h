#pragma once
// What every benchmark program shares: the sizes it runs at and its exit status.
//
// The suite runs each program once on its smallest case (KV_BENCH_SMALL set, one iteration per
// benchmark, CTest label "bench"): the sizes come from bench::size and bench::sizes, and the
// program exits 1 when a benchmark stopped with an error, so a figure that can no longer be
// measured fails there instead of printing a skip. A PostgreSQL benchmark without a server
// (KV_TEST_PG unset) skips with bench::NoServer and does not fail.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

inline const char *const NoServer = "KV_TEST_PG not set";

inline bool smallRun()
{
    return std::getenv("KV_BENCH_SMALL") != nullptr;
}

// The full size, or the small one in the suite's run.
inline int size(int full, int small)
{
    return smallRun() ? small : full;
}

// The sizes as the benchmark's arguments: every one, or only the first (the smallest) in the
// suite's run.
inline void sizes(benchmark::internal::Benchmark *b, std::initializer_list<int> all)
{
    for (const int n : all) {
        b->Arg(n);
        if (smallRun())
            break;
    }
}

// The console report, counting the benchmarks that stopped with an error.
class CheckedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred && run.error_message != NoServer)
                ++m_failed;
        ConsoleReporter::ReportRuns(runs);
    }
    int failed() const { return m_failed; }

private:
    int m_failed = 0;
};

// Runs the benchmarks the command line selects (registered before) through the reporter and
// gives the program's exit status.
inline int run(int &argc, char **argv, CheckedReporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

inline int run(int &argc, char **argv)
{
    CheckedReporter reporter;
    return run(argc, argv, reporter);
}

} // namespace bench
