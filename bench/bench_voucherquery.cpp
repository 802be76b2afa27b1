// The voucher query's search over 100,000 vouchers of a year returning one month (about 8,000
// rows): the list statement opened in a dataset and every field of every row read, beside a bare
// program running the same statement through sqlite3 (prepared once) or libpq (prepared once) and
// reading the rows, in the same run on the same database. "bare_ms" is the baseline, "ratio" the
// project's time over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/bare_kind.h"
#include "bench/bare_select.h"
#include "bench/interleaved.h"
#include "accounting/VoucherQuery.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

const int Vouchers = bench::size(100000, 1000);
const VoucherListFilter March{QDate(2024, 3, 1), QDate(2024, 3, 31), {}, VoucherState::All, {}};

// The vouchers spread evenly over the days of 2024, every fourth one approved.
void fillVouchers(db::Connection &connection)
{
    db::Transaction transaction(connection);
    const QString insert = QStringLiteral("insert into JZPZ_ZB (ID,RQ,PZZ,FJS,DJLX,ZDR,SH,SHR) values (?,?,?,1,'SG','管理员',?,'管理员')");
    for (int i = 0; i < Vouchers; ++i) {
        const QDate day = QDate(2024, 1, 1).addDays(qint64(i) * 366 / Vouchers);
        if (!connection.execPositional(insert, {QStringLiteral("V%1").arg(i, 6, 10, QLatin1Char('0')), day.startOfDay(),
                                                i % 2 ? QStringLiteral("记") : QStringLiteral("记帐"), i % 4 ? "F" : "T"}))
            qFatal("vouchers: %s", qPrintable(connection.lastError()));
    }
    if (!transaction.commit())
        qFatal("vouchers: %s", qPrintable(connection.lastError()));
}

// The list statement for the bare interfaces, its dates as text.
BareSelect bareSelect()
{
    return {VoucherListStatement(March).sql, {QStringLiteral("rq1"), QStringLiteral("rq2")},
            {"2024-03-01 00:00:00", "2024-04-01 00:00:00"}};
}

int ours(db::Dataset &list)
{
    const VoucherListQuery query = VoucherListStatement(March);
    if (!list.open(query.sql, query.params))
        return -1;
    const int rows = list.recordCount();
    for (int row = 0; row < rows; ++row)
        for (int field = 0; field < list.fieldCount(); ++field)
            benchmark::DoNotOptimize(list.valueAt(row, field));
    list.close();
    return rows;
}

template <typename Bare>
void search(benchmark::State &state, testing::AccountSet &set, Bare &bare)
{
    db::Dataset list(&set.connection());
    const int expected = ours(list);
    if (expected <= 0 || bare.run() != expected)
        return state.SkipWithError("the two searches list different rows");
    interleaved(state, expected, [] {}, [&] { return ours(list) == expected; }, [&] { return bare.run() == expected; });
    state.counters["rows"] = expected;
}

void BM_VoucherSearchSqlite(benchmark::State &state)
{
    testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
    fillVouchers(set.connection());
    BareSqliteSelect bare(set.database().params().filePath.toStdString(), bareSelect());
    search(state, set, bare);
}

void BM_VoucherSearchPostgres(benchmark::State &state)
{
    if (!testing::postgresAvailable())
        return state.SkipWithError(bench::NoServer);
    testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
    fillVouchers(set.connection());
    BarePostgresSelect bare(BareConninfo(set.database().params()), bareSelect());
    search(state, set, bare);
}

} // namespace

BENCHMARK(BM_VoucherSearchSqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoucherSearchPostgres)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return bench::run(argc, argv);
}
