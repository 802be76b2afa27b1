// A department price save of 10,000 goods (SaveDepartmentPrices: the department's SP_PRICE rows read
// once, every listed goods item written in one transaction) against a bare program on the driver's
// own interface (sqlite3, or libpq on the server kind when KV_TEST_PG names one) inserting the same
// rows with one prepared statement in one transaction. Each round runs both on an empty department.
// Counters in milliseconds per round: project_ms, bare_ms and their ratio.
#include "bench/BenchRun.h"
#include "masterdata/PriceManagerRules.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <functional>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// Row count shared by the listed goods and both bare inserts, so the two times of a round cover
// equal work.
const int Goods = bench::size(10000, 100);

double milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The listed goods with their eight sale prices, as the price manager's grid holds them.
void fillRows(db::Dataset &rows)
{
    rows.addField("BM", db::FieldType::String, 30);
    for (const QString &column : SalePriceColumns())
        rows.addField(column, db::FieldType::Float, 0, 4);
    rows.createDataset();
    for (int i = 0; i < Goods; ++i) {
        rows.append();
        rows["BM"].setValue(QString::number(i));
        // All eight prices of a goods item are equal and cycle with its number: item 6 gets 7.5,
        // item 7 is back at 1.5. The bare inserts repeat this formula, so a change here must be
        // made there too.
        for (const QString &column : SalePriceColumns())
            rows[column].setValue(1.5 + i % 7);
        rows.post();
    }
}

// The column order fixes the parameter numbers in both bare inserts: 1 to 8 are the prices, 9 the
// department, 10 the goods code, 11 the department name.
const char *const InsertColumns = "insert into SP_PRICE (PFJ,LSJ,HYJ,P1,P2,P3,P4,P5,BMBM,SPBM,BMMC) ";
const char *const CreateTable =
    "create table SP_PRICE (BMBM varchar(10) not null, BMMC varchar(50), SPBM varchar(30) not null, "
    "PFJ numeric(16,4), LSJ numeric(16,4), HYJ numeric(16,4), P1 numeric(16,4), P2 numeric(16,4), "
    "P3 numeric(16,4), P4 numeric(16,4), P5 numeric(16,4), primary key (BMBM, SPBM))";

