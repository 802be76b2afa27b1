// The stock reports over 1,000,000 stock rows: 600,000 goods in 20 categories, the first 600,000
// rows in one warehouse of store 0101 and the other 400,000 in a second. The detail fills its
// dataset with every row of the chain's departments (packs computed), counts the goods in one
// grouped query and sums the quantities and the values at eight prices; the summary sums the rows
// by goods in SQL and computes the values and margins. In the same run a bare sqlite3 / libpq
// program runs the same statements with the same bound values and reads every column of every
// row: "bare_ms" is that baseline, "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a
// server.
#include "bench/bare_reports.h"
#include "core/ListFillers.h"
#include "inventory/StockReports.h"

namespace {

using namespace bench;

const int Goods = bench::size(600000, 1200);
const int StockRows = bench::size(1000000, 2000);

void fillStock(db::Connection &c)
{
    must(c, "insert into BM_BM (BM, MC, CC, FL, QY_FLAG) values ('0101', '一号门店', 1, '01', 'T')");
    insertSeries(c, "BM_SP", "BM, TM, MC, JP, LB, JLDW, MJSL, PFJ, LSJ, HYJ, P1, QY_FLAG",
                 code(c, "G", "i") + ", " + code(c, "69", "i") + ", " + code(c, "商品", "i") + ", " + code(c, "SP", "i") + ", "
                     + code(c, "L", "i % 20") + ", '个', 12, 2.5, 3.35, 3.1, 2.9, 'T'",
                 Goods);
    insertSeries(c, "KC_KCDTB", "BMBM, CKBM, CKMC, SPBM, KCSL, KYSL, KCJE, CBJJ",
                 QStringLiteral("'0101', ") + code(c, "C", QStringLiteral("i / %1").arg(Goods)) + ", '仓库', "
                     + code(c, "G", QStringLiteral("i % %1").arg(Goods)) + ", 30 + i % 7, 30 + i % 7, (30 + i % 7) * 2.25, 2.25",
                 StockRows);
    must(c, "analyze");
}

ReportHistory History(fillStock);

const StockScope Chain{QStringLiteral("01"), AllCode, AllCode, {}, 0};

void BM_StockDetail(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measureReport(state, History.of(int(state.range(0))), StockRows, {StockDetailStatement(Chain), StockGoodsCountStatement(Chain)},
                  [](db::Connection &connection, db::Dataset &rows) {
                      if (!rows.fieldCount())
                          DeclareStockDetailFields(rows);
                      const Result<int> count = StockGoodsCount(connection, Chain);
                      if (!count)
                          return count.outcome();
                      const Outcome filled = FillStockDetail(connection, rows, Chain);
                      benchmark::DoNotOptimize(StockDetailTotals(rows));
                      return filled;
                  });
}

void BM_StockSummary(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    measureReport(state, History.of(int(state.range(0))), StockRows, {StockSummaryStatement(Chain)},
                  [](db::Connection &connection, db::Dataset &rows) {
                      if (!rows.fieldCount())
                          DeclareStockSummaryFields(rows);
                      const Outcome filled = FillStockSummary(connection, rows, Chain);
                      benchmark::DoNotOptimize(StockSummaryTotals(rows));
                      return filled;
                  });
}

} // namespace

#define STOCK_REPORT_BENCHMARKS(kind)                                                                     \
    BENCHMARK(BM_StockDetail)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_StockSummary)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
STOCK_REPORT_BENCHMARKS(db::SQLite);
STOCK_REPORT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
