// The goods picker over 600,000 goods: a typed code fragment (编码), two to four initials (简拼)
// or any field (全部) and Enter give page 1 (100 rows) through the rule the picker runs, on an
// account set with its search indexes (built over the goods, as at upgrade); the exact total is
// counted in the background (waited for outside the timing, and checked against count(*)). Each
// figure is printed beside the bare API (sqlite3, libpq) doing the same search in the same run,
// its first 100 rows of the same condition in code order (x_raw: for initials the pair's codes,
// then the rows they name), and beside the raw keyset page ("where BM>:last order by BM limit
// 100", x_key).
// The goods picker with stock runs over the same goods, every one stocked in department 01 and a
// tenth of them reserved: page 1 and a filtered page 1, beside the same page statement on the bare
// API (x_raw) and the raw keyset page (x_key); "counted" reads page 1 again with the total known.
// The goods master over the same goods: page 1 of every goods item and a filtered page (a
// category, enabled goods only, a name fragment), each beside the raw count and page of its
// condition; the goods data check beside its two statements on the bare API; and an .xlsx
// import of 10,000 goods with its checked save, beside the raw inserts of the same rows in one
// transaction.
// The partner picker over as many partners (three in four customers, with their search indexes):
// page 1 of every customer, of two initials and of a name fragment, beside the raw page of the
// same condition (x_raw) and the raw keyset page (x_key).
// The price manager's page 1 and the scale window's (half the goods are weighed) over the same
// goods, beside the raw page of their conditions; the barcode print list's page 1 (an operator's
// list of as many labels) beside the raw keyset page of the list ("where ID=... order by XH limit 100").
// PostgreSQL runs when KV_TEST_PG names a server (host:port:user).
#include "bench/BenchRun.h"
#include "bench/NumberedRows.h"
#include "core/AccountDbCreation.h"
#include "core/SearchIndex.h"
#include "core/forms/FormImportData.h"
#include "core/Registry.h"
#include "masterdata/GoodsDataCheck.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/PriceManagerRules.h"
#include "masterdata/PrintListRules.h"
#include "masterdata/ProductRules.h"
#include "masterdata/ScaleRules.h"
#include "masterdata/StockGoodsRules.h"
#include "platform/files/Workbook.h"
#include "testing/AccountSet.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

const int GoodsRows = bench::size(600000, 20000);
constexpr int PageRows = 100;
const char *const RawPage = "select * from BM_SP where BM>%1 order by BM limit 100";
// The raw page starts in the middle of the goods.
const QByteArray RawPageStart = QByteArray::number(GoodsRows / 2).rightJustified(8, '0');

// One account set at a time (the data module is process-wide): made on first use of its kind.
std::unique_ptr<testing::AccountSet> accountSet;
int accountKind = -1;
double rawSeconds[2] = {0, 0}; // per raw page, by kind
// The conditions of the searches as the plain scan gives them (made before the indexes).
QHash<QString, QString> scanConditions;

const QList<std::pair<QString, QString>> Searches = {
    {QStringLiteral("编码"), QStringLiteral("12345")}, {QStringLiteral("简拼"), QStringLiteral("GC")},
    {QStringLiteral("简拼"), QStringLiteral("GCNV")}, {QStringLiteral("全部"), QStringLiteral("12345")}};

QString conditionOf(const QString &choice, const QString &text)
{
    return ProductListCondition(QStringLiteral("%"), {}, choice, text);
}

// The four initials of row i, as SQL over i.
QString rowInitialsSql(db::Connection &c)
{
    const QString letter = c.isSQLite() ? QStringLiteral("char(65+(%1)%26)") : QStringLiteral("chr(65+(%1)%26)");
    return c.concatSql({letter.arg("i*7"), letter.arg("i/26*11"), letter.arg("i/676*13"), letter.arg("i/3")});
}

// As many partners as goods: every fourth a supplier (type 0), the others customers (type 1).
void fillPartners(db::Connection &c)
{
    const QString code = bench::rowCodeSql(c);
    bench::insertNumberedRows(c, GoodsRows, QStringLiteral("insert into BM_WLDW (BM, MC, JP, DWLX, LB, QY_FLAG)"),
               c.concatSql({"'W'", code}) + QStringLiteral(", ") + c.concatSql({"'单位'", code}) + QStringLiteral(", ") + rowInitialsSql(c) +
                   QStringLiteral(", case when i%4 = 0 then 0 else 1 end, '01', 'T'"));
}

