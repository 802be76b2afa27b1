// The sales reports over a large history: 100,000 approved deliveries of 5 lines, 10,000 returns,
// each with a settlement line, 20,000 recharges, 20,000 receipts of 5 lines, 2,000 purchase
// returns, 600,000 goods (100,000 of them sold, 20,000 from each of 30 suppliers), one stock row
// for each goods. Each benchmark fills the report's dataset (the summary by 客户 and by 商品类别,
// the detail with its stock, one supplier's goods, the slow-moving goods, the commission by the
// handler's and by the goods' rates, the money taken by handler, the daily traffic) and, in the
// same run, a bare sqlite3 / libpq program runs the same
// statements with the same bound values and reads every column of every row: "bare_ms" is that
// baseline, "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/bare_kind.h"
#include "bench/bare_reports.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "sales/CommissionReports.h"
#include "sales/SalesReports.h"
#include "sales/TrafficReports.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <memory>

namespace {

const int Deliveries = bench::size(100000, 200);
const int Returns = bench::size(10000, 20);
const int Goods = bench::size(600000, 1200);
const int SoldGoods = bench::size(100000, 200);
const int Receipts = bench::size(20000, 40);
const int PurchaseReturns = bench::size(2000, 4);
const int Recharges = bench::size(20000, 40);
const int Customers = 1000;
const int Suppliers = 30;
const int Categories = 100;
const QDate First(2024, 5, 1);

using namespace bench;

void fillHistory(db::Connection &c)
{
    insertSeries(c, "BM_SPLB", "BM, MC, FL, CC, QY_FLAG", code(c, "L", "i") + ", " + code(c, "类", "i") + ", '*', 0, 'T'", Categories);
    insertSeries(c, "BM_WLDW", "BM, MC, DWLX, QY_FLAG", code(c, "K", "i") + ", " + code(c, "客户", "i") + ", '2', 'T'", Customers);
    insertSeries(c, "BM_WLDW", "BM, MC, DWLX, QY_FLAG", code(c, "H", "i") + ", " + code(c, "供货商", "i") + ", '1', 'T'", Suppliers);
    insertSeries(c, "BM_SP", "BM, MC, LB, GHSBM, JLDW, QY_FLAG",
                 code(c, "G", "i") + ", " + code(c, "商品", "i") + ", " + code(c, "L", QStringLiteral("i % %1").arg(Categories)) + ", "
                     + code(c, "H", QStringLiteral("i % %1").arg(Suppliers)) + ", '个', 'T'",
                 Goods);
    const QString customer = code(c, "K", QStringLiteral("i % %1").arg(Customers));
    const QString supplier = code(c, "H", QStringLiteral("i % %1").arg(Suppliers));
    const QString soldGoods = code(c, "G", QStringLiteral("(i * 7) % %1").arg(SoldGoods));
    const QString boughtGoods = code(c, "G", QStringLiteral("(i * 11) % %1").arg(Goods));
    const QString saleColumns = ", SE, HJ, XSCB, XSML, CKBM, CKMC";
    const QString saleValues = ", 2.6, 22.6, 12, 8, '010101', '一号库'";
    for (const Documents &documents : {Documents{"XSD", "S", Deliveries, 5, customer, soldGoods, saleColumns, saleValues},
                                       Documents{"XTD", "R", Returns, 1, customer, soldGoods, saleColumns, saleValues},
                                       Documents{"RKD", "P", Receipts, 5, supplier, boughtGoods, {}, {}},
                                       Documents{"THD", "T", PurchaseReturns, 1, supplier, boughtGoods, {}, {}}})
        insertDocuments(c, documents);
    insertSeries(c, "KC_KCDTB", "BMBM, CKBM, CKMC, SPBM, KCSL, KCJE",
                 QStringLiteral("'01', '0101', '一号库', ") + code(c, "G", "i") + ", 5, 50", Goods);
    // Commission, receipts and traffic: the handler's rates, the goods' rates on half the goods
    // sold, a settlement line per delivery and return over two methods, recharges, the header
    // totals, every tenth customer a member.
    must(c, "insert into BM_YG (BM, MC, TCL_SL, TCL_JE, TCL_LR) values ('E1', '张三', 0.5, 2, 5)");
    must(c, "update BM_SP set TCL_JE = 1 where BM < :half", {{QStringLiteral("half"), QStringLiteral("G%1").arg(SoldGoods / 2, 8, 10, QLatin1Char('0'))}});
    const QString method = QStringLiteral("case when i % 2 = 0 then '01' else '02' end");
    insertSeries(c, "XSD_JS", "ID, XH, BM, JSJE", code(c, "S", "i") + ", 1, " + method + ", 100", Deliveries);
    insertSeries(c, "XTD_JS", "ID, XH, BM, JSJE", code(c, "R", "i") + ", 1, " + method + ", 20", Returns);
    insertSeries(c, "CZD_ZB", "ID, RQ, DWBM, BMBM, BMMC, JBRMC, ZDR, SHR, SH",
                 code(c, "C", "i") + ", " + day(c, "i") + ", " + customer + ", '0101', '一号门店', '张三', '李四', '王五', 'T'",
                 Recharges);
    insertSeries(c, "CZD_JS", "ID, XH, BM, JSJE", code(c, "C", "i") + ", 1, " + method + ", 50", Recharges);
    for (const char *header : {"XSD_ZB", "XTD_ZB"})
        must(c, QStringLiteral("update %1 set ZJE = 100, ZCB = 60, ZML = 40").arg(QLatin1String(header)));
    must(c, "update BM_WLDW set DWLX = 3 where BM like 'K%0'");
    must(c, "analyze");
}

ReportHistory History(fillHistory);

testing::AccountSet *historyOf(int kind)
{
    return History.of(kind);
}

ReportRun wholeMonth()
{
    return {{First, First.addDays(27)}, QStringLiteral("01"), QStringLiteral("01"), AllCode, {}};
}

void measure(benchmark::State &state, const QList<ReportStatement> &statements,
             const std::function<Outcome(db::Connection &, db::Dataset &)> &fill)
{
    measureReport(state, historyOf(int(state.range(0))), Deliveries * 5, statements, fill);
}

void BM_SummaryBy(benchmark::State &state, const QString &caption)
{
    if (serverMissing(state))
        return;
    const ReportGrouping grouping = ReportGroupings(historyOf(int(state.range(0)))->connection(), {caption}).value(0);
    measure(state, SalesSummaryStatements(grouping, wholeMonth()), [&](db::Connection &connection, db::Dataset &rows) {
        DeclareSalesSummaryFields(rows);
        return FillSalesSummary(connection, rows, grouping, wholeMonth());
    });
}

void BM_SummaryByCustomer(benchmark::State &state)
{
    BM_SummaryBy(state, QStringLiteral("客户"));
}

void BM_SummaryByCategory(benchmark::State &state)
{
    BM_SummaryBy(state, QStringLiteral("商品类别"));
}

void BM_DetailWithStock(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measure(state, SalesDetailStatements(wholeMonth()), [](db::Connection &connection, db::Dataset &rows) {
        DeclareSalesDetailFields(rows);
        return FillSalesDetail(connection, rows, wholeMonth());
    });
}

void BM_SupplierAnalysis(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const QString supplier = QStringLiteral("H00000000");
    measure(state, SupplierAnalysisStatements(wholeMonth(), supplier, AllCode), [&](db::Connection &connection, db::Dataset &rows) {
        DeclareSupplierAnalysisFields(rows);
        return FillSupplierAnalysis(connection, rows, wholeMonth(), supplier, AllCode);
    });
}

// Goods in stock without sales in the month: the 500,000 unsold goods.
void BM_SlowMoving(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const ReportStatement statement =
        SlowMovingStatement({wholeMonth().period, QStringLiteral("01"), AllCode, QStringLiteral("<="), QStringLiteral("0")});
    measure(state, {statement}, [&](db::Connection &connection, db::Dataset &rows) {
        rows.setConnection(&connection);
        return OpenReportQuery(rows, statement);
    });
}

// Commission of the month by the handler's rates (0) or the goods' (1).
void BM_Commission(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const CommissionScope scope{state.range(1) != 0, {}};
    measure(state, CommissionStatements(scope, wholeMonth()), [&](db::Connection &connection, db::Dataset &rows) {
        DeclareCommissionFields(rows);
        return FillCommissions(connection, rows, scope, wholeMonth());
    });
}

void BM_ReceiptsByHandler(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    db::Connection &connection = historyOf(int(state.range(0)))->connection();
    const Result<QList<ReceiptMethod>> methods = ReceiptMethods(connection);
    const ReceiptGrouping grouping = ReceiptGroupings().value(0);
    measure(state, ReceiptStatements(grouping, wholeMonth()), [&](db::Connection &on, db::Dataset &rows) {
        DeclareReceiptFields(rows, methods ? methods.value() : QList<ReceiptMethod>{});
        return FillReceipts(on, rows, grouping, wholeMonth());
    });
}

void BM_Traffic(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const db::Connection &connection = historyOf(int(state.range(0)))->connection();
    measure(state, TrafficStatements(connection, wholeMonth()), [](db::Connection &on, db::Dataset &rows) {
        DeclareTrafficFields(rows);
        return FillTraffic(on, rows, wholeMonth());
    });
}

} // namespace

#define SALES_REPORT_BENCHMARKS(kind)                                                                              \
    BENCHMARK(BM_SummaryByCustomer)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_SummaryByCategory)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_DetailWithStock)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);      \
    BENCHMARK(BM_SupplierAnalysis)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_SlowMoving)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);            \
    BENCHMARK(BM_Commission)->Args({kind, 0})->Args({kind, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_ReceiptsByHandler)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_Traffic)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
SALES_REPORT_BENCHMARKS(db::SQLite);
SALES_REPORT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
