// A scan in the sales delivery's barcode box over 600,000 goods, every one stocked in department
// 01 and a tenth with an extra barcode: the text goes through the extra barcodes, the goods
// condition (barcode, code, or initials containing it, through the goods search index), the
// stock sum of the matched goods, the warehouse and cost, the price order and the totals of a
// document of 50 lines. Its median is printed beside the median of the raw indexed
// "select * from BM_SP where TM=:tm" on the bare API (sqlite3, libpq) in the same run, as x_raw.
// The same scan runs through the counter sale's goods condition, without 检索加速 (barcodes ending
// with the text, through the index of reversed barcodes) and with it (barcode or code equal), and
// through the counter return's (the end match onto a sales return's lines, in return mode).
// PostgreSQL runs when KV_TEST_PG names a server (host:port:user).
#include "bench/BenchRun.h"
#include "checkout/CounterReturn.h"
#include "checkout/CounterSale.h"
#include "core/AccountDbCreation.h"
#include "core/GridLayout.h"
#include "core/SearchIndex.h"
#include "core/Settings.h"
#include "sales/DeliveryLines.h"
#include "sales/SalesReturn.h"
#include "testing/AccountSet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

const int GoodsRows = bench::size(600000, 2000);
constexpr int DocumentLines = 50;
const char *const RawLookup = "select * from BM_SP where TM=%1";

std::unique_ptr<testing::AccountSet> accountSet;
int accountKind = -1;
double rawMedian[2] = {0, 0}; // seconds, by kind

QString barcodeOf(int i)
{
    return QStringLiteral("69%1").arg(i % GoodsRows, 8, 10, QLatin1Char('0'));
}

void fillGoods(db::Connection &c)
{
    const QString series = c.isSQLite()
        ? QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) ").arg(GoodsRows - 1)
        : QString();
    const QString code = c.isSQLite() ? QStringLiteral("printf('%08d', i)") : QStringLiteral("lpad(i::text, 8, '0')");
    const QString letter = c.isSQLite() ? QStringLiteral("char(65+(%1)%26)") : QStringLiteral("chr(65+(%1)%26)");
    const QString initials = c.concatSql({letter.arg("i*7"), letter.arg("i/26*11"), letter.arg("i/676*13"), letter.arg("i/3")});
    const QString from = c.isSQLite() ? QStringLiteral(" from n") : QStringLiteral(" from generate_series(0, %1) as g(i)").arg(GoodsRows - 1);
    const QString goods = QStringLiteral("insert into BM_SP (BM, TM, MC, JP, LB, JLDW, LSJ, ZDJ, JJ, RT, QY_FLAG, DZ_FLAG, JF_FLAG, ZP_FLAG, KB_FLAG) ")
                          + series + QStringLiteral("select ") + code + QStringLiteral(", ") + c.concatSql({"'69'", code})
                          + QStringLiteral(", ") + c.concatSql({"'商品'", code}) + QStringLiteral(", ") + initials
                          + QStringLiteral(", '0101', '个', 3.5, 3, 2, 13, 'T', 'T', 'T', 'F', 'F'") + from;
    const QString stock = QStringLiteral("insert into KC_KCDTB (BMBM, CKBM, CKMC, SPBM, KCSL, KYSL, CBJJ) "
                                         "select '01', '0101', '一号库', BM, 5, 5, 2.1 from BM_SP");
    const QString extra = QStringLiteral("insert into SP_YPDM (SPTM, SPBM) select ") + c.concatSql({"'EX'", "BM"})
                          + QStringLiteral(", BM from BM_SP where BM like '%0'");
    for (const QString &sql : {goods, stock, extra, QStringLiteral("Create index INDEX_BM_SP_TM on BM_SP(TM)"), StockLookupIndex})
        if (!c.exec(sql))
            qFatal("goods: %s", qPrintable(c.lastError()));
    if (const Outcome indexed = CreateSearchIndexes(c); !indexed)
        qFatal("search indexes: %s", qPrintable(indexed.message()));
    if (!c.exec(QStringLiteral("insert into BM_BM (BM, MC, QY_FLAG) values ('01', '一店', 'T')"))
        || !c.exec(QStringLiteral("insert into BM_CK (BM, MC, BMBM, QY_FLAG) values ('0101', '一号库', '01', 'T')"))
        || !c.exec(QStringLiteral("analyze")))
        qFatal("department: %s", qPrintable(c.lastError()));
}

bool useKind(benchmark::State &state, int kind)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError("KV_TEST_PG not set");
        return false;
    }
    if (accountKind != kind) {
        accountSet.reset();
        accountSet = std::make_unique<testing::AccountSet>(kind);
        accountKind = kind;
        fillGoods(accountSet->connection());
    }
    return true;
}

double median(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

PGconn *connectRaw()
{
    const db::ConnectionParams &p = accountSet->database().params();
    return PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                      .arg(p.server.section(',', 0, 0), p.server.section(',', 1, 1), p.login, p.database)));
}

