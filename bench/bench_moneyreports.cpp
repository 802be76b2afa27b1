// The money reports over a large history: 100,000 approved documents of each of the thirteen
// money kinds over the 28 first days of May 2024, each with two settlement lines of two methods
// (one of them netting a tenth of the documents to 0), three handlers and two departments. The
// summary by 日期 and by 经办人 over the month, the summary by method, and the document list of
// one day (about 46,000 documents, run three times) fill their datasets; in the same run a bare sqlite3 / libpq
// program runs the same thirteen grouped statements with the same bound values and reads every
// column of every row: "bare_ms" is that baseline, "ratio" ours over it. PostgreSQL runs when
// KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/bare_reports.h"
#include "queries/MoneyKinds.h"

namespace {

const int Documents = bench::size(100000, 200);
const QDate First(2024, 5, 1);

using namespace bench;

void fillHistory(db::Connection &c)
{
    const QString dept = QStringLiteral("case when i % 5 = 0 then '0102' else '0101' end");
    const QString handler = QStringLiteral("case i % 3 when 0 then 'E1' when 1 then 'E2' else 'E3' end");
    for (const MoneyKind &kind : MoneyKinds()) {
        const QString id = code(c, kind.code, QStringLiteral("i"));
        insertSeries(c, kind.headerTable(),
                     QStringLiteral("ID, RQ, BMBM, BMMC, JBRBM, JBRMC, ZDR, SHR, SH, ZY, BZ") + (kind.partners ? ", DWMC" : ""),
                     id + ", " + day(c, "i") + ", " + dept + ", '门店', " + handler + ", " + handler
                         + ", '李四', '王五', 'T', '摘要', '备注'" + (kind.partners ? ", '往来单位'" : ""),
                     Documents);
        // The second line takes back the first on every tenth document, which the list leaves out.
        insertSeries(c, kind.linesTable(), "ID, XH, BM, MC, JSJE", id + ", 1, '01', '现金', 100", Documents);
        insertSeries(c, kind.linesTable(), "ID, XH, BM, MC, JSJE",
                     id + ", 2, '02', '银行卡', case when i % 10 = 0 then -100 else 20 end", Documents);
    }
    must(c, "analyze");
}

ReportHistory History(fillHistory);

MoneySelection month()
{
    MoneySelection selection;
    selection.period = {First, First.addDays(27)};
    return selection;
}

void measure(benchmark::State &state, const QList<MoneyStatement> &statements,
             const std::function<Outcome(db::Connection &, db::Dataset &)> &fill)
{
    measureReport(state, History.of(int(state.range(0))), Documents * 13, StatementsOf(statements), fill);
}

void BM_SummaryBy(benchmark::State &state, const QString &caption)
{
    if (serverMissing(state))
        return;
    db::Connection &connection = History.of(int(state.range(0)))->connection();
    const ReportGrouping grouping = ReportGroupings(connection, {caption}).value(0);
    measure(state, MoneySummaryStatements(connection, grouping, month()), [&](db::Connection &on, db::Dataset &rows) {
        DeclareMoneySummaryFields(rows);
        return FillMoneySummary(on, rows, grouping, month());
    });
}

void BM_SummaryByDay(benchmark::State &state)
{
    BM_SummaryBy(state, QStringLiteral("日期"));
}

void BM_SummaryByHandler(benchmark::State &state)
{
    BM_SummaryBy(state, QStringLiteral("经办人"));
}

void BM_SummaryByMethod(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    db::Connection &connection = History.of(int(state.range(0)))->connection();
    measure(state, MoneySummaryStatements(connection, MethodGrouping(), month()), [](db::Connection &on, db::Dataset &rows) {
        DeclareMethodSummaryFields(rows);
        return FillMoneySummary(on, rows, MethodGrouping(), month());
    });
}

void BM_DocumentsOfOneDay(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    db::Connection &connection = History.of(int(state.range(0)))->connection();
    MoneySelection oneDay;
    oneDay.period = {First.addDays(9), First.addDays(9)};
    measure(state, MoneyDocumentStatements(connection, oneDay), [&](db::Connection &on, db::Dataset &rows) {
        DeclareMoneyDocumentFields(rows);
        return FillMoneyDocuments(on, rows, oneDay);
    });
}

} // namespace

#define MONEY_REPORT_BENCHMARKS(kind)                                                                                \
    BENCHMARK(BM_SummaryByDay)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);            \
    BENCHMARK(BM_SummaryByHandler)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);        \
    BENCHMARK(BM_SummaryByMethod)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);         \
    BENCHMARK(BM_DocumentsOfOneDay)->Arg(kind)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond)
MONEY_REPORT_BENCHMARKS(db::SQLite);
MONEY_REPORT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