void fillGoods(db::Connection &c)
{
    const QString code = bench::rowCodeSql(c);
    // Every second goods item is sold by weight.
    bench::insertNumberedRows(c, GoodsRows, QStringLiteral("insert into BM_SP (BM, TM, MC, JP, LB, JLDW, LSJ, QY_FLAG, CZ_FLAG)"),
               code + QStringLiteral(", ") + c.concatSql({"'69'", code}) + QStringLiteral(", ") + c.concatSql({"'商品'", code}) +
                   QStringLiteral(", ") + rowInitialsSql(c) + QStringLiteral(", '0101', '个', 3.5, 'T', case when i%2 = 0 then 'T' else 'F' end"));
    // Stock of every goods item in warehouse 0101 of department 01; every tenth one reserved.
    const QString stock = QStringLiteral("insert into KC_KCDTB (BMBM, CKBM, CKMC, SPBM, KCSL, KYSL, YDSL) select '01', ");
    if (!c.exec(stock + QStringLiteral("'0101', '一号库', BM, 5, 5, 0 from BM_SP")) ||
        !c.exec(stock + QStringLiteral("'', '预定', BM, 0, -1, 1 from BM_SP where BM like '%0'")))
        qFatal("stock: %s", qPrintable(c.lastError()));
}

// Operator 001's label list, one row for each goods item; made when first measured (after the
// goods data check, which would read it too), and analysed.
void fillPrintList(db::Connection &c)
{
    if (c.scalar(QStringLiteral("select count(*) from SP_TMDY")).toInt() > 0)
        return;
    const QString code = bench::rowCodeSql(c);
    bench::insertNumberedRows(c, GoodsRows, QStringLiteral("insert into SP_TMDY (ID, XH, SPBM, SPTM, SPMC, JLDW, SL, PFJ, LSJ, HYJ)"),
                              QStringLiteral("'001', i+1, ") + code + QStringLiteral(", ") + c.concatSql({"'69'", code}) +
                                  QStringLiteral(", ") + c.concatSql({"'商品'", code}) + QStringLiteral(", '个', 1, 3.5, 3.5, 3.5"));
    if (!c.exec(QStringLiteral("analyze SP_TMDY")))
        qFatal("analyze: %s", qPrintable(c.lastError()));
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
        fillPartners(accountSet->connection());
        // The server as autovacuum leaves it after a bulk load (rows marked visible, statistics).
        if (!accountSet->connection().exec(kind == db::PostgreSQL ? QStringLiteral("vacuum analyze") : QStringLiteral("analyze")))
            qFatal("analyze: %s", qPrintable(accountSet->connection().lastError()));
        for (const auto &[choice, text] : Searches)
            scanConditions[choice + text] = conditionOf(choice, text);
        if (const Outcome indexed = CreateSearchIndexes(accountSet->connection()); !indexed)
            qFatal("search indexes: %s", qPrintable(indexed.message()));
        if (!accountSet->connection().exec(StockLookupIndex))
            qFatal("stock index: %s", qPrintable(accountSet->connection().lastError()));
    }
    return true;
}

// A bare libpq connection to the account set's database.
PGconn *connectRaw()
{
    const db::ConnectionParams &p = accountSet->database().params();
    return PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                      .arg(p.server.section(',', 0, 0), p.server.section(',', 1, 1), p.login, p.database)));
}

// The raw page: statement prepared once, every column of every row read.
void rawSqlitePage(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(qPrintable(accountSet->database().params().filePath), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, qPrintable(QString::fromLatin1(RawPage).arg("?1")), -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, RawPageStart.constData(), -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int col = 0; col < sqlite3_column_count(statement); ++col)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, col));
            ++rows;
        }
        sqlite3_reset(statement);
        if (rows != PageRows)
            state.SkipWithError("raw page short");
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}

