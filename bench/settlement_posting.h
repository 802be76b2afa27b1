#pragma once
// What the settlement posting benchmarks share: the setup statements, the cent rounding and the
// libpq connection of their bare programs, the timing of one saved document approved and (every
// second run) reversed beside the bare program doing the same, and the program's body.
#include "bench/BenchRun.h"
#include "bench/interleaved.h"
#include "core/Settings.h"
#include "settlement/SettlementDocument.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <libpq-fe.h>
#include <string>
#include <utility>

namespace settlement_bench {

inline void must(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    if (!connection.exec(sql, params))
        qFatal("%s: %s", qPrintable(sql), qPrintable(connection.lastError()));
}

inline double cents(double value)
{
    return std::round(value * 100) / 100;
}

inline PGconn *connectBare(const db::ConnectionParams &params)
{
    const QStringList server = params.server.split(QLatin1Char(','));
    PGconn *conn = PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                              .arg(server.value(0), server.value(1, QStringLiteral("5432")), params.database,
                                                   params.login, params.password)));
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("libpq: %s", PQerrorMessage(conn));
    return conn;
}

// The document approved and reversed in turn with the kind's effects, beside bare(approving) on
// the baseline; lines is what "us_per_line" divides by.
template <typename Bare>
void approveAndReverse(benchmark::State &state, int lines, SettlementDocument &document,
                       const std::function<bool(bool approving)> &effects, Bare bare)
{
    bool approving = true, bareApproving = true;
    const auto ours = [&] {
        const Outcome posted = document.post(std::exchange(approving, !approving), effects);
        if (!posted)
            qWarning("%s", qPrintable(posted.message()));
        return bool(posted);
    };
    const auto baseline = [&] { return bare(std::exchange(bareApproving, !bareApproving)); };
    interleaved(state, lines, [] {}, ours, baseline);
}

// The program: the benchmark at the sizes (only the smallest in the suite) on SQLite, and on
// PostgreSQL when KV_TEST_PG names a server.
inline int run(int argc, char **argv, const char *name, void (*body)(benchmark::State &, int), std::initializer_list<int> sizes)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    for (auto [kindName, kind] : {std::pair{"sqlite", int(db::SQLite)}, std::pair{"postgresql", int(db::PostgreSQL)}}) {
        if (kind == db::PostgreSQL && !testing::postgresAvailable())
            continue;
        bench::sizes(benchmark::RegisterBenchmark((std::string(name) + "/" + kindName).c_str(), body, kind)
                         ->UseManualTime()
                         ->Unit(benchmark::kMillisecond),
                     sizes);
    }
    return bench::run(argc, argv);
}

} // namespace settlement_bench
