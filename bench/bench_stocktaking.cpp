// The stocktake over 600,000 goods, each with an extra barcode, and 300,000 stock rows in one
// warehouse: a counting device's 20,000 rows read onto the preparation sheet (ImportDeviceCounts),
// the missed-goods list of that warehouse once half its goods are on the stored sheet
// (OpenMissedGoods), and the count lines generated from the book stock of a second warehouse of
// 50,000 stock rows (LinesFromBookStock), and a count sheet of 5,000 lines approved and reversed in
// turn with the book quantities verified (PostStockDocument) beside the bare posting of
// bench/bare_posting.h moving other goods of the warehouse. Each is timed beside a bare sqlite3 or libpq program doing the same lookups
// by key, or running the same select and reading every value, in the same run ("ratio").
// PostgreSQL runs when KV_TEST_PG names a server (host:port:user).
#include "bench/BenchRun.h"
#include "bench/bare_kind.h"
#include "inventory/StockDocuments.h"
#include "bench/interleaved.h"
#include "core/AccountDbCreation.h"
#include "inventory/Stocktaking.h"
#include "testing/AccountSet.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int GoodsRows = bench::size(600000, 2000);
const int StockRows = bench::size(300000, 1000);
const int DeviceRows = bench::size(20000, 200);
const int CountedRows = bench::size(50000, 300);
const int SheetLines = bench::size(5000, 50);
const QString Dept = QStringLiteral("01");
const QString Warehouse = QStringLiteral("0101");

std::unique_ptr<testing::AccountSet> accountSet;
int accountKind = -1;

// Goods 00000000.. with barcode "69" + code and extra barcode "EX" + code; the first StockRows
// stocked in the warehouse, every second of those already on its stored preparation sheet.
void fill(db::Connection &c)
{
    const QString series = c.isSQLite()
        ? QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) ").arg(GoodsRows - 1)
        : QString();
    const QString code = c.isSQLite() ? QStringLiteral("printf('%08d', i)") : QStringLiteral("lpad(i::text, 8, '0')");
    const QString from = c.isSQLite() ? QStringLiteral(" from n") : QStringLiteral(" from generate_series(0, %1) as g(i)").arg(GoodsRows - 1);
    const QStringList statements = {
        QStringLiteral("insert into BM_SP (BM, TM, MC, JP, LB, JLDW, HWBH, QY_FLAG) ") + series + QStringLiteral("select ") + code
            + QStringLiteral(", ") + c.concatSql({"'69'", code}) + QStringLiteral(", ") + c.concatSql({"'商品'", code})
            + QStringLiteral(", 'SP', '0101', '个', 'A1', 'T'") + from,
        QStringLiteral("insert into SP_YPDM (SPTM, SPBM) select ") + c.concatSql({"'EX'", "BM"}) + QStringLiteral(", BM from BM_SP"),
        QStringLiteral("insert into KC_KCDTB (BMBM, CKBM, SPBM, KCSL, KYSL, CBJJ, KCJE) select '01', '0101', BM, 5, 5, 2, 10 "
                       "from BM_SP where BM < '%1'").arg(StockRows, 8, 10, QLatin1Char('0')),
        QStringLiteral("insert into PDD_FB (CKBM, XH, SPBM, SPSL) select '0101', 1, SPBM, 5 from KC_KCDTB where ")
            + (c.isSQLite() ? QStringLiteral("cast(SPBM as integer) % 2 = 0") : QStringLiteral("SPBM::integer % 2 = 0")),
        QStringLiteral("insert into KC_KCDTB (BMBM, CKBM, SPBM, KCSL, KYSL, CBJJ, KCJE) select '01', '0102', BM, 3, 3, 2, 6 "
                       "from BM_SP where BM < '%1'").arg(CountedRows, 8, 10, QLatin1Char('0')),
        QStringLiteral("Create index INDEX_BM_SP_TM on BM_SP(TM)"),
        QStringLiteral("Create index INDEX_PDD_FB_CKBM on PDD_FB(CKBM,SPBM)"),
        QStringLiteral("analyze"),
    };
    for (const QString &sql : statements)
        if (!c.exec(sql))
            qFatal("fill: %s", qPrintable(c.lastError()));
}

bool useKind(benchmark::State &state, int kind)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError(bench::NoServer);
        return false;
    }
    if (accountKind != kind) {
        accountSet.reset();
        accountSet = std::make_unique<testing::AccountSet>(kind);
        accountKind = kind;
        fill(accountSet->connection());
    }
    return true;
}

// The device's rows: barcodes and extra barcodes in turn, every fifth a goods counted before.
QList<DeviceCount> deviceCounts()
{
    QList<DeviceCount> counts;
    for (int i = 0; i < DeviceRows; ++i) {
        const int goods = (i % 5 == 4 ? i - 4 : i) * 29 % GoodsRows;
        const QString code = QStringLiteral("%1").arg(goods, 8, 10, QLatin1Char('0'));
        counts.append({(i % 2 ? QStringLiteral("EX") : QStringLiteral("69")) + code, 1});
    }
    return counts;
}

