// The price adjustment's two hot paths on both database kinds, each beside a bare program on the
// driver's own interface (sqlite3 on the file, libpq on the server kind when KV_TEST_PG names one)
// running the same statement prepared once and reading the same rows:
// - PromotionPrice for one goods item over 10,000 approved promotions of 100 lines each (every
//   document lists the goods; half of them apply to all departments, the others to another one);
// - the extraction of 50,000 discountable goods onto an empty document (ExtractDiscountableGoods).
// Counters in milliseconds per round: project_ms, bare_ms and their ratio.
#include "bench/BenchRun.h"
#include "core/LineArithmetic.h"
#include "inventory/Adjustments.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// Fills a fresh account set with generated promotions and goods, then times the project's function
// and a prepared driver statement one after the other in each round. The bare side borrows the
// native handle from the project's own connection, so both read the same data through the same
// session. runRounds takes the two jobs as callables that return null on success or a message,
// sums their times apart and turns them into counters. The expected results (price 5, one row, at
// least Goods rows) follow from what fill() inserts, so the two have to change together.
const int Promotions = bench::size(10000, 20);
const int LinesEach = bench::size(100, 5);
const int Goods = bench::size(50000, 200);
const int LookupsPerRound = bench::size(100, 2);

// The statement of PromotionPrice with the driver's placeholders.
const char *const LookupSql = "select M.LSJ from TJD_ZB Z,TJD_MX M where Z.ID=M.ID and M.SPBM=?1 and ?2 between Z.SSSJ1 and Z.SSSJ2"
                              " and Z.SH=?3 and (Z.BMBM like ?4 or Z.BMBM=?5) order by Z.RQ desc limit 1";
// The parameters are sent without types, so the cast states that $2, passed as text, is a
// timestamp. The five keep the order of LookupSql, since one parameter list serves both kinds.
const char *const ServerLookupSql = "select M.LSJ from TJD_ZB Z,TJD_MX M where Z.ID=M.ID and M.SPBM=$1 and $2::timestamp between"
                                    " Z.SSSJ1 and Z.SSSJ2 and Z.SH=$3 and (Z.BMBM like $4 or Z.BMBM=$5) order by Z.RQ desc limit 1";
const char *const ExtractSql = "select * from BM_SP where QY_FLAG='T' and DZ_FLAG='T' order by LB,BM";
// Lies inside the validity period that fill() gives each promotion, so the date condition rules
// none of them out.
const char *const Day = "2026-06-01 00:00:00";

double milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Rows 0 .. count-1 as a recursive count both kinds run.
QString numbers(int count)
{
    // The recursion stops at count - 1: for 5 the condition is i<4, which gives 0 to 4. Row 0
    // comes out even for a count of 0. The closing space lets the insert be appended directly.
    return QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) ").arg(count - 1);
}

// Generates the rows inside the database, which avoids a round trip per row. The statements run in
// array order, and a failure ends the process.
void fill(db::Connection &c)
{
    const bool server = c.kind() == db::PostgreSQL;
    // Gives each document its own RQ, one minute after the one before, so "order by RQ desc" has a
    // single newest row to find. Document 9,999 falls on 2026-01-07 at 22:39.
    const QString minute = server ? QStringLiteral("timestamp '2026-01-01' + i * interval '1 minute'")
                                  : QStringLiteral("datetime('2026-01-01', '+' || i || ' minutes')");
    const QString from = server ? QStringLiteral("timestamp '2026-01-01 00:00:00'") : QStringLiteral("'2026-01-01 00:00:00'");
    const QString to = server ? QStringLiteral("timestamp '2026-12-31 23:59:00'") : QStringLiteral("'2026-12-31 23:59:00'");
    // The lines insert joins the headers with the numbers without a condition, so 10,000 headers
    // and 100 numbers make 1,000,000 lines; it needs the headers in place. Goods get P codes,
    // apart from the G codes on the promotion lines. analyze comes last so that the planner's
    // statistics cover the new rows.
    const QString statements[] = {
        numbers(Promotions) + QStringLiteral("insert into TJD_ZB (ID,RQ,BMBM,SSSJ1,SSSJ2,SH) select 'T' || i, ") + minute
            + QStringLiteral(", case when i % 2 = 0 then '%' else '02' end, ") + from + QStringLiteral(", ") + to
            + QStringLiteral(", 'T' from n"),
        numbers(LinesEach) + QStringLiteral("insert into TJD_MX (ID,XH,SPBM,LSJ) select Z.ID, n.i + 1, 'G' || n.i, 5 from TJD_ZB Z, n"),
        numbers(Goods) + QStringLiteral("insert into BM_SP (BM,MC,LB,JJ,PFJ,LSJ,HYJ,QY_FLAG,DZ_FLAG) select 'P' || i, '商品' || i, "
                                        "case when i % 3 = 0 then '0101' else '0102' end, 3, 4, 5, 4.5, 'T', 'T' from n"),
        QStringLiteral("analyze"),
    };
    for (const QString &sql : statements)
        if (!c.exec(sql))
            qFatal("fill: %s", qPrintable(c.lastError()));
}

