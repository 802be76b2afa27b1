// 分人汇总表 over a year of 5,000 employees (twelve audited months, 60,000 lines): the summary
// filled into its table, beside a bare program running the same statement through sqlite3 or libpq
// (prepared once) and reading every column of every row, in the same run on the same database.
// "bare_ms" is the baseline, "ratio" the project's time over it. PostgreSQL runs when KV_TEST_PG
// names a server.
#include "assets_hr/PayrollSummary.h"
#include "bench/BenchRun.h"
#include "bench/bare_of_kind.h"
#include "bench/interleaved.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

namespace {

const int Employees = bench::size(5000, 20);
constexpr int Months = 12;
const char *const Year = "2024";

// Every month of the year audited, each employee paid in every one.
void fillYear(db::Connection &connection)
{
    db::Transaction transaction(connection);
    for (int month = 1; month <= Months; ++month) {
        const QString yf = QString::number(month);
        bool ok = connection.execPositional(QStringLiteral("insert into GZ_ZB (ND,YF,SH,ZJE) values (?,?,'T',0)"), {Year, yf});
        for (int e = 0; ok && e < Employees; ++e)
            ok = connection.execPositional(QStringLiteral("insert into GZ_MX (ND,YF,BM,MC,SFGZ) values (?,?,?,?,?)"),
                                           {Year, yf, QStringLiteral("%1").arg(e, 6, 10, QLatin1Char('0')),
                                            QStringLiteral("员工%1").arg(e), 3000 + e % 100});
        if (!ok)
            qFatal("payroll lines: %s", qPrintable(connection.lastError()));
    }
    if (!transaction.commit())
        qFatal("payroll lines: %s", qPrintable(connection.lastError()));
}

// The statement with the bare interface's marker for the year.
std::string bareStatement(const char *marker)
{
    return PayrollSummaryStatement(PayrollSummaryKind::ByEmployee).replace(QStringLiteral(":nd"), QString::fromLatin1(marker)).toStdString();
}

struct BareSqlite {
    explicit BareSqlite(const std::string &path)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, bareStatement("?1").c_str(), -1, &statement, nullptr);
    }
    ~BareSqlite()
    {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    int run()
    {
        sqlite3_bind_text(statement, 1, Year, -1, SQLITE_STATIC);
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
        PQclear(PQprepare(conn, "summary", bareStatement("$1").c_str(), 1, nullptr));
    }
    ~BarePostgres() { PQfinish(conn); }
    int run()
    {
        const char *values[] = {Year};
        PGresult *result = PQexecPrepared(conn, "summary", 1, values, nullptr, nullptr, 0);
        const int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                benchmark::DoNotOptimize(PQgetvalue(result, row, column));
        PQclear(result);
        return rows;
    }
    PGconn *conn = nullptr;
};

void BM_PayrollSummaryByEmployee(benchmark::State &state, int kind)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable())
        return state.SkipWithError(bench::NoServer);
    testing::AccountSet set(kind, testing::BaseData::Formal);
    fillYear(set.connection());
    BareOfKind<BareSqlite, BarePostgres> bare(set.database().params());
    db::Dataset summary;
    DeclarePayrollSummary(summary, PayrollSummaryKind::ByEmployee);
    const auto ours = [&] {
        return RunPayrollSummary(set.connection(), summary, PayrollSummaryKind::ByEmployee, 2024).ok()
            && summary.recordCount() == Employees + 1; // and the "合计" row
    };
    const auto baseline = [&] { return (bare.sqlite ? bare.sqlite->run() : bare.postgres->run()) == Employees; };
    interleaved(state, Employees * Months, [] {}, ours, baseline);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_PayrollSummaryByEmployee/sqlite", BM_PayrollSummaryByEmployee, int(db::SQLite))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PayrollSummaryByEmployee/postgresql", BM_PayrollSummaryByEmployee, int(db::PostgreSQL))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    return bench::run(argc, argv);
}
