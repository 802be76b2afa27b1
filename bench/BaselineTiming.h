#pragma once
// What the benchmarks that compare a rule of ours with the bare API share: the libpq connection to
// the baseline's database, and the loop that times both and reports "bare_ms" and "ratio".
#include "platform/db/Connection.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <libpq-fe.h>

// A libpq connection to the server database of the parameters ("host,port" server), or nullptr
// for the embedded kind.
inline PGconn *ConnectBaseline(const db::ConnectionParams &params)
{
    if (params.kind != db::PostgreSQL)
        return nullptr;
    return PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                      .arg(params.server.section(',', 0, 0), params.server.section(',', 1, 1), params.login, params.database)));
}

// Each iteration runs prepare (untimed), ours (the iteration's manual time; a non-empty text is its
// failure) and bare (false: it failed); the counters give the bare time and ours over it.
inline void TimeAgainstBaseline(benchmark::State &state, const std::function<void()> &prepare, const std::function<QString()> &ours,
                                const std::function<bool()> &bare)
{
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        if (prepare)
            prepare();
        const auto start = Clock::now();
        const QString failure = ours();
        const auto middle = Clock::now();
        const bool bareDone = bare();
        const auto end = Clock::now();
        if (!failure.isEmpty())
            state.SkipWithError(qPrintable(failure));
        if (!bareDone)
            state.SkipWithError("bare run failed");
        const double seconds = std::chrono::duration<double>(middle - start).count();
        oursSeconds += seconds;
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    state.counters["bare_ms"] = bareSeconds / double(state.iterations()) * 1000;
    state.counters["ratio"] = oursSeconds / bareSeconds;
}