// The bare API of either kind: a statement prepared once per text, text parameters, every value read.
class BareDb {
public:
    explicit BareDb(const db::ConnectionParams &params)
    {
        if (params.kind == db::SQLite)
            sqlite3_open_v2(params.filePath.toUtf8().constData(), &m_sqlite, SQLITE_OPEN_READONLY, nullptr);
        else
            m_pg = PQconnectdb(BareConninfo(params).c_str());
    }
    ~BareDb()
    {
        for (auto &[sql, statement] : m_statements)
            sqlite3_finalize(statement);
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_pg)
            PQfinish(m_pg);
    }
    // Hands the first column of every row to row (as text); the other columns are read too.
    int query(const std::string &sql, const std::vector<std::string> &values, const std::function<void(const char *)> &row)
    {
        return m_sqlite ? querySqlite(sql, values, row) : queryPostgres(sql, values, row);
    }

private:
    int querySqlite(const std::string &sql, const std::vector<std::string> &values, const std::function<void(const char *)> &row)
    {
        sqlite3_stmt *&statement = m_statements[sql];
        if (!statement)
            sqlite3_prepare_v2(m_sqlite, sql.c_str(), -1, &statement, nullptr);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(statement, int(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int col = 1; col < sqlite3_column_count(statement); ++col)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, col));
            row(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            ++rows;
        }
        sqlite3_reset(statement);
        return rows;
    }
    int queryPostgres(const std::string &sql, const std::vector<std::string> &values, const std::function<void(const char *)> &row)
    {
        auto name = m_names.find(sql);
        if (name == m_names.end()) {
            name = m_names.emplace(sql, "s" + std::to_string(m_names.size())).first;
            PQclear(PQprepare(m_pg, name->second.c_str(), sql.c_str(), int(values.size()), nullptr));
        }
        std::vector<const char *> bound;
        for (const std::string &value : values)
            bound.push_back(value.c_str());
        PGresult *result = PQexecPrepared(m_pg, name->second.c_str(), int(bound.size()), bound.data(), nullptr, nullptr, 0);
        const int rows = PQntuples(result);
        for (int r = 0; r < rows; ++r) {
            for (int col = 1; col < PQnfields(result); ++col)
                benchmark::DoNotOptimize(PQgetvalue(result, r, col));
            row(PQgetvalue(result, r, 0));
        }
        PQclear(result);
        return rows;
    }

    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
    std::unordered_map<std::string, std::string> m_names;
};

std::string marker(bool sqlite, int n)
{
    return (sqlite ? "?" : "$") + std::to_string(n);
}

// The import's lookups on the bare API: the extra barcode, the sheet's rows in memory, the goods
// by code or barcode and its department bin.
bool bareImport(BareDb &bare, bool sqlite, const QList<DeviceCount> &counts)
{
    const std::string extra = "select SPBM from SP_YPDM where SPTM=" + marker(sqlite, 1);
    const std::string columns = "select BM,TM,MC,SX01,SX02,SX03,SX04,JLDW,HWBH from BM_SP where ";
    const std::string byCode = columns + "BM=" + marker(sqlite, 1), byBarcode = columns + "TM=" + marker(sqlite, 1);
    const std::string bin = "select HWBH from SP_HWBH where BMBM=" + marker(sqlite, 1) + " and CKBM=" + marker(sqlite, 2)
        + " and SPBM=" + marker(sqlite, 3);
    std::unordered_map<std::string, double> counted;
    for (const DeviceCount &count : counts) {
        const std::string barcode = count.barcode.toStdString();
        std::string code;
        bare.query(extra, {barcode}, [&](const char *value) { code = value; });
        const auto on = counted.find(code.empty() ? barcode : code);
        if (on != counted.end()) {
            on->second += count.quantity;
            continue;
        }
        std::string goods;
        if (bare.query(code.empty() ? byBarcode : byCode, {code.empty() ? barcode : code}, [&](const char *value) { goods = value; }) == 0)
            return false;
        bare.query(bin, {"01", "0101", goods}, [](const char *) {});
        counted.emplace(code.empty() ? barcode : code, count.quantity);
    }
    return true;
}

void BM_DeviceImport(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    const QList<DeviceCount> counts = deviceCounts();
    db::Dataset sheet(&accountSet->connection());
    BareDb bare(accountSet->database().params());
    interleaved(
        state, DeviceRows, [&] { (void)OpenStocktakeSheet(sheet, QStringLiteral("9999")); },
        [&] { return ImportDeviceCounts(sheet, counts, Dept, Warehouse).ok(); },
        [&] { return bareImport(bare, kind == db::SQLite, counts); });
}

// The list's select as OpenMissedGoods runs it for the whole warehouse against the sheet.
std::string missedSelect(bool sqlite)
{
    return "select S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, S.HWBH, S.LB, K.KCSL, K.CBJJ, K.KCJE "
           "from BM_SP S, KC_KCDTB K where S.BM=K.SPBM and K.BMBM="
        + marker(sqlite, 1) + " and K.CKBM=" + marker(sqlite, 2)
        + " and not exists(select 1 from PDD_FB F where F.CKBM=" + marker(sqlite, 2) + " and F.SPBM=K.SPBM) order by S.LB, S.BM";
}