void rawPostgresPage(benchmark::State &state)
{
    PGconn *conn = connectRaw();
    PQclear(PQprepare(conn, "page", qPrintable(QString::fromLatin1(RawPage).arg("$1")), 1, nullptr));
    const char *last = RawPageStart.constData();
    for (auto _ : state) {
        PGresult *result = PQexecPrepared(conn, "page", 1, &last, nullptr, nullptr, 0);
        for (int row = 0; row < PQntuples(result); ++row)
            for (int col = 0; col < PQnfields(result); ++col)
                benchmark::DoNotOptimize(PQgetvalue(result, row, col));
        if (PQntuples(result) != PageRows)
            state.SkipWithError("raw page short");
        PQclear(result);
    }
    PQfinish(conn);
}

void BM_RawKeysetPage(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    QElapsedTimer clock;
    clock.start();
    kind == db::SQLite ? rawSqlitePage(state) : rawPostgresPage(state);
    rawSeconds[kind] = clock.nsecsElapsed() / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The first page read again and again as for a newly typed text (the cursor reset, the count
// started afresh); the background count of each is waited for outside the timing. Seconds per page.
double firstPageSeconds(benchmark::State &state, PageState &paging, const std::function<bool()> &load)
{
    // One page read before (its count ended), as the bare side's first runs warm its reads too.
    paging.cursor.reset();
    if (!load())
        state.SkipWithError("page not read");
    paging.cursor.pendingTotal().waitForFinished();
    qint64 spent = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        paging.cursor.reset();
        clock.start();
        if (!load())
            state.SkipWithError("page not read");
        spent += clock.nsecsElapsed();
        state.PauseTiming();
        paging.cursor.pendingTotal().waitForFinished();
        state.ResumeTiming();
    }
    return spent / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The total of the list's condition: as the page gave it, or as the background count ended.
int countedTotal(const PageState &paging)
{
    return paging.rowTotal >= 0 ? paging.rowTotal : paging.cursor.pendingTotal().result();
}

double rawStatementsSeconds(int kind, const QList<QByteArray> &statements);

// The stock picker's page 1 statement with its values written in, for the bare API.
QByteArray stockPageSql(const StockGoodsQuery &query)
{
    const StockGoodsSql sql = BuildStockGoodsSql(query);
    QString text = PagedSelectSql(accountSet->connection(), sql.from, QStringLiteral("BM"), 1, PageRows, sql.condition, StockGoodsColumns);
    for (auto value = sql.params.cbegin(); value != sql.params.cend(); ++value)
        text.replace(QRegularExpression(QLatin1Char(':') + value.key() + QStringLiteral("\\b")), db::Connection::quoted(value.value().toString()));
    return text.toUtf8();
}

// Page 1 of the goods picker with stock (department 01, every warehouse) for the filter text, as
// for a newly chosen text or, counted, again with the total the cursor kept.
void BM_StockPickerPage(benchmark::State &state, const QString &choice, const QString &text, bool counted)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Dataset list(&accountSet->connection());
    const StockGoodsQuery query{QStringLiteral("01"), {}, QStringLiteral("XSD"), QStringLiteral("%"), choice, text};
    PageState paging;
    paging.pageSize = PageRows;
    double seconds = 0;
    if (counted) {
        if (!LoadStockGoodsPage(list, paging, query))
            state.SkipWithError(qPrintable(list.lastError()));
        paging.cursor.pendingTotal().waitForFinished();
        QElapsedTimer clock;
        clock.start();
        for (auto _ : state)
            if (!LoadStockGoodsPage(list, paging, query))
                state.SkipWithError(qPrintable(list.lastError()));
        seconds = clock.nsecsElapsed() / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    } else {
        seconds = firstPageSeconds(state, paging, [&] { return LoadStockGoodsPage(list, paging, query); });
    }
    const int total = countedTotal(paging);
    if (list.recordCount() != std::min(total, PageRows) || total <= 0)
        state.SkipWithError("wrong page");
    state.counters["total"] = total;
    state.counters["x_raw"] = seconds / rawStatementsSeconds(kind, {stockPageSql(query)});
    if (rawSeconds[kind] > 0)
        state.counters["x_key"] = seconds / rawSeconds[kind];
}

// The statements on the bare API, every column of every row read; seconds per run over a few runs.
double rawStatementsSeconds(int kind, const QList<QByteArray> &statements)
{
    constexpr int runs = 3;
    const db::ConnectionParams &p = accountSet->database().params();
    QElapsedTimer clock;
    if (kind == db::SQLite) {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(qPrintable(p.filePath), &handle, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(handle, 10000); // as the project's connections wait for a writer
        clock.start();
        for (int run = 0; run < runs; ++run)
            for (const QByteArray &sql : statements) {
                sqlite3_stmt *statement = nullptr;
                int rc = sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr);
                if (rc == SQLITE_OK)
                    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                        for (int col = 0; col < sqlite3_column_count(statement); ++col)
                            benchmark::DoNotOptimize(sqlite3_column_text(statement, col));
                if (rc != SQLITE_DONE) // a refused statement would be timed as a fast one
                    qFatal("bare statement: %s", sqlite3_errmsg(handle));
                sqlite3_finalize(statement);
            }
        const double seconds = clock.nsecsElapsed() / 1e9 / runs;
        sqlite3_close(handle);
        return seconds;
    }
    PGconn *conn = connectRaw();
    clock.start();
    for (int run = 0; run < runs; ++run)
        for (const QByteArray &sql : statements) {
            PGresult *result = PQexec(conn, sql.constData());
            if (PQresultStatus(result) != PGRES_TUPLES_OK)
                qFatal("bare statement: %s", PQresultErrorMessage(result));
            for (int row = 0; row < PQntuples(result); ++row)
                for (int col = 0; col < PQnfields(result); ++col)
                    benchmark::DoNotOptimize(PQgetvalue(result, row, col));
            PQclear(result);
        }
    const double seconds = clock.nsecsElapsed() / 1e9 / runs;
    PQfinish(conn);
    return seconds;
}

// Page 1 of a list of the table by its condition, read as for a newly chosen condition, its
// total checked against count(*); beside the raw page of the same condition (x_raw: its first 100
// rows in key order) and the raw keyset page (x_key).
void listFirstPage(benchmark::State &state, const QString &table, const QString &condition,
                   const std::function<bool(db::Dataset &, PageState &)> &load, const QString &key = QStringLiteral("BM"))
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Dataset list(&accountSet->connection());
    const int expected = accountSet->scalar(QStringLiteral("select count(*) from %1 where ").arg(table) + condition).toInt();
    PageState paging;
    paging.pageSize = PageRows;
    const double seconds = firstPageSeconds(state, paging, [&] { return load(list, paging); });
    if (countedTotal(paging) != expected || list.recordCount() != std::min(expected, PageRows) || expected == 0)
        state.SkipWithError("wrong page or total");
    state.counters["total"] = expected;
    state.counters["x_raw"] =
        seconds / rawStatementsSeconds(kind, {QStringLiteral("select * from %1 where %2 order by %3 limit 100").arg(table, condition, key).toUtf8()});
    if (rawSeconds[kind] > 0)
        state.counters["x_key"] = seconds / rawSeconds[kind];
}

