// 分人汇总表 over a year of 5,000 employees (twelve audited months, 60,000 lines): the summary
// filled into its table, beside a bare program running the same statement through sqlite3 or libpq
// (prepared once) and reading every column of every row, in the same run on the same database.
// "bare_ms" is the baseline, "ratio" the project's time over it. PostgreSQL runs when KV_TEST_PG
// names a server.
#include "assets_hr/PayrollSummary.h"
#include "bench/BenchRun.h"
#include "bench/bare_of_kind.h"
#include "bench/bare_select.h"
#include "bench/interleaved.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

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

void BM_PayrollSummaryByEmployee(benchmark::State &state, int kind)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable())
        return state.SkipWithError(bench::NoServer);
    testing::AccountSet set(kind, testing::BaseData::Formal);
    fillYear(set.connection());
    const BareSelect select{PayrollSummaryStatement(PayrollSummaryKind::ByEmployee), {QStringLiteral("nd")}, {Year}};
    BareOfKind<BareSqliteSelect, BarePostgresSelect> bare(set.database().params(), select);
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