// The raw lookup: statement prepared once, every column of the row read.
void BM_RawBarcodeLookup(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    std::vector<double> times;
    QElapsedTimer clock;
    int i = 0;
    if (kind == db::SQLite) {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(qPrintable(accountSet->database().params().filePath), &handle, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, qPrintable(QString::fromLatin1(RawLookup).arg("?1")), -1, &statement, nullptr);
        for (auto _ : state) {
            const QByteArray barcode = barcodeOf(i++ * 7919).toLatin1();
            clock.start();
            sqlite3_bind_text(statement, 1, barcode.constData(), -1, SQLITE_TRANSIENT);
            int rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int col = 0; col < sqlite3_column_count(statement); ++col)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, col));
                ++rows;
            }
            sqlite3_reset(statement);
            times.push_back(clock.nsecsElapsed() / 1e9);
            if (rows != 1)
                state.SkipWithError("raw lookup missed");
        }
        sqlite3_finalize(statement);
        sqlite3_close(handle);
    } else {
        PGconn *conn = connectRaw();
        PQclear(PQprepare(conn, "lookup", qPrintable(QString::fromLatin1(RawLookup).arg("$1")), 1, nullptr));
        for (auto _ : state) {
            const QByteArray barcode = barcodeOf(i++ * 7919).toLatin1();
            const char *value = barcode.constData();
            clock.start();
            PGresult *result = PQexecPrepared(conn, "lookup", 1, &value, nullptr, nullptr, 0);
            for (int col = 0; col < PQnfields(result); ++col)
                benchmark::DoNotOptimize(PQgetvalue(result, 0, col));
            times.push_back(clock.nsecsElapsed() / 1e9);
            if (PQntuples(result) != 1)
                state.SkipWithError("raw lookup missed");
            PQclear(result);
        }
        PQfinish(conn);
    }
    rawMedian[kind] = median(times);
    state.counters["median_ms"] = rawMedian[kind] * 1000;
}

enum ScanPath { DeliveryScan, CounterEndsWith, CounterQuick, CounterReturnScan };

// The scan onto the empty last line of a document of 49 goods lines, through the rule the
// barcode box runs; the line is taken off again outside the measured time.
void BM_ScanOntoDocument(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const auto path = ScanPath(state.range(1));
    if (!useKind(state, kind))
        return;
    db::Connection &c = accountSet->connection();
    db::Dataset header(&c), lines(&c), settlement(&c), promotions(&c);
    const SaleDocTables &tables = path == CounterReturnScan ? ReturnTables : DeliveryTables;
    if (!OpenDeliveryDatasets(QStringLiteral("B1"), header, lines, settlement, tables)
        || !OpenActivePromotions(promotions, QDateTime::currentDateTime()))
        qFatal("document: %s", qPrintable(c.lastError()));
    DeliveryState deliveryState;
    deliveryState.stockDept = QStringLiteral("01");
    deliveryState.fixedWarehouse = DefaultWarehouse(deliveryState.stockDept);
    StartDeliveryHeader(header, QStringLiteral("B1"), RetailSale);
    header.edit();
    header[QStringLiteral("BMBM")].setValue(QStringLiteral("01"));
    header.post();
    DeliveryLines rules(header, lines, promotions, deliveryState);
    if (path == CounterReturnScan)
        rules.options = CounterReturnLineOptions(false, false);
    else if (path != DeliveryScan)
        rules.options = CounterLineOptions(path == CounterQuick, false, false);
    rules.hookFields();
    HookBcdSetText(lines, DecimalFieldTextHandler());
    for (int line = 0; line < DocumentLines - 1; ++line) {
        AppendDeliveryLine(lines, QStringLiteral("B1"));
        if (!rules.putGoodsOnLine(barcodeOf(line * 131).mid(2), LineEntryMode::Picked).ok())
            qFatal("document line %d not filled", line);
    }
    std::vector<double> times;
    QElapsedTimer clock;
    int i = 0;
    for (auto _ : state) {
        AppendDeliveryLine(lines, QStringLiteral("B1"));
        const QString barcode = barcodeOf(i++ * 7919);
        BarcodeAction action;
        clock.start();
        const LineEntry entry = rules.enterBarcode(barcode, true, nullptr, action);
        times.push_back(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        if (!entry.ok() || lines[QStringLiteral("SPTM")].asString() != barcode || lines[QStringLiteral("JE")].asFloat() != 3.5
            || lines.recordCount() != DocumentLines)
            state.SkipWithError(qPrintable(QStringLiteral("scan not put on the line: ") + entry.message));
        lines.last();
        lines.remove();
        state.ResumeTiming();
    }
    const double scan = median(times);
    state.counters["median_ms"] = scan * 1000;
    if (rawMedian[kind] > 0)
        state.counters["x_raw"] = scan / rawMedian[kind];
    CloseDeliveryDatasets(header, lines, settlement);
}

} // namespace

// One kind after the other: its account set is made once.
BENCHMARK(BM_RawBarcodeLookup)->Arg(db::SQLite)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanOntoDocument)->ArgsProduct({{db::SQLite}, {DeliveryScan, CounterEndsWith, CounterQuick, CounterReturnScan}})->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBarcodeLookup)->Arg(db::PostgreSQL)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanOntoDocument)->ArgsProduct({{db::PostgreSQL}, {DeliveryScan, CounterEndsWith, CounterQuick, CounterReturnScan}})->Iterations(400)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int status = bench::run(argc, argv);
    accountSet.reset();
    return status;
}