// Page 1 of the picker for the search field and text: through the search indexes, or (scan) with
// the condition of the plain scan. On PostgreSQL the GIN index serves the plain condition of three
// characters or more too: "_scan" scans there only for two.
void BM_PickerSearchPage(benchmark::State &state, const QString &choice, const QString &text, bool scan)
{
    if (!useKind(state, int(state.range(0))))
        return;
    const QString condition = scan ? scanConditions.value(choice + text) : conditionOf(choice, text);
    listFirstPage(state, QStringLiteral("BM_SP"), condition,
                  [&](db::Dataset &list, PageState &paging) { return LoadProductPage(list, paging, condition, false); });
}

// The goods master (100 rows a page) for the category, the box and a name fragment.
void BM_GoodsMasterPage(benchmark::State &state, const QString &category, const QString &nameText)
{
    const QString condition = GoodsListCondition(category, true, QStringLiteral("名称"), nameText);
    listFirstPage(state, QStringLiteral("BM_SP"), condition,
                  [&](db::Dataset &list, PageState &paging) { return LoadGoodsPage(list, paging, condition); });
}

// The partner picker: customers of every category, enabled, for the search field and text.
void BM_PartnerPickerPage(benchmark::State &state, const QString &choice, const QString &text)
{
    const QString condition = PartnerListCondition(1, QString(), choice, text);
    listFirstPage(state, QStringLiteral("BM_WLDW"), condition,
                  [&](db::Dataset &list, PageState &paging) { return LoadPartnerPage(list, paging, condition); });
}

