// The goods picker over 600,000 goods: a typed code fragment (编码), two to four initials (简拼)
// or any field (全部) and Enter give page 1 (100 rows) with its exact total, through the rule the
// picker runs, on an account set with its search indexes (built over the goods, as at upgrade). Each figure is printed beside the raw keyset page of the bare API (sqlite3,
// libpq: "where BM>:last order by BM limit 100") measured in the same run, as the ratio x_raw.
// The goods picker with stock runs over the same goods, every one stocked in department 01 and a
// tenth of them reserved: page 1 and a filtered page 1 with their totals.
// PostgreSQL runs when KV_TEST_PG names a server (host:port:user).
#include "core/SearchIndex.h"
#include "masterdata/ProductRules.h"
#include "masterdata/StockGoodsRules.h"
#include "testing/AccountSet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int GoodsRows = 600000;
constexpr int PageRows = 100;
const char *const RawPage = "select * from BM_SP where BM>%1 order by BM limit 100";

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

void fillGoods(db::Connection &c)
{
    const QString series = c.isSQLite()
        ? QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) ").arg(GoodsRows - 1)
        : QString();
    const QString code = c.isSQLite() ? QStringLiteral("printf('%08d', i)") : QStringLiteral("lpad(i::text, 8, '0')");
    const QString letter = c.isSQLite() ? QStringLiteral("char(65+(%1)%26)") : QStringLiteral("chr(65+(%1)%26)");
    const QString initials = c.concatSql({letter.arg("i*7"), letter.arg("i/26*11"), letter.arg("i/676*13"), letter.arg("i/3")});
    const QString from = c.isSQLite() ? QStringLiteral(" from n") : QStringLiteral(" from generate_series(0, %1) as g(i)").arg(GoodsRows - 1);
    const QString sql = QStringLiteral("insert into BM_SP (BM, TM, MC, JP, LB, JLDW, LSJ, QY_FLAG) ") + series +
                        QStringLiteral("select ") + code + QStringLiteral(", ") + c.concatSql({"'69'", code}) + QStringLiteral(", ") +
                        c.concatSql({"'商品'", code}) + QStringLiteral(", ") + initials + QStringLiteral(", '0101', '个', 3.5, 'T'") + from;
    if (!c.exec(sql))
        qFatal("goods: %s", qPrintable(c.lastError()));
    // Stock of every goods item in warehouse 0101 of department 01; every tenth one reserved.
    const QString stock = QStringLiteral("insert into KC_KCDTB (BMBM, CKBM, CKMC, SPBM, KCSL, KYSL, YDSL) select '01', ");
    if (!c.exec(stock + QStringLiteral("'0101', '一号库', BM, 5, 5, 0 from BM_SP")) ||
        !c.exec(stock + QStringLiteral("'', '预定', BM, 0, -1, 1 from BM_SP where BM like '%0'")) || !c.exec("analyze"))
        qFatal("stock: %s", qPrintable(c.lastError()));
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
        for (const auto &[choice, text] : Searches)
            scanConditions[choice + text] = conditionOf(choice, text);
        if (const Outcome indexed = CreateSearchIndexes(accountSet->connection()); !indexed)
            qFatal("search indexes: %s", qPrintable(indexed.message()));
    }
    return true;
}

