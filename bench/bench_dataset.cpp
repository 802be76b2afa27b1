// Saving a long document through Dataset::updateBatch against programs on the bare C APIs (sqlite3,
// libpq) doing the same work with the same statements: 10,000 line rows inserted, and 10,000 rows
// loaded and each updated. Each round runs both, interleaved. Counters, in milliseconds per round:
// dataset_ms and bare_ms the whole work (filling or loading the rows included) and ratio their
// quotient; batch_ms the updateBatch call alone, bare_write_ms the bare program's writing
// transaction alone, batch_ratio their quotient. SQLite always; PostgreSQL when KV_TEST_PG names a
// server.
#include "bench/BenchRun.h"
#include "platform/db/Dataset.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int Lines = bench::size(10000, 100);

// The statements the dataset writes for these rows, in the marker form of each API.
const char *const InsertSql = "insert into XSD_MX (ID,XH,SPBM,SPMC,SL,DJ,JE) values (?,?,?,?,?,?,?)";
const char *const InsertPg = "insert into XSD_MX (ID,XH,SPBM,SPMC,SL,DJ,JE) values ($1,$2,$3,$4,$5,$6,$7)";
const char *const UpdateSql = "update XSD_MX set SL = ? where ID = ? and XH = ? and abs(SL - ?) < 5e-05";
const char *const UpdatePg = "update XSD_MX set SL = $1 where ID = $2 and XH = $3 and abs(SL - $4) < 5e-05";
// Columns are read by position, so the readers depend on the column order of the create statement:
// ID 0, XH 1, SPBM 2, SPMC 3, SL 4, DJ 5, JE 6.
const char *const SelectSql = "select * from XSD_MX where ID = 'X1' order by XH";

// The texts come first here, unlike in the table, so the braced lists that build a Line take the
// columns in the order 0, 2, 3, 1, 4, 5, 6.
struct Line {
    std::string id, spbm, spmc;
    long long xh = 0;
    double sl = 0, dj = 0, je = 0;
};

// The steady clock never goes backwards, so a change of the system time cannot distort a figure.
double milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// temp is declared before connection because the connection is made from it; destruction runs the
// other way round, closing the connection before the temporary database goes.
struct Database {
    testing::TempDatabase temp;
    std::unique_ptr<db::Connection> connection;

    explicit Database(int kind) : temp(kind), connection(temp.connect())
    {
        exec("create table XSD_MX (ID varchar(20) not null, XH int not null, SPBM varchar(20), SPMC varchar(60), "
             "SL numeric(16,4), DJ numeric(16,4), JE numeric(16,2), constraint XSD_MX_INDEX primary key (ID, XH))");
    }
    // Setup statements have no error path: a failure ends the process with the statement and the
    // database's message.
    void exec(const QString &sql)
    {
        if (!connection->exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(connection->lastError()));
    }
    // Leaves exactly Lines rows under ID X1, with XH from 0 to Lines - 1 and SL at 1, whatever the
    // table held before.
    void fill()
    {
        exec("delete from XSD_MX");
        exec(QStringLiteral("insert into XSD_MX (ID,XH,SPBM,SPMC,SL,DJ,JE) select 'X1', n, 'SP' || n, '商品', 1, 2.25, 3.38 from (%1) as T")
                 .arg(connection->isSQLite()
                          ? QStringLiteral("with recursive c(n) as (select 0 union all select n + 1 from c where n < %1) select n from c").arg(Lines - 1)
                          : QStringLiteral("select generate_series(0, %1) as n").arg(Lines - 1)));
    }
    void *handle() const { return connection->database().driver()->handle().data(); }
    sqlite3 *sqlite() const { return *static_cast<sqlite3 **>(handle()); }
    PGconn *pg() const { return *static_cast<PGconn **>(handle()); }
};

// --- the project's side -------------------------------------------------------------------------