// The price manager: every category, no price condition, the goods' own prices.
void BM_PriceManagerPage(benchmark::State &state)
{
    listFirstPage(state, QStringLiteral("BM_SP"), QStringLiteral("LB like '%' and QY_FLAG='T'"), [](db::Dataset &list, PageState &paging) {
        return OpenPriceListPage(list, paging, QString(), {}, QStringLiteral("%"));
    });
}

// The scale window's weighed goods: every category.
void BM_ScaleGoodsPage(benchmark::State &state)
{
    listFirstPage(state, QStringLiteral("BM_SP"), QStringLiteral("CZ_FLAG='T' and QY_FLAG='T'"),
                  [](db::Dataset &list, PageState &paging) { return LoadWeighedGoodsPage(list, paging, QStringLiteral("%")); });
}

// The barcode print list of operator 001.
void BM_PrintListPage(benchmark::State &state)
{
    if (!useKind(state, int(state.range(0))))
        return;
    fillPrintList(accountSet->connection());
    listFirstPage(
        state, QStringLiteral("SP_TMDY"), QStringLiteral("ID='001'"),
        [](db::Dataset &list, PageState &paging) { return OpenPrintListPage(list, paging, QStringLiteral("SP_TMDY"), QStringLiteral("001")); },
        QStringLiteral("XH"));
}

// The goods data check over every table of the column dictionary with a goods code (the stock
// rows of all 600,000 goods among them), beside the bare API running only its two statements over
// the stock rows: the orphaned codes by "not exists" on the goods key, the duplicated barcodes.
void BM_GoodsDataCheck(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    if (!accountSet->scalar(QStringLiteral("select count(*) from GG_TB_MX")).toInt())
        if (const Outcome stored = StoreDictionary(accountSet->connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX");
            !stored)
            qFatal("dictionary: %s", qPrintable(stored.message()));
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const Result<QStringList> report = CheckGoodsData(accountSet->connection());
        if (!report || !report.value().isEmpty())
            state.SkipWithError("check failed or found damage");
    }
    const double seconds = clock.nsecsElapsed() / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["x_raw"] =
        seconds / rawStatementsSeconds(kind, {"select SPBM from KC_KCDTB where SPBM is not null and not exists "
                                              "(select 1 from BM_SP where BM_SP.BM=KC_KCDTB.SPBM) group by SPBM",
                                              "select BM_SP.BM, BM_SP.MC, BM_SP.TM from BM_SP inner join (select TM from BM_SP "
                                              "where TM is not null and TM<>'' group by TM having count(*)>1) D on BM_SP.TM=D.TM"});
}

const int ImportRows = bench::size(10000, 50);
double rawInsertSeconds[2] = {0, 0};

QString importCode(int row)
{
    return QStringLiteral("9%1").arg(row, 7, 10, QLatin1Char('0'));
}

void removeImported()
{
    if (!accountSet->connection().exec(QStringLiteral("delete from BM_SP where BM like '9%'")))
        qFatal("cleanup: %s", qPrintable(accountSet->connection().lastError()));
}