// The raw page: statement prepared once, every column of every row read.
void rawSqlitePage(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(qPrintable(accountSet->database().params().filePath), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, qPrintable(QString::fromLatin1(RawPage).arg("?1")), -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, "00300000", -1, SQLITE_STATIC);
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
    const db::ConnectionParams &p = accountSet->database().params();
    const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                 .arg(p.server.section(',', 0, 0), p.server.section(',', 1, 1), p.login, p.database);
    PGconn *conn = PQconnectdb(qPrintable(conninfo));
    PQclear(PQprepare(conn, "page", qPrintable(QString::fromLatin1(RawPage).arg("$1")), 1, nullptr));
    const char *last = "00300000";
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

// Page 1 of the picker for the search field and text, with the total checked against count(*):
// through the search indexes, or (scan) with the condition of the plain scan. On PostgreSQL the
// GIN index serves the plain condition of three characters or more too: "_scan" scans there only
// for two.
void BM_PickerSearchPage(benchmark::State &state, const QString &choice, const QString &text, bool scan)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Dataset list(&accountSet->connection());
    const QString condition = scan ? scanConditions.value(choice + text) : conditionOf(choice, text);
    const int expected = accountSet->scalar(QStringLiteral("select count(*) from BM_SP where ") + condition).toInt();
    PageState paging;
    paging.pageSize = PageRows;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        paging.cursor.reset(); // a newly typed text: its rows are counted again
        if (!LoadProductPage(list, paging, condition, false))
            state.SkipWithError(qPrintable(list.lastError()));
    }
    const double seconds = clock.nsecsElapsed() / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (paging.rowTotal != expected || list.recordCount() != std::min(expected, PageRows))
        state.SkipWithError("wrong page or total");
    state.counters["total"] = expected;
    if (rawSeconds[kind] > 0)
        state.counters["x_raw"] = seconds / rawSeconds[kind];
}

// Page 1 of the goods picker with stock (department 01, every warehouse) for the filter text.
void BM_StockPickerPage(benchmark::State &state, const QString &choice, const QString &text)
{
    const int kind = int(state.range(0));
    if (!useKind(state, kind))
        return;
    db::Dataset list(&accountSet->connection());
    const StockGoodsQuery query{QStringLiteral("01"), {}, QStringLiteral("XSD"), QStringLiteral("%"), choice, text};
    PageState paging;
    paging.pageSize = PageRows;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        paging.cursor.reset();
        if (!LoadStockGoodsPage(list, paging, query))
            state.SkipWithError(qPrintable(list.lastError()));
    }
    const double seconds = clock.nsecsElapsed() / 1e9 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (list.recordCount() != std::min(paging.rowTotal, PageRows) || paging.rowTotal == 0)
        state.SkipWithError("wrong page");
    state.counters["total"] = paging.rowTotal;
    if (rawSeconds[kind] > 0)
        state.counters["x_raw"] = seconds / rawSeconds[kind];
}

void kinds(benchmark::internal::Benchmark *b)
{
    b->ArgName("kind")->Unit(benchmark::kMillisecond);
}

} // namespace

// SQLite first, then PostgreSQL: each kind's goods are made once.
#define KV_PICKER_SEARCH(name, choice, text, kind)                                                                  \
    BENCHMARK_CAPTURE(BM_PickerSearchPage, name, QStringLiteral(choice), QStringLiteral(text), false)->Arg(kind)->Apply(kinds); \
    BENCHMARK_CAPTURE(BM_PickerSearchPage, name##_scan, QStringLiteral(choice), QStringLiteral(text), true)->Arg(kind)->Apply(kinds);
#define KV_PICKER_BENCH(kind)                                  \
    BENCHMARK(BM_RawKeysetPage)->Arg(kind)->Apply(kinds);      \
    KV_PICKER_SEARCH(code_fragment, "编码", "12345", kind)     \
    KV_PICKER_SEARCH(initials_2, "简拼", "GC", kind)           \
    KV_PICKER_SEARCH(initials_4, "简拼", "GCNV", kind)         \
    KV_PICKER_SEARCH(all_fields, "全部", "12345", kind)     \
    BENCHMARK_CAPTURE(BM_StockPickerPage, page_1, QString(), QString())->Arg(kind)->Apply(kinds);          \
    BENCHMARK_CAPTURE(BM_StockPickerPage, code_fragment, QStringLiteral("编码"), QStringLiteral("12345"))  \
        ->Arg(kind)->Apply(kinds);
KV_PICKER_BENCH(0)
KV_PICKER_BENCH(1)

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    accountSet.reset();
    benchmark::Shutdown();
    return 0;
}