// Each returns false on failure; batch receives the milliseconds of the writing alone.
bool datasetInsert(db::Connection &connection, QString &error, double &batch)
{
    db::Dataset ds(&connection);
    // No row has this ID, so the dataset opens empty but with the table's columns.
    ds.open("select * from XSD_MX where ID = 'none'");
    for (int i = 0; i < Lines; ++i) {
        ds.append();
        ds["ID"].setValue(QStringLiteral("X1"));
        ds["XH"].setValue(i);
        ds["SPBM"].setValue(QString::number(i));
        ds["SPMC"].setValue(QStringLiteral("商品"));
        ds["SL"].setValue(1.5);
        ds["DJ"].setValue(2.25);
        // This is the plain product 1.5 x 2.25; the bare programs bind it already rounded to JE's
        // two decimals, 3.38.
        ds["JE"].setValue(3.375);
        ds.post();
    }
    // Only the batch is timed here; the appends above count in the whole time that round takes.
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ds.updateBatch();
    batch = milliseconds(start);
    error = ds.lastError();
    return ok;
}

// The caller passes an sl that differs from the stored one, so every row really changes.
bool datasetLoadAndUpdate(db::Connection &connection, double sl, QString &error, double &batch)
{
    db::Dataset ds(&connection);
    ds.open(SelectSql);
    for (ds.first(); !ds.eof(); ds.next())
        ds["SL"].setValue(sl);
    const auto start = std::chrono::steady_clock::now();
    // The count check keeps a short load from passing as a fast run.
    const bool ok = ds.updateBatch() && ds.recordCount() == Lines;
    batch = milliseconds(start);
    error = ds.lastError();
    return ok;
}

// --- bare sqlite3 ---------------------------------------------------------------------------------

bool sqliteExec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The time covers preparing the statement and the commit as well as the inserts.
bool sqliteInsert(sqlite3 *db, double &batch)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt *insert = nullptr;
    // BEGIN IMMEDIATE takes SQLite's write lock at once, not at the first insert.
    bool ok = sqliteExec(db, "BEGIN IMMEDIATE") && sqlite3_prepare_v2(db, InsertSql, -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < Lines; ++i) {
        const std::string code = std::to_string(i);
        sqlite3_bind_text(insert, 1, "X1", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, i);
        // code lives for one pass only while a binding outlasts sqlite3_reset, so SQLite is told
        // to copy the text. The literals can be bound as static.
        sqlite3_bind_text(insert, 3, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "商品", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, 1.5);
        sqlite3_bind_double(insert, 6, 2.25);
        sqlite3_bind_double(insert, 7, 3.38);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(db) == 1;
        // A statement has to be reset before it can be bound and stepped again.
        sqlite3_reset(insert);
    }
    // Finalizing a null statement does nothing, so this also holds when BEGIN or the preparation
    // failed.
    sqlite3_finalize(insert);
    // The closing command comes first in the expression so that it runs in either case; the
    // trailing ok keeps a successful ROLLBACK from being returned as success.
    ok = sqliteExec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
    batch = milliseconds(start);
    return ok;
}