// The bare program's rows: the statement run with its parameters, every column of every row read.
struct Bare {
    // Returns false when the statement fails; rows is set on each run and holds the number of rows
    // read.
    std::function<bool(const std::vector<std::string> &params, int &rows)> run;
};

// The returned callable uses the connection's own handle, so it may be called only while that
// connection is open.
Bare bareSqlite(db::Connection &c, const std::string &sql)
{
    // For SQLite the driver's handle is a variant that holds a sqlite3 pointer, so data() gives
    // the address of that pointer and has to be dereferenced once more.
    sqlite3 *handle = *static_cast<sqlite3 **>(c.database().driver()->handle().data());
    auto statement = std::make_shared<sqlite3_stmt *>(nullptr);
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, statement.get(), nullptr) != SQLITE_OK)
        qFatal("prepare: %s", sqlite3_errmsg(handle));
    return {[statement](const std::vector<std::string> &params, int &rows) {
        sqlite3_stmt *s = *statement;
        // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the text, so the
        // strings needn't outlive the bind.
        for (size_t p = 0; p < params.size(); ++p)
            sqlite3_bind_text(s, int(p + 1), params[p].c_str(), -1, SQLITE_TRANSIENT);
        rows = 0;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            // Fetching each column and passing it to DoNotOptimize keeps the compiler from
            // dropping reads whose values nobody uses.
            for (int col = 0; col < sqlite3_column_count(s); ++col)
                benchmark::DoNotOptimize(sqlite3_column_text(s, col));
            ++rows;
        }
        // Without the reset the next run couldn't bind new values. The last step code is kept
        // beforehand, so the return tells a finished read from one that broke off.
        sqlite3_reset(s);
        return step == SQLITE_DONE;
    }};
}

// A prepared statement belongs to its session, and the name is fixed, so a connection can take
// only one Bare; a second prepare under that name would fail. Each benchmark call gets its own
// account set and thus its own connection.
Bare barePostgres(db::Connection &c, const std::string &sql, int parameters)
{
    PGconn *conn = *static_cast<PGconn **>(c.database().driver()->handle().data());
    PGresult *prepared = PQprepare(conn, "bench_promotions", sql.c_str(), parameters, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (!ok)
        qFatal("prepare: %s", PQerrorMessage(conn));
    return {[conn](const std::vector<std::string> &params, int &rows) {
        // These pointers refer to the caller's strings, which is enough because PQexecPrepared
        // returns only once the result is there.
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p.c_str());
        PGresult *result = PQexecPrepared(conn, "bench_promotions", int(values.size()), values.data(), nullptr, nullptr, 0);
        const bool done = PQresultStatus(result) == PGRES_TUPLES_OK;
        rows = done ? PQntuples(result) : 0;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < PQnfields(result); ++col)
                benchmark::DoNotOptimize(PQgetvalue(result, row, col));
        PQclear(result);
        return done;
    }};
}

// The parameter count matters only to PostgreSQL, where it is declared at prepare time; SQLite
// takes it from the statement.
Bare bareFor(db::Connection &c, const char *sqlite, const char *postgres, int parameters)
{
    return c.kind() == db::PostgreSQL ? barePostgres(c, postgres, parameters) : bareSqlite(c, sqlite);
}

// Returns null after marking the benchmark as skipped when the server is absent, so callers have
// to return before they touch the connection. Otherwise each call creates and fills a new set.
std::unique_ptr<testing::AccountSet> accountSet(benchmark::State &state, int kind)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError(bench::NoServer);
        return {};
    }
    auto set = std::make_unique<testing::AccountSet>(kind, testing::BaseData::Formal);
    fill(set->connection());
    return set;
}