void BM_MissedGoods(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Dataset rows(&accountSet->connection());
    BareDb bare(accountSet->database().params());
    const std::string select = missedSelect(kind == db::SQLite);
    const MissedGoodsQuery query{MissedGoodsMode::PreparationSheet, Warehouse, Dept, {}, {}, QStringLiteral("%")};
    const int expected = StockRows / 2;
    interleaved(
        state, expected, [&] { rows.close(); },
        [&] { return OpenMissedGoods(rows, query) && rows.recordCount() == expected; },
        [&] { return bare.query(select, {"01", "0101"}, [](const char *) {}) == expected; });
}

// The generation's select for the second warehouse, every value read.
std::string bookStockSelect(bool sqlite)
{
    return "select S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, "
           "case when H.HWBH is null or H.HWBH='' then S.HWBH else H.HWBH end, K.KCSL, K.KCJE, K.CBJJ "
           "from BM_SP S join KC_KCDTB K on S.BM=K.SPBM left join SP_HWBH H on H.BMBM=K.BMBM and H.CKBM=K.CKBM and H.SPBM=K.SPBM "
           "where K.BMBM=" + marker(sqlite, 1) + " and K.CKBM=" + marker(sqlite, 2) + " and K.KCSL>0 order by S.LB, S.BM";
}

void BM_LinesFromBookStock(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Dataset lines(&accountSet->connection());
    BareDb bare(accountSet->database().params());
    const std::string select = bookStockSelect(kind == db::SQLite);
    const CountLineSource source{Dept, QStringLiteral("0102"), QStringLiteral("CBJJ")};
    interleaved(
        state, CountedRows, [&] { (void)lines.open(QStringLiteral("select * from PDD_MX where ID='B1'")); },
        [&] { return LinesFromBookStock(lines, source).ok() && lines.recordCount() == CountedRows; },
        [&] { return bare.query(select, {"01", "0102"}, [](const char *) {}) == CountedRows; });
}

// Sheet C1 of the warehouse: goods 0..SheetLines-1 booked 5, counted 4; the bare posting moves the
// next SheetLines goods.
void BM_ApproveCountSheet(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Connection &c = accountSet->connection();
    const QString sheetGoods = QStringLiteral("SPBM < '%1'").arg(SheetLines, 8, 10, QLatin1Char('0'));
    const QString number = c.isSQLite() ? QStringLiteral("cast(SPBM as integer)") : QStringLiteral("SPBM::integer");
    for (const QString &sql : QStringList{QStringLiteral("delete from PDD_MX where ID='C1'"), QStringLiteral("delete from PDD_ZB where ID='C1'"),
                               QStringLiteral("insert into PDD_ZB (ID, BMBM, CKBM, SH, ZDR) values ('C1', '01', '0101', 'F', 'bench')"),
                               QStringLiteral("insert into PDD_MX (ID, XH, SPBM, ZMSL, SPSL, SL, DJ, JE, FLAG) select 'C1', ") + number
                                   + QStringLiteral("+1, SPBM, KCSL, KCSL-1, -1, 2, -2, 'T' from KC_KCDTB where BMBM='01' and CKBM='0101' and ")
                                   + sheetGoods})
        if (!c.exec(sql))
            qFatal("sheet: %s", qPrintable(c.lastError()));
    db::Dataset header(&c), lines(&c);
    if (!header.open(QStringLiteral("select * from PDD_ZB where ID='C1'")) || !lines.open(QStringLiteral("select * from PDD_MX where ID='C1' order by XH")))
        qFatal("sheet: %s", qPrintable(c.lastError()));
    std::vector<bare::Line> out, in;
    for (int i = SheetLines; i < 2 * SheetLines; ++i) {
        const std::string goods = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')).toStdString();
        out.push_back({goods, -1, -2});
        in.push_back({goods, 1, 2});
    }
    BarePostingForKind bare(accountSet->database().params());
    bool approving = true, bareApproving = true;
    interleaved(
        state, SheetLines, [] {},
        [&] {
            const bool now = std::exchange(approving, !approving);
            const Outcome posted = PostStockDocument(c, CountSheetKind(), header, lines, Dept, now, true);
            if (!posted)
                qWarning("%s", qPrintable(posted.message()));
            return posted.ok();
        },
        [&] { return bare.post(std::exchange(bareApproving, !bareApproving) ? out : in, false, 0); });
}

} // namespace

// One kind after the other: its account set is made once.
BENCHMARK(BM_DeviceImport)->Arg(db::SQLite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissedGoods)->Arg(db::SQLite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesFromBookStock)->Arg(db::SQLite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApproveCountSheet)->Arg(db::SQLite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceImport)->Arg(db::PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissedGoods)->Arg(db::PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesFromBookStock)->Arg(db::PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApproveCountSheet)->Arg(db::PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status = bench::run(argc, argv);
    accountSet.reset();
    return status;
}