bool sqliteLoadAndUpdate(sqlite3 *db, double sl, double &batch)
{
    std::vector<Line> lines;
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(db, SelectSql, -1, &select, nullptr) != SQLITE_OK)
        return false;
    // A string is built straight from the column pointer, so ID, SPBM and SPMC must not be null;
    // fill sets all three.
    auto text = [select](int column) { return std::string(reinterpret_cast<const char *>(sqlite3_column_text(select, column))); };
    while (sqlite3_step(select) == SQLITE_ROW)
        lines.push_back({text(0), text(2), text(3), sqlite3_column_int64(select, 1), sqlite3_column_double(select, 4),
                         sqlite3_column_double(select, 5), sqlite3_column_double(select, 6)});
    // The select is finished before the writing transaction starts, and loading stays out of the
    // write time.
    sqlite3_finalize(select);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt *update = nullptr;
    bool ok = sqliteExec(db, "BEGIN IMMEDIATE") && sqlite3_prepare_v2(db, UpdateSql, -1, &update, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        sqlite3_bind_double(update, 1, sl);
        // lines is not changed during the loop, so its strings outlive each step and need no copy.
        sqlite3_bind_text(update, 2, lines[i].id.c_str(), int(lines[i].id.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 3, lines[i].xh);
        sqlite3_bind_double(update, 4, lines[i].sl);
        // An update that matches no row still ends with SQLITE_DONE, so only the change count
        // shows that the SL check failed.
        ok = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    ok = sqliteExec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
    batch = milliseconds(start);
    return ok && lines.size() == size_t(Lines);
}

// --- bare libpq -----------------------------------------------------------------------------------

bool pgCommand(PGconn *pg, const char *sql)
{
    PGresult *result = PQexec(pg, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

// All parameters go as text, and the pointers stay valid because values outlives the call. Success
// needs exactly one affected row, which libpq reports as the string "1".
bool pgExecPrepared(PGconn *pg, const char *name, const std::vector<std::string> &values)
{
    std::vector<const char *> pointers;
    for (const std::string &v : values)
        pointers.push_back(v.c_str());
    PGresult *result = PQexecPrepared(pg, name, int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK && std::string(PQcmdTuples(result)) == "1";
    PQclear(result);
    return ok;
}

bool pgPrepare(PGconn *pg, const char *name, const char *sql)
{
    // No parameter types are given, so the server infers them from the columns. The prepared
    // statement lasts as long as the connection, so one preparation serves all rounds.
    PGresult *result = PQprepare(pg, name, sql, 0, nullptr);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

bool pgInsert(PGconn *pg, double &batch)
{
    const auto start = std::chrono::steady_clock::now();
    bool ok = pgCommand(pg, "BEGIN");
    // The preparation happened before the rounds, so unlike in sqliteInsert it is not in this
    // time.
    for (int i = 0; ok && i < Lines; ++i)
        ok = pgExecPrepared(pg, "bare_insert", {"X1", std::to_string(i), std::to_string(i), "商品", "1.5", "2.25", "3.38"});
    ok = pgCommand(pg, ok ? "COMMIT" : "ROLLBACK") && ok;
    batch = milliseconds(start);
    return ok;
}

bool pgLoadAndUpdate(PGconn *pg, double sl, double &batch)
{
    PGresult *rows = PQexec(pg, SelectSql);
    if (PQresultStatus(rows) != PGRES_TUPLES_OK) {
        PQclear(rows);
        return false;
    }
    std::vector<Line> lines;
    // Results arrive as text, so the numbers are parsed here, before the write clock starts.
    for (int r = 0; r < PQntuples(rows); ++r)
        lines.push_back({PQgetvalue(rows, r, 0), PQgetvalue(rows, r, 2), PQgetvalue(rows, r, 3), std::atoll(PQgetvalue(rows, r, 1)),
                         std::atof(PQgetvalue(rows, r, 4)), std::atof(PQgetvalue(rows, r, 5)), std::atof(PQgetvalue(rows, r, 6))});
    PQclear(rows);
    const auto start = std::chrono::steady_clock::now();
    bool ok = pgCommand(pg, "BEGIN");
    char value[32];
    // Seventeen significant digits bring a double back unchanged, and the longest such text, 24
    // characters, fits the buffer.
    std::snprintf(value, sizeof value, "%.17g", sl);
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        // The loaded SL goes back as the fourth parameter, for the tolerance check in the where
        // clause.
        char original[32];
        std::snprintf(original, sizeof original, "%.17g", lines[i].sl);
        ok = pgExecPrepared(pg, "bare_update", {value, lines[i].id, std::to_string(lines[i].xh), original});
    }
    ok = pgCommand(pg, ok ? "COMMIT" : "ROLLBACK") && ok;
    batch = milliseconds(start);
    return ok && lines.size() == size_t(Lines);
}

// --- the rounds -----------------------------------------------------------------------------------

struct Totals {
    // Sums in milliseconds over all finished rounds.
    double project = 0, bare = 0, batch = 0, bareWrite = 0;

    void report(benchmark::State &state) const
    {
        const double rounds = double(state.iterations());
        state.counters["dataset_ms"] = project / rounds;
        state.counters["bare_ms"] = bare / rounds;
        // A quotient of sums, so long rounds weigh more: rounds of 10 against 5 and 30 against 10
        // give 40 / 15 = 2.67, not the mean 2.5 of the two ratios.
        state.counters["ratio"] = project / bare;
        state.counters["batch_ms"] = batch / rounds;
        state.counters["bare_write_ms"] = bareWrite / rounds;
        state.counters["batch_ratio"] = batch / bareWrite;
    }
};

// One round: the dataset's work, then (after an untimed reset) the bare program's, each timed whole.
template<typename Mine, typename Reset, typename Theirs>
bool round(benchmark::State &state, Totals &totals, Mine mine, Reset reset, Theirs theirs)
{
    QString error;
    double batch = 0, bareWrite = 0;
    auto start = std::chrono::steady_clock::now();
    // After SkipWithError the callers must leave their loop, which the false return tells them to
    // do.
    if (!mine(error, batch)) {
        state.SkipWithError(qPrintable(error));
        return false;
    }
    // Taken before reset, so clearing the table counts for neither side.
    const double project = milliseconds(start);
    reset();
    start = std::chrono::steady_clock::now();
    if (!theirs(bareWrite)) {
        state.SkipWithError("the bare program failed");
        return false;
    }
    // Sums grow only when both sides succeeded, so they always cover the same rounds.
    totals.project += project;
    totals.bare += milliseconds(start);
    totals.batch += batch;
    totals.bareWrite += bareWrite;
    // Only the project's time is reported as the iteration time, in seconds; the bare program's
    // appears in the counters alone.
    state.SetIterationTime(project / 1000);
    return true;
}

void BM_UpdateBatchInsert(benchmark::State &state)
{
    Database database(int(state.range(0)));
    const bool sqlite = database.connection->isSQLite();
    // Only libpq needs this step, since the sqlite3 program prepares its statement in every round.
    if (!sqlite && !pgPrepare(database.pg(), "bare_insert", InsertPg))
        return state.SkipWithError("prepare failed");
    Totals totals;
    for (auto _ : state) {
        // Both sides insert the same keys (X1, 0 and up), so the primary key would refuse the
        // second set. This removes the rows of the round before, and the reset below removes the
        // dataset's.
        database.exec("delete from XSD_MX");
        const auto mine = [&](QString &error, double &batch) { return datasetInsert(*database.connection, error, batch); };
        const auto reset = [&] { database.exec("delete from XSD_MX"); };
        const auto theirs = [&](double &batch) { return sqlite ? sqliteInsert(database.sqlite(), batch) : pgInsert(database.pg(), batch); };
        if (!round(state, totals, mine, reset, theirs))
            return;
    }
    totals.report(state);
}

void BM_LoadAndUpdateAll(benchmark::State &state)
{
    Database database(int(state.range(0)));
    const bool sqlite = database.connection->isSQLite();
    if (!sqlite && !pgPrepare(database.pg(), "bare_update", UpdatePg))
        return state.SkipWithError("prepare failed");
    database.fill();
    // Starts at the SL that fill writes and grows before each use: the first round writes 2 from
    // the dataset and 3 from the bare program, the second 4 and 5. No update ever writes the value
    // already stored.
    double sl = 1;
    Totals totals;
    for (auto _ : state) {
        const auto mine = [&](QString &error, double &batch) { return datasetLoadAndUpdate(*database.connection, sl += 1, error, batch); };
        const auto theirs = [&](double &batch) {
            return sqlite ? sqliteLoadAndUpdate(database.sqlite(), sl += 1, batch) : pgLoadAndUpdate(database.pg(), sl += 1, batch);
        };
        // No reset is needed, because the bare program loads and updates the rows the dataset has
        // just written.
        if (!round(state, totals, mine, [] {}, theirs))
            return;
    }
    totals.report(state);
}

void kinds(benchmark::internal::Benchmark *b)
{
    // The argument comes back as state.range(0) and selects the kind of database.
    b->ArgName("kind")->Arg(db::SQLite);
    if (testing::postgresAvailable())
        b->Arg(db::PostgreSQL);
    // Needed because round sets the iteration time itself.
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_UpdateBatchInsert)->Apply(kinds);
BENCHMARK(BM_LoadAndUpdateAll)->Apply(kinds);

int main(int argc, char **argv)
{
    // Qt's SQL drivers need an application object before the first connection is opened.
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