// Rounds of the project's work and the bare program's, each timed; a step that fails (its
// message) ends the benchmark. The counters: milliseconds per round and their ratio.
void runRounds(benchmark::State &state, const std::function<const char *()> &project, const std::function<const char *()> &bare)
{
    double mine = 0, theirs = 0;
    for (auto _ : state) {
        // The clock restarts between the two jobs, so the second measurement doesn't include the
        // first. A failure returns before the counters are set, and no averages of a broken run
        // are shown.
        auto start = std::chrono::steady_clock::now();
        if (const char *failed = project())
            return state.SkipWithError(failed);
        const double projectRound = milliseconds(start);
        start = std::chrono::steady_clock::now();
        if (const char *failed = bare())
            return state.SkipWithError(failed);
        const double bareRound = milliseconds(start);
        mine += projectRound;
        theirs += bareRound;
        // Manual time is in seconds and covers both jobs: 30 ms and 20 ms are reported as 0.05 s,
        // while the counters show 30, 20 and a ratio of 1.5.
        state.SetIterationTime((projectRound + bareRound) / 1000);
    }
    const double rounds = double(state.iterations());
    state.counters["project_ms"] = mine / rounds;
    state.counters["bare_ms"] = theirs / rounds;
    state.counters["ratio"] = theirs > 0 ? mine / theirs : 0;
}

void BM_PromotionPrice(benchmark::State &state)
{
    const std::unique_ptr<testing::AccountSet> set = accountSet(state, int(state.range(0)));
    if (!set)
        return;
    db::Connection &c = set->connection();
    Bare bare = bareFor(c, LookupSql, ServerLookupSql, 5);
    const QDate day = QDate::fromString(QString::fromLatin1(Day).left(10), Qt::ISODate);
    runRounds(
        state,
        [&]() -> const char * {
            // The modulo keeps the codes within G0 to G99, the goods that the promotions list.
            // Comparing with 5 exactly works because 5 has an exact double representation.
            for (int i = 0; i < LookupsPerRound; ++i)
                if (PromotionPrice(QStringLiteral("0101"), QStringLiteral("G%1").arg(i % LinesEach), QStringLiteral("LSJ"), day, c) != 5)
                    return "no promotion price";
            return nullptr;
        },
        [&]() -> const char * {
            for (int i = 0; i < LookupsPerRound; ++i) {
                int rows = 0;
                // Department 0101 matches the documents whose BMBM is '%', through the last
                // parameter, and not those of '02', so half the promotions qualify before the
                // limit leaves one row.
                if (!bare.run({"G" + std::to_string(i % LinesEach), Day, "T", "0101%", "%"}, rows) || rows != 1)
                    return "bare lookup failed";
            }
            return nullptr;
        });
}

void BM_ExtractDiscountableGoods(benchmark::State &state)
{
    const std::unique_ptr<testing::AccountSet> set = accountSet(state, int(state.range(0)));
    if (!set)
        return;
    db::Connection &c = set->connection();
    Bare bare = bareFor(c, ExtractSql, ExtractSql, 0);
    runRounds(
        state,
        [&]() -> const char * {
            db::Dataset lines(&c);
            // The false condition brings the table's columns without rows, so each round extracts
            // onto an empty dataset.
            if (!lines.open(QStringLiteral("select * from TJD_MX where 1=0")))
                return "lines";
            const Outcome extracted = ExtractDiscountableGoods(lines, QStringLiteral("%"));
            // At least Goods, not exactly: fill() adds that many, and the count leaves room for
            // goods already in the account set.
            return extracted && lines.recordCount() >= Goods ? nullptr : "extraction failed";
        },
        [&]() -> const char * {
            int rows = 0;
            return bare.run({}, rows) && rows >= Goods ? nullptr : "bare read failed";
        });
}

} // namespace

// The argument is the database kind, read back through range(0). Registration happens before main,
// so the server is looked for only when the benchmark runs.
BENCHMARK(BM_PromotionPrice)->Arg(db::SQLite)->Arg(db::PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractDiscountableGoods)->Arg(db::SQLite)->Arg(db::PostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt needs the application object before it loads its SQL driver plugins.
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
