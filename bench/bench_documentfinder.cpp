// The document finder and the sales running account over a year of sales: 200,000 approved
// deliveries of 5 lines (1,000,000 lines) and 20,000 returns of one line, spread over 2024, on 2,000
// goods in 20 categories, in a formal set (CreateAccountDatabase, so with its indexes). The finder
// lists the year's deliveries holding one goods item; the running account lists every line of
// March. Each benchmark fills the window's dataset and, in the same run, a bare sqlite3 / libpq
// program runs the same statement with the same bound values and reads every column of every row:
// "bare_ms" is that baseline, "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/bare_reports.h"
#include "queries/DocumentFinder.h"
#include "queries/RunningAccounts.h"

namespace {

using namespace bench;

const int Deliveries = bench::size(200000, 400);
const int Returns = bench::size(20000, 40);
const int Lines = 5;
const int Goods = bench::size(2000, 20);
const int Categories = 20;

// SQL of a date of 2024 at nine: day (number mod 366) of the year.
QString yearDay(const db::Connection &c, const QString &number)
{
    return c.isSQLite() ? QStringLiteral("datetime('2024-01-01 09:00:00', '+' || ((%1) % 366) || ' days')").arg(number)
                        : QStringLiteral("timestamp '2024-01-01 09:00:00' + ((%1) % 366) * interval '1 day'").arg(number);
}

void insertSales(db::Connection &c, const QString &kind, const QString &prefix, int count, int lines)
{
    insertSeries(c, kind + "_ZB", "ID, RQ, DWBM, DWMC, BMBM, BMMC, JBRBM, JBRMC, ZDR, SH, ZSL, ZJE, WJS",
                 code(c, prefix, "i") + ", " + yearDay(c, "i") + ", " + code(c, "K", "i % 500")
                     + ", '客户', '0101', '一号门店', 'E1', '张三', '管理员', 'T', 10, 100, 0",
                 count);
    insertSeries(c, kind + "_MX", "ID, XH, SPBM, SPMC, JLDW, SL, YJ, ZK, DJ, JE, RT, SE, HJ, ZKJE, CBJJ, XSCB, XSML, CKBM, CKMC",
                 code(c, prefix, QStringLiteral("i / %1").arg(lines)) + QStringLiteral(", i % %1 + 1, ").arg(lines)
                     + code(c, "G", QStringLiteral("(i * 7) % %1").arg(Goods)) + ", '商品', '个', 2, 10, 100, 10, 20, 13, 2.6, 22.6, 0, 6, 12, 8, '010101', '一号库'",
                 count * lines);
}

void fillSales(db::Connection &c)
{
    insertSeries(c, "BM_SPLB", "BM, MC, FL, CC, QY_FLAG", code(c, "L", "i") + ", " + code(c, "类", "i") + ", '*', 0, 'T'", Categories);
    insertSeries(c, "BM_SP", "BM, MC, LB, JLDW, QY_FLAG",
                 code(c, "G", "i") + ", " + code(c, "商品", "i") + ", " + code(c, "L", QStringLiteral("i % %1").arg(Categories))
                     + ", '个', 'T'",
                 Goods);
    insertSales(c, "XSD", "S", Deliveries, Lines);
    insertSales(c, "XTD", "R", Returns, 1);
    must(c, "analyze");
}

ReportHistory Sales(fillSales, testing::BaseData::Formal);

QDateTime dayStart(int month, int day)
{
    return QDateTime(QDate(2024, month, day), QTime(0, 0, 0));
}

void BM_FinderByGoods(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = Sales.of(int(state.range(0)));
    const FinderKind &kind = *FinderKindOf(QStringLiteral("XSD_ZB"));
    FinderQuery query;
    query.from = dayStart(1, 1);
    query.to = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59));
    query.goods = QStringLiteral("G00000007");
    measureReport(state, set, Deliveries * Lines, {FinderStatement(set->connection(), kind, query)},
                  [&](db::Connection &connection, db::Dataset &rows) { return FindDocuments(connection, rows, kind, query); });
}

void BM_SalesRunningAccount(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = Sales.of(int(state.range(0)));
    RunningAccountQuery query;
    query.side = RunningSide::Sales;
    query.from = dayStart(3, 1);
    query.to = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59));
    query.dept = QStringLiteral("%");
    const ReportStatement statement = RunningAccountStatement(query);
    measureReport(state, set, Deliveries * Lines, {statement}, [&](db::Connection &connection, db::Dataset &rows) {
        rows.setConnection(&connection);
        return OpenReportQuery(rows, statement);
    });
}

} // namespace

#define FINDER_BENCHMARKS(kind)                                                                                         \
    BENCHMARK(BM_FinderByGoods)->Arg(kind)->Iterations(bench::size(5, 1))->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_SalesRunningAccount)->Arg(kind)->Iterations(bench::size(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond)
FINDER_BENCHMARKS(db::SQLite);
FINDER_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, Sales);
}
