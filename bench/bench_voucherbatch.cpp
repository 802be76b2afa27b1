// Saving a new voucher batch of 100,000 numbers (the overlap check, every voucher, the batch row,
// one transaction) beside the same rows inserted one by one on the bare sqlite3 or libpq API in
// one transaction, in the same run (bench/interleaved.h). Both write into the one account set's
// DJQ_MX with its unique number index; each iteration first deletes both batches (untimed).
// SQLite always; PostgreSQL when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "members/Vouchers.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Both savers loop over or are given this one count, so the two sides stay comparable whatever
// size is chosen.
const int Vouchers = bench::size(100000, 100);
// Both ranges go into one table with a unique number index, so they must not meet: the bare
// numbers run from 2000000 to 2099999 for 100,000 vouchers, and a count above 1,000,000 would push
// ours into them.
constexpr long long OurFirst = 1000000, BareFirst = 2000000;

class SqliteBare {
public:
    // Without SQLITE_OPEN_CREATE a wrong path fails to open instead of leaving a new empty
    // database.
    explicit SqliteBare(const std::string &path) { sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~SqliteBare() { sqlite3_close(m_db); }
    // Once a step fails, "ok" skips the remaining ones and the transaction is rolled back.
    bool save()
    {
        bool ok = exec("begin immediate");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_db, "insert into DJQ_MX (PH,HM,ZT) values ('B',?,'0')", -1, &insert, nullptr);
        for (int i = 0; ok && i < Vouchers; ++i) {
            const std::string number = std::to_string(BareFirst + i);
            // SQLITE_TRANSIENT has sqlite3 copy the text, as "number" is gone at the end of each
            // pass.
            sqlite3_bind_text(insert, 1, number.c_str(), int(number.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before it can take the next binding.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The last two literals are BareFirst and BareFirst + 100000 - 1.
        ok = ok && exec("insert into DJQ_ZB (PH,MC,SL,MZ,QH,ZH) values ('B','券',100000,10,'2000000','2099999')");
        // The transaction is ended either way, so the next save can begin a new one; "&& ok" keeps
        // a successful rollback from counting as a save.
        return exec(ok ? "commit" : "rollback") && ok;
    }

private:
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3 *m_db = nullptr;
};

class PostgresBare {
public:
    explicit PostgresBare(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
    {
        // A prepared statement lasts as long as its session, so preparing here serves each later
        // save and stays out of the measured time.
        PQclear(PQprepare(m_conn, "voucher", "insert into DJQ_MX (PH,HM,ZT) values ('B',$1,'0')", 1, nullptr));
    }
    ~PostgresBare() { PQfinish(m_conn); }
    bool save()
    {
        bool ok = command("begin");
        for (int i = 0; ok && i < Vouchers; ++i) {
            const std::string number = std::to_string(BareFirst + i);
            const char *value = number.c_str();
            // The null arrays let the server infer the parameter type and take the value as
            // null-terminated text.
            PGresult *result = PQexecPrepared(m_conn, "voucher", 1, &value, nullptr, nullptr, 0);
            ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        ok = ok && command("insert into DJQ_ZB (PH,MC,SL,MZ,QH,ZH) values ('B','券',100000,10,'2000000','2099999')");
        // PostgreSQL answers "commit" in a failed transaction with a rollback but no error, so the
        // choice has to rest on "ok".
        return command(ok ? "commit" : "rollback") && ok;
    }

private:
    bool command(const char *sql)
    {
        PGresult *result = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }
    PGconn *m_conn;
};

// The set is declared before the bare connections, so these close before it is destroyed.
void BM_SaveVoucherBatch(benchmark::State &state, int kind)
{
    testing::AccountSet set(kind);
    const db::ConnectionParams params = set.database().params();
    // Just one of the two is filled, and the last lambda picks the saver by testing which.
    std::unique_ptr<SqliteBare> sqlite;
    std::unique_ptr<PostgresBare> postgres;
    if (kind == db::SQLite) {
        sqlite = std::make_unique<SqliteBare>(params.filePath.toStdString());
    } else {
        postgres = std::make_unique<PostgresBare>(BareConninfo(params));
    }
    VoucherBatch batch;
    batch.code = QStringLiteral("A");
    batch.name = QStringLiteral("券");
    batch.issued = batch.validFrom = batch.validTo = QDate(2026, 12, 20);
    batch.count = Vouchers;
    batch.faceValue = 10;
    batch.first = QString::number(OurFirst);
    // Clearing both tables first is what lets a batch be saved again: the same numbers would
    // otherwise break the unique index.
    interleaved(
        state, Vouchers,
        [&] {
            set.connection().exec(QStringLiteral("delete from DJQ_MX"));
            set.connection().exec(QStringLiteral("delete from DJQ_ZB"));
        },
        [&] { return CreateVoucherBatch(set.connection(), batch).ok(); },
        [&] { return sqlite ? sqlite->save() : postgres->save(); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_SaveVoucherBatch100k/sqlite", BM_SaveVoucherBatch, int(db::SQLite))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    // Registering at run time leaves the PostgreSQL case out of the list when there is no server,
    // rather than reporting it as an error.
    if (testing::postgresAvailable())
        benchmark::RegisterBenchmark("BM_SaveVoucherBatch100k/postgresql", BM_SaveVoucherBatch, int(db::PostgreSQL))
            ->UseManualTime()->Unit(benchmark::kMillisecond);
    return bench::run(argc, argv);
}
