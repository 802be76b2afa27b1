// The purchase billing reports over a large history: 100,000 approved receipts of 9 lines and
// 20,000 approved returns of 5 lines (1,000,000 lines) among 600,000 goods from 30 suppliers.
// Each benchmark fills the report's dataset (the summary by 供货商, the detail by goods) and, in
// the same run, a bare sqlite3 / libpq program runs the same grouped statements with the same
// bound values and reads every column of every row: "bare_ms" is that baseline, "ratio" ours
// over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/bare_reports.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "purchasing/PurchaseReports.h"


namespace {

using namespace bench;

const int Receipts = bench::size(100000, 200);
const int ReceiptLines = 9;
const int Returns = bench::size(20000, 40);
const int ReturnLines = 5;
const int Goods = bench::size(600000, 1200);
const int Suppliers = 30;
const QDate First(2024, 5, 1);

void fillHistory(db::Connection &c)
{
    insertSeries(c, "BM_WLDW", "BM, MC, DWLX, QY_FLAG", code(c, "H", "i") + ", " + code(c, "供货商", "i") + ", '1', 'T'", Suppliers);
    insertSeries(c, "BM_SP", "BM, MC, LB, GHSBM, JLDW, QY_FLAG",
                 code(c, "G", "i") + ", " + code(c, "商品", "i") + ", 'L1', " + code(c, "H", QStringLiteral("i % %1").arg(Suppliers))
                     + ", '个', 'T'",
                 Goods);
    const QString supplier = code(c, "H", QStringLiteral("i % %1").arg(Suppliers));
    const QString goods = code(c, "G", QStringLiteral("(i * 7) % %1").arg(Goods));
    const QString columns = ", SE, HJ, CKBM, CKMC";
    const QString values = ", 2.6, 22.6, '010101', '一号库'";
    insertDocuments(c, {"RKD", "P", Receipts, ReceiptLines, supplier, goods, columns, values});
    insertDocuments(c, {"THD", "T", Returns, ReturnLines, supplier, goods, columns, values});
    must(c, "analyze");
}

ReportHistory History(fillHistory);

ReportRun wholeMonth()
{
    return {{First, First.addDays(27)}, QStringLiteral("01"), QStringLiteral("01"), AllCode, {}};
}

void measure(benchmark::State &state, const QList<ReportStatement> &statements,
             const std::function<Outcome(db::Connection &, db::Dataset &)> &fill)
{
    measureReport(state, History.of(int(state.range(0))), Receipts * ReceiptLines + Returns * ReturnLines, statements,
                  fill);
}

void BM_BillingBySupplier(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const ReportGrouping grouping = ReportGroupings(History.of(int(state.range(0)))->connection(), {QStringLiteral("供货商")}).value(0);
    measure(state, PurchaseBillingStatements(grouping, wholeMonth()), [&](db::Connection &connection, db::Dataset &rows) {
        DeclarePurchaseBillingSummaryFields(rows);
        return FillPurchaseBillingSummary(connection, rows, grouping, wholeMonth());
    });
}

void BM_BillingByGoods(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measure(state, PurchaseBillingDetailStatements(wholeMonth()), [](db::Connection &connection, db::Dataset &rows) {
        DeclarePurchaseBillingDetailFields(rows);
        return FillPurchaseBillingDetail(connection, rows, wholeMonth());
    });
}

} // namespace

#define PURCHASE_REPORT_BENCHMARKS(kind)                                                                       \
    BENCHMARK(BM_BillingBySupplier)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_BillingByGoods)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
PURCHASE_REPORT_BENCHMARKS(db::SQLite);
PURCHASE_REPORT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
