// The transfer and lending reports over a large history among 600,000 goods: 100,000 approved
// transfers of 10 lines between two departments, and 100,000 approved other receipts and issues
// of 5 lines, half of each kind borrowing or lending and half settling. Each benchmark fills the
// report's dataset (the transfers over the whole month, each lending report's four queries)
// and, in the same run, a bare sqlite3 / libpq program runs the same grouped statements with the
// same bound values and reads every column of every row: "bare_ms" is that baseline, "ratio" ours
// over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/bare_reports.h"
#include "core/ListFillers.h"
#include "inventory/TransferReports.h"

namespace {

using namespace bench;

const int Transfers = bench::size(100000, 200);
const int TransferLines = 10;
const int StockDocuments = bench::size(25000, 50); // per kind and type
const int StockLines = 5;
const int Goods = bench::size(600000, 1200);
const QDate First(2024, 5, 1);

void insertStockDocuments(db::Connection &c, const QString &kind, const QString &type, int offset)
{
    const QString prefix = kind.left(1) + type;
    insertSeries(c, kind + "_ZB", "ID, RQ, BMBM, BMMC, CKBM, DWBM, DWMC, JBRBM, JBRMC, LX, SH",
                 code(c, prefix, "i") + ", " + day(c, "i") + ", '0101', '一号门店', '010101', 'P1', '往来单位', 'E1', '张三', '" + type
                     + "', 'T'",
                 StockDocuments);
    insertSeries(c, kind + "_MX", "ID, XH, SPBM, SL, JE",
                 code(c, prefix, QStringLiteral("i / %1").arg(StockLines)) + QStringLiteral(", i % %1 + 1, ").arg(StockLines)
                     + code(c, "G", QStringLiteral("(i * 7 + %1) % %2").arg(offset).arg(Goods)) + ", 2, 20",
                 StockDocuments * StockLines);
}

void fillHistory(db::Connection &c)
{
    insertSeries(c, "BM_SP", "BM, MC, LB, JLDW, QY_FLAG", code(c, "G", "i") + ", " + code(c, "商品", "i") + ", 'L1', '个', 'T'", Goods);
    insertSeries(c, "DBD_ZB", "ID, RQ, DCBMBM, DCCKBM, DRBMBM, DRCKBM, SH, QR",
                 code(c, "D", "i") + ", " + day(c, "i") + ", '0101', '010101', '0102', '010201', 'T', 'T'", Transfers);
    insertSeries(c, "DBD_MX", "ID, XH, SPBM, SL, JE, DBCB, DBCE",
                 code(c, "D", QStringLiteral("i / %1").arg(TransferLines)) + QStringLiteral(", i % %1 + 1, ").arg(TransferLines)
                     + code(c, "G", QStringLiteral("(i * 7) % %1").arg(Goods)) + ", 2, 20, 16, 4",
                 Transfers * TransferLines);
    int offset = 0;
    for (const QString &kind : {QStringLiteral("ORD"), QStringLiteral("OCD")})
        for (const QString &type : {QStringLiteral("0"), QStringLiteral("1")})
            insertStockDocuments(c, kind, type, offset += 3);
    must(c, "analyze");
}

ReportHistory History(fillHistory);

const ReportPeriod WholeMonth{First, First.addDays(27)};

void measure(benchmark::State &state, int lines, const QList<ReportStatement> &statements,
             const std::function<Outcome(db::Connection &, db::Dataset &)> &fill)
{
    measureReport(state, History.of(int(state.range(0))), lines, statements, fill);
}

void BM_TransfersByGoods(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    const TransferReportRun run{WholeMonth, {}, {}, AllCode};
    measure(state, Transfers * TransferLines, {TransferReportStatement(run)}, [&](db::Connection &connection, db::Dataset &rows) {
        DeclareTransferReportFields(rows);
        return FillTransferReport(connection, rows, run);
    });
}

// Argument 1: 0 the borrowed goods report, 1 the lent goods report.
void BM_LendingReport(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    // The second half of the month: the cumulative queries read more than the period ones.
    const ReportRun run{{First.addDays(14), First.addDays(27)}, QStringLiteral("01"), {}, AllCode, {}};
    const LendingReport &report = state.range(1) == 0 ? BorrowedGoodsReport() : LentGoodsReport();
    measure(state, 4 * StockDocuments * StockLines, LendingReportStatements(report, run),
            [&](db::Connection &connection, db::Dataset &rows) {
                DeclareLendingReportFields(rows, report);
                return FillLendingReport(connection, rows, report, run);
            });
}

} // namespace

#define TRANSFER_REPORT_BENCHMARKS(kind)                                                                      \
    BENCHMARK(BM_TransfersByGoods)->Arg(kind)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_LendingReport)->Args({kind, 0})->Args({kind, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
TRANSFER_REPORT_BENCHMARKS(db::SQLite);
TRANSFER_REPORT_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