// The raw inserts: one prepared insert per row of code, barcode, name, initials, category,
// retail price and flag, in one transaction.
void BM_RawInsertImport(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    const char *sql = kind == db::SQLite
        ? "insert into BM_SP (BM, TM, MC, JP, LB, LSJ, QY_FLAG) values (?1, ?2, ?3, 'SP', '0101', ?4, 'T')"
        : "insert into BM_SP (BM, TM, MC, JP, LB, LSJ, QY_FLAG) values ($1, $2, $3, 'SP', '0101', $4, 'T')";
    const db::ConnectionParams &p = accountSet->database().params();
    sqlite3 *handle = nullptr;
    PGconn *conn = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (kind == db::SQLite) {
        sqlite3_open_v2(qPrintable(p.filePath), &handle, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    } else {
        conn = connectRaw();
        PQclear(PQprepare(conn, "add", sql, 4, nullptr));
    }
    QElapsedTimer clock;
    qint64 spent = 0;
    for (auto _ : state) {
        clock.start();
        if (kind == db::SQLite) {
            sqlite3_exec(handle, "begin", nullptr, nullptr, nullptr);
            for (int row = 0; row < ImportRows; ++row) {
                const QByteArray code = importCode(row).toLatin1(), name = QStringLiteral("导入商品%1").arg(row).toUtf8();
                sqlite3_bind_text(statement, 1, code.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(statement, 2, code.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(statement, 3, name.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(statement, 4, 3.5);
                if (sqlite3_step(statement) != SQLITE_DONE)
                    state.SkipWithError("raw insert refused");
                sqlite3_reset(statement);
            }
            sqlite3_exec(handle, "commit", nullptr, nullptr, nullptr);
        } else {
            PQclear(PQexec(conn, "begin"));
            for (int row = 0; row < ImportRows; ++row) {
                const QByteArray code = importCode(row).toLatin1(), name = QStringLiteral("导入商品%1").arg(row).toUtf8();
                const char *values[] = {code.constData(), code.constData(), name.constData(), "3.5"};
                PGresult *result = PQexecPrepared(conn, "add", 4, values, nullptr, nullptr, 0);
                if (PQresultStatus(result) != PGRES_COMMAND_OK)
                    state.SkipWithError("raw insert refused");
                PQclear(result);
            }
            PQclear(PQexec(conn, "commit"));
        }
        spent += clock.nsecsElapsed();
        state.PauseTiming();
        removeImported();
        state.ResumeTiming();
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    PQfinish(conn);
    rawInsertSeconds[kind] = spent / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The workbook read, its rows appended to the goods master's list through the import rule (the
// name's initials following, the category and flag of imported rows), and the checked save.
void BM_GoodsImportAndSave(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.xlsx"));
    files::RecordSet sheet;
    sheet.fields = {{QStringLiteral("商品编码")}, {QStringLiteral("商品条码")}, {QStringLiteral("商品名称")},
                    {QStringLiteral("零售价"), files::FieldKind::Float}};
    for (int row = 0; row < ImportRows; ++row)
        sheet.rows.append({importCode(row), importCode(row), QStringLiteral("导入商品%1").arg(row), 3.5});
    if (const Outcome written = files::writeWorkbookFile(path, sheet, QStringLiteral("Sheet1")); !written)
        qFatal("workbook: %s", qPrintable(written.message()));
    QString error;
    QElapsedTimer clock;
    qint64 spent = 0;
    for (auto _ : state) {
        db::Dataset list(&accountSet->connection());
        list.open(QStringLiteral("select * from BM_SP where 1=0"));
        LabelProductFields(list);
        HookProductFieldRules(list, nullptr);
        list.onNewRecord = [](db::Dataset &rows) { SetImportedProductDefaults(rows, QStringLiteral("0101")); };
        clock.start();
        const Result<files::RecordSet> sheetRead = files::readWorkbookFile(path, QStringLiteral("Sheet1"));
        if (!sheetRead)
            state.SkipWithError(qPrintable(sheetRead.message()));
        const files::RecordSet read = sheetRead ? sheetRead.value() : files::RecordSet();
        const QMap<int, int> map{{0, list.fieldIndex(QStringLiteral("BM"))}, {1, list.fieldIndex(QStringLiteral("TM"))},
                                 {2, list.fieldIndex(QStringLiteral("MC"))}, {3, list.fieldIndex(QStringLiteral("LSJ"))}};
        int row = 0;
        if (!ImportSheetRows(read, row, map, list, &error))
            state.SkipWithError(qPrintable(error));
        FillMissingInitials(list);
        if (!SaveProducts(nullptr, list, true))
            state.SkipWithError("save refused");
        spent += clock.nsecsElapsed();
        state.PauseTiming();
        if (accountSet->scalar(QStringLiteral("select count(*) from BM_SP where BM like '9%'")).toInt() != ImportRows)
            state.SkipWithError("rows missing");
        removeImported();
        state.ResumeTiming();
    }
    const double seconds = spent / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["rows"] = ImportRows;
    if (rawInsertSeconds[kind] > 0)
        state.counters["x_raw"] = seconds / rawInsertSeconds[kind];
}

void kinds(benchmark::internal::Benchmark *b)
{
    b->ArgName("kind")->Unit(benchmark::kMillisecond);
}

// A first page waits, untimed, for its background count: a fixed number of pages, so that
// slow counts behind fast pages do not stretch the run.
void firstPages(benchmark::internal::Benchmark *b)
{
    kinds(b->Iterations(20));
}

} // namespace

// SQLite first, then PostgreSQL: each kind's goods are made once.
#define KV_PICKER_SEARCH(name, choice, text, kind)                                                                  \
    BENCHMARK_CAPTURE(BM_PickerSearchPage, name, QStringLiteral(choice), QStringLiteral(text), false)->Arg(kind)->Apply(firstPages); \
    BENCHMARK_CAPTURE(BM_PickerSearchPage, name##_scan, QStringLiteral(choice), QStringLiteral(text), true)->Arg(kind)->Apply(firstPages);
#define KV_PICKER_BENCH(kind)                                  \
    BENCHMARK(BM_RawKeysetPage)->Arg(kind)->Apply(kinds);      \
    KV_PICKER_SEARCH(code_fragment, "编码", "12345", kind)     \
    KV_PICKER_SEARCH(initials_2, "简拼", "GC", kind)           \
    KV_PICKER_SEARCH(initials_4, "简拼", "GCNV", kind)         \
    KV_PICKER_SEARCH(all_fields, "全部", "12345", kind)     \
    BENCHMARK_CAPTURE(BM_StockPickerPage, page_1, QString(), QString(), false)->Arg(kind)->Apply(firstPages); \
    BENCHMARK_CAPTURE(BM_StockPickerPage, page_1_counted, QString(), QString(), true)->Arg(kind)->Apply(kinds); \
    BENCHMARK_CAPTURE(BM_StockPickerPage, code_fragment, QStringLiteral("编码"), QStringLiteral("12345"), false) \
        ->Arg(kind)->Apply(firstPages);                                                                 \
    BENCHMARK_CAPTURE(BM_GoodsMasterPage, every_goods_item, QStringLiteral("%"), QString())->Arg(kind)->Apply(firstPages); \
    BENCHMARK_CAPTURE(BM_GoodsMasterPage, category_and_name, QStringLiteral("0101"), QStringLiteral("12345"))    \
        ->Arg(kind)->Apply(firstPages);                                                                 \
    BENCHMARK_CAPTURE(BM_PartnerPickerPage, every_customer, QString(), QString())->Arg(kind)->Apply(firstPages); \
    BENCHMARK_CAPTURE(BM_PartnerPickerPage, initials_2, QStringLiteral("简拼"), QStringLiteral("NV"))->Arg(kind)->Apply(firstPages); \
    BENCHMARK_CAPTURE(BM_PartnerPickerPage, name_fragment, QStringLiteral("名称"), QStringLiteral("12345"))->Arg(kind)->Apply(firstPages); \
    BENCHMARK(BM_PriceManagerPage)->Arg(kind)->Apply(firstPages);                                       \
    BENCHMARK(BM_ScaleGoodsPage)->Arg(kind)->Apply(firstPages);                                         \
    BENCHMARK(BM_GoodsDataCheck)->Arg(kind)->Apply(kinds)->Iterations(3);                               \
    BENCHMARK(BM_RawInsertImport)->Arg(kind)->Apply(kinds)->Iterations(3);                              \
    BENCHMARK(BM_GoodsImportAndSave)->Arg(kind)->Apply(kinds)->Iterations(3);                           \
    BENCHMARK(BM_PrintListPage)->Arg(kind)->Apply(firstPages);
KV_PICKER_BENCH(0)
KV_PICKER_BENCH(1)

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int status = bench::run(argc, argv);
    accountSet.reset();
    return status;
}
