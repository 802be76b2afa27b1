// The voucher query's search over 100,000 vouchers of a year returning one month (about 8,000
// rows): the list statement opened in a dataset and every field of every row read, beside a bare
// program running the same statement through sqlite3 (prepared once) or libpq (prepared once) and
// reading the rows, in the same run on the same database. "bare_ms" is the baseline, "ratio" the
// project's time over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "accounting/VoucherQuery.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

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

// The statement with the markers of the bare interface in place of the named ones.
std::string bareStatement(const QString &marker)
{
    QString sql = VoucherListStatement(March).sql;
    return sql.replace(QStringLiteral(":rq1"), marker + u'1').replace(QStringLiteral(":rq2"), marker + u'2').toStdString();
}

const char *const From = "2024-03-01 00:00:00";
const char *const To = "2024-04-01 00:00:00";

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

struct BareSqlite {
    explicit BareSqlite(const std::string &path)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, bareStatement(QStringLiteral("?")).c_str(), -1, &statement, nullptr);
    }
    ~BareSqlite()
    {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    int run()
    {
        sqlite3_bind_text(statement, 1, From, -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, To, -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            ++rows;
        }
        sqlite3_reset(statement);
        return rows;
    }
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
};

struct BarePostgres {
    explicit BarePostgres(const std::string &conninfo) : conn(PQconnectdb(conninfo.c_str()))
    {
        PQclear(PQprepare(conn, "list", bareStatement(QStringLiteral("$")).c_str(), 2, nullptr));
    }
    ~BarePostgres() { PQfinish(conn); }
    int run()
    {
        const char *values[] = {From, To};
        PGresult *result = PQexecPrepared(conn, "list", 2, values, nullptr, nullptr, 0);
        const int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                benchmark::DoNotOptimize(PQgetvalue(result, row, column));
        PQclear(result);
        return rows;
    }
    PGconn *conn = nullptr;
};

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
    BareSqlite bare(set.database().params().filePath.toStdString());
    search(state, set, bare);
}

void BM_VoucherSearchPostgres(benchmark::State &state)
{
    if (!testing::postgresAvailable())
        return state.SkipWithError(bench::NoServer);
    testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
    fillVouchers(set.connection());
    BarePostgres bare(BareConninfo(set.database().params()));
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