// Any failing step clears ok, which ends the loop and turns the final COMMIT into a ROLLBACK.
bool bareSqliteInsert(sqlite3 *db)
{
    sqlite3_stmt *insert = nullptr;
    const std::string sql = std::string(InsertColumns) + "values (?,?,?,?,?,?,?,?,?,?,?)";
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < Goods; ++i) {
        const std::string code = std::to_string(i);
        for (int p = 1; p <= 8; ++p)
            sqlite3_bind_double(insert, p, 1.5 + i % 7);
        sqlite3_bind_text(insert, 9, "B", -1, SQLITE_STATIC);
        // SQLite copies the code because the string dies with this pass while the binding outlives
        // the reset; the literals can stay uncopied.
        sqlite3_bind_text(insert, 10, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 11, "部门", -1, SQLITE_STATIC);
        // A stepped statement must be reset before its parameters can be bound again for the next
        // row.
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    // A successful ROLLBACK also returns SQLITE_OK, so ok is tested again to report the failed
    // insert.
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

bool commandOk(PGconn *conn, const char *sql)
{
    PGresult *result = PQexec(conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

bool barePostgresInsert(PGconn *conn)
{
    const std::string sql = std::string(InsertColumns) + "values ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)";
    bool ok = commandOk(conn, "BEGIN"); // a simple query drops the unnamed statement: prepare after it
    // No parameter types are given, so the server infers them from the columns and the prices can
    // travel as text.
    PGresult *prepared = PQprepare(conn, "", sql.c_str(), 11, nullptr);
    ok = ok && PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    for (int i = 0; ok && i < Goods; ++i) {
        // Price text has six decimals, "1.500000" for item 0, which the numeric(16,4) column
        // stores as 1.5000.
        const std::string price = std::to_string(1.5 + i % 7), code = std::to_string(i);
        const char *values[11];
        for (int p = 0; p < 8; ++p)
            values[p] = price.c_str();
        values[8] = "B";
        values[9] = code.c_str();
        values[10] = "部门";
        PGresult *result = PQexecPrepared(conn, "", 11, values, nullptr, nullptr, 0);
        ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    // PostgreSQL answers COMMIT in a failed transaction with a rollback that still counts as a
    // successful command, so the result also depends on ok.
    return commandOk(conn, ok ? "COMMIT" : "ROLLBACK") && ok;
}

// Rounds of the project's save and the bare insert on the connection's empty SP_PRICE.
void runRounds(benchmark::State &state, db::Connection &connection, const std::function<bool()> &bareInsert)
{
    // The table is created once, ahead of the rounds, so the connection's database must not have
    // SP_PRICE yet.
    if (!connection.exec(CreateTable))
        return state.SkipWithError("create failed");
    db::Dataset rows(&connection);
    fillRows(rows);
    double project = 0, baseline = 0;
    for (auto _ : state) {
        (void)connection.exec("delete from SP_PRICE");
        // The clock starts after the delete, so emptying the table is in neither time. The bare
        // insert needs that delete too: its rows have the same keys each round and would break the
        // primary key.
        auto start = std::chrono::steady_clock::now();
        if (const Outcome saved = SaveDepartmentPrices(rows, "A", "部门"); !saved)
            return state.SkipWithError(qPrintable(saved.message()));
        const double mine = milliseconds(start);
        (void)connection.exec("delete from SP_PRICE");
        start = std::chrono::steady_clock::now();
        if (!bareInsert())
            return state.SkipWithError("bare insert failed");
        const double theirs = milliseconds(start);
        project += mine;
        baseline += theirs;
        // Manual time is in seconds and must be set each round: 30 ms and 20 ms give 0.05.
        state.SetIterationTime((mine + theirs) / 1000);
    }
    const double rounds = double(state.iterations());
    state.counters["project_ms"] = project / rounds;
    state.counters["bare_ms"] = baseline / rounds;
    // The ratio is taken from the sums, so longer rounds weigh more: 10 against 5 ms and 30
    // against 20 ms give 40/25 = 1.6, not the mean 1.75.
    state.counters["ratio"] = baseline > 0 ? project / baseline : 0;
}

void BM_DepartmentPriceSave(benchmark::State &state)
{
    testing::TempDatabase temp(db::SQLite);
    std::unique_ptr<db::Connection> connection = temp.connect();
    // The driver's handle is a QVariant holding a sqlite3 pointer, and data() gives the address of
    // that pointer, hence the extra dereference. The handle still belongs to the Qt connection and
    // must not be closed here; both sides thus run on one connection with the same settings.
    sqlite3 *bare = *static_cast<sqlite3 **>(connection->database().driver()->handle().data());
    runRounds(state, *connection, [bare] { return bareSqliteInsert(bare); });
}

void BM_DepartmentPriceSavePostgres(benchmark::State &state)
{
    // The benchmark is registered even without a server, so the check comes before a database is
    // made and the run shows as skipped.
    if (!testing::postgresAvailable())
        return state.SkipWithError("no PostgreSQL server (KV_TEST_PG not set)");
    testing::TempDatabase temp(db::PostgreSQL);
    std::unique_ptr<db::Connection> connection = temp.connect();
    // Same unwrapping as for SQLite, with libpq's connection type; the cast is right only for Qt's
    // PostgreSQL driver.
    PGconn *bare = *static_cast<PGconn **>(connection->database().driver()->handle().data());
    runRounds(state, *connection, [bare] { return barePostgresInsert(bare); });
}

} // namespace

BENCHMARK(BM_DepartmentPriceSave)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepartmentPriceSavePostgres)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
